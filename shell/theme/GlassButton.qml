pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// A button drawn with the glass button style: the label only, dimmed when disabled or pressed,
// slightly smaller while pressed unless reduce motion is on; neither change is animated. Tab
// reaches it, Space or Return presses it, and a ring shows while the keyboard focus is on it.
Button {
    id: button
    property bool reduceMotion: false
    property real focusRadius: 6

    background: null
    padding: 0
    focusPolicy: Qt.StrongFocus
    opacity: Glass.buttonOpacity(enabled, pressed)
    scale: Glass.buttonScale(enabled, pressed, reduceMotion)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    FocusRing {
        shown: button.visualFocus
        radius: button.focusRadius
    }
}
