pragma ComponentBehavior: Bound
import QtQuick

// The keyboard focus mark of a control: an outline just outside its shape, shown only while the
// control has the focus from the keyboard. Place it last in the control it marks, and give it the
// palette's colour through `border.color` (the glass theme's amber, or the desktop's accent in the
// windows drawn with the standard colours).
Rectangle {
    id: ring
    property bool shown: false
    property real inset: -3
    anchors.fill: parent
    anchors.margins: inset
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: "#ff9f0a"
    antialiasing: true
    Accessible.ignored: true
}
