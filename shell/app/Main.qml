// No "pragma ComponentBehavior: Bound" here: Qt 6.4's Loader makes its item in a context of its own,
// and a bound component refuses to be made there. Without it qmllint cannot see this file's ids from
// inside a component, so its unqualified-access check is off inside the Loaders' components only.
import QtQuick
import QtQuick.Window
import Kestrival

// The main window: the boot splash, then, after a short cross-fade, the control panel.
Window {
    id: mainWindow
    objectName: "mainWindow"
    required property KestrivalApp app
    readonly property bool booted: app.boot.booted
    readonly property GlassPalette theme: Glass.palette(app.appearance.isDark)
    property bool splashGone: false

    title: "Kestrival"
    width: WindowSizes.splashWidth
    height: WindowSizes.splashHeight
    // The panel's minimum comes with the placement of the booted window (KestrivalApp), not here.
    minimumWidth: WindowSizes.splashWidth
    minimumHeight: WindowSizes.splashHeight
    visible: true
    color: booted ? theme.material : SplashPalette.background

    Loader {
        id: panelLoader
        objectName: "panelLoader"
        anchors.fill: parent
        active: mainWindow.booted
        opacity: mainWindow.booted ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: mainWindow.app.boot.fadeDuration; easing.type: Easing.OutQuad } }
        // qmllint disable unqualified
        sourceComponent: MenuBarView {
            model: mainWindow.app.panel
            appearance: mainWindow.app.appearance
            settings: mainWindow.app.settings
            theme: mainWindow.theme
        }
        // qmllint enable unqualified
    }

    Loader {
        id: splashLoader
        objectName: "splashLoader"
        anchors.centerIn: parent
        width: WindowSizes.splashWidth
        height: WindowSizes.splashHeight
        // Gone once faded out, so its animations no longer wake the process.
        active: !mainWindow.splashGone
        opacity: mainWindow.booted ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: mainWindow.app.boot.fadeDuration; easing.type: Easing.OutQuad } }
        onOpacityChanged: if (opacity === 0) mainWindow.splashGone = true
        // qmllint disable unqualified
        sourceComponent: SplashView {
            phase: mainWindow.app.boot.phase
            hasSdkPath: mainWindow.app.boot.hasSdkPath
            sdkPath: mainWindow.app.boot.sdkPath
            deviceCount: mainWindow.app.boot.deviceCount
            deviceScanRunning: mainWindow.app.boot.deviceScanRunning
            deviceScanFailed: mainWindow.app.boot.deviceScanFailed
            reduceMotion: mainWindow.app.appearance.reduceMotion
        }
        // qmllint enable unqualified
    }

    Component.onCompleted: {
        app.centerSplashOnce()
        app.boot.start()
    }

    // Opened by the boot sequence when no SDK path is known; closes itself on Continue. Made on
    // its first opening and kept; every showing gets a new wizard.
    Loader {
        id: onboardingLoader
        active: false
        // qmllint disable unqualified
        sourceComponent: OnboardingSheet {
            dark: mainWindow.app.appearance.isDark
            onClosed: mainWindow.app.boot.showOnboarding = false
        }
        // qmllint enable unqualified
        onLoaded: mainWindow.openOnboarding()
    }
    function openOnboarding() {
        const sheet = onboardingLoader.item as OnboardingSheet
        sheet.wizard = app.onboardingWizard(sheet)
        sheet.open()
    }
    Connections {
        target: mainWindow.app.boot
        function onShowOnboardingChanged() {
            if (!mainWindow.app.boot.showOnboarding)
                return
            if (onboardingLoader.item)
                mainWindow.openOnboarding()
            else
                onboardingLoader.active = true
        }
    }

    // The Logs window exists from its first opening; asking again brings the same window forward.
    Loader {
        id: logWindowLoader
        active: false
        // qmllint disable unqualified
        sourceComponent: LogWindow {
            id: logWindow
            model: mainWindow.app.logWindowModel(logWindow)
            appearance: mainWindow.app.appearance
        }
        // qmllint enable unqualified
        onLoaded: {
            const window = item as Window
            window.show()
            window.raise()
            window.requestActivate()
        }
    }
    Connections {
        target: mainWindow.app
        function onLogWindowRequested() {
            if (!logWindowLoader.active) {
                logWindowLoader.active = true
                return
            }
            const window = logWindowLoader.item as Window
            window.show()
            window.raise()
            window.requestActivate()
        }
    }
}
