pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Kestrival

// The floating notice of the quit guard. It never takes the keyboard focus (the held keys must
// keep going to the window that had it) and lets the pointer through.
Window {
    id: panel
    objectName: "quitWarning"
    required property string text

    title: text
    width: 320
    height: 64
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
           | Qt.WindowTransparentForInput
    color: "transparent"

    // The corners' radius; QuitWarning cuts the window to the same shape, so the corners stay
    // clear without a compositor too.
    readonly property int cornerRadius: 16

    Rectangle {
        anchors.fill: parent
        radius: panel.cornerRadius
        color: Glass.dark.material
        Accessible.ignored: true
    }

    Text {
        objectName: "quitWarningLabel"
        x: 0
        y: 20
        width: parent.width
        height: 24
        text: panel.text
        color: "white"
        font.pixelSize: 19
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // A notice that comes by itself: an alert, so that a screen reader speaks it.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
