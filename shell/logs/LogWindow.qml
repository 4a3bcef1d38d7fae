pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Kestrival

// The Logs window: follows the system appearance, opens at 720 by 480. Its content and console
// store live as long as the window; the console refreshes only while the window is on screen.
Window {
    id: logWindow
    objectName: "logWindow"
    // Owned by the window: its console store lives as long as the window does.
    required property LogWindowModel model
    required property MainAppearance appearance

    title: "Logs"
    width: 720
    height: 480
    minimumWidth: content.implicitWidth
    minimumHeight: content.implicitHeight
    color: content.color

    LogConsoleView {
        id: content
        objectName: "logConsoleView"
        anchors.fill: parent
        model: logWindow.model
        dark: logWindow.appearance.systemIsDark
    }
    // Each showing starts with the keyboard on the list, which its scroll keys move.
    onVisibleChanged: if (visible) content.focusList()

    // A secondary window: Escape and Ctrl+W close it.
    Shortcut {
        objectName: "closeLogsShortcut"
        sequences: ["Escape", "Ctrl+W"]
        onActivated: logWindow.close()
    }

    Binding {
        target: logWindow.model
        property: "shown"
        value: logWindow.visible
    }
}
