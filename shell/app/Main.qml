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
    // Where the panel's rounded frame leaves the window uncovered, the window's own background shows.
    color: booted ? windowColors.windowBackground : SplashPalette.background
    StandardColors { id: windowColors; dark: mainWindow.app.appearance.isDark }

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

    // The windows and sheets the main window presents, each made on its first showing and kept.
    // A sheet follows its model's flag (closing it clears the flag); a window comes forward
    // whenever the application asks for it.
    WindowPresenter {
        id: onboarding
        owner: mainWindow.contentItem
        // qmllint disable unqualified
        component: OnboardingSheet {
            dark: mainWindow.app.appearance.isDark
            onClosed: {
                mainWindow.app.boot.showOnboarding = false
                // The keyboard goes on in the control panel, not nowhere.
                const panel = panelLoader.item as MenuBarView
                if (panel)
                    panel.focusFirstControl()
            }
        }
        // qmllint enable unqualified
    }
    Connections {
        target: mainWindow.app.boot
        // Every showing gets a new wizard.
        function onShowOnboardingChanged() {
            if (!mainWindow.app.boot.showOnboarding) {
                onboarding.dismiss()
                return
            }
            const sheet = onboarding.ensure() as OnboardingSheet
            sheet.wizard = mainWindow.app.onboardingWizard(sheet)
            onboarding.present()
        }
    }

    WindowPresenter {
        id: logWindow
        owner: mainWindow
        // qmllint disable unqualified
        component: LogWindow {
            id: window
            model: mainWindow.app.logWindowModel(window)
            appearance: mainWindow.app.appearance
        }
        // qmllint enable unqualified
    }
    Connections {
        target: mainWindow.app
        function onLogWindowRequested() { logWindow.present() }
    }
}
