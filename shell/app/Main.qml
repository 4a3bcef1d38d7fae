import QtQuick
import QtQuick.Window
import Kestrival

// The main window: the boot splash, then the control panel.
Window {
    id: mainWindow
    objectName: "mainWindow"
    required property KestrivalApp app

    title: "Kestrival"
    width: 400
    height: 300
    visible: true
    color: "transparent"

    MenuBarView {
        objectName: "menuBarView"
        anchors.fill: parent
        app: mainWindow.app
    }

    // Opened by the boot sequence when no SDK path is known; closes itself on Continue.
    OnboardingSheet {
        id: onboardingSheet
        app: mainWindow.app
    }

    // The Logs window exists from its first opening; asking again brings the same window forward.
    Loader {
        id: logWindowLoader
        active: false
        sourceComponent: LogWindow { app: mainWindow.app }
        onLoaded: {
            item.show()
            item.raise()
            item.requestActivate()
        }
    }
    Connections {
        target: mainWindow.app
        function onLogWindowRequested() {
            if (!logWindowLoader.active) {
                logWindowLoader.active = true
                return
            }
            logWindowLoader.item.show()
            logWindowLoader.item.raise()
            logWindowLoader.item.requestActivate()
        }
    }
}
