pragma ComponentBehavior: Bound
import QtQuick

// Tints its parent's area in the given shape while the pointer is inside; takes no pointer
// events, so clicks reach what lies under it. Place it last in the content it covers.
Item {
    id: hover
    property color tint
    property real radius: 0
    readonly property alias hovered: handler.hovered

    anchors.fill: parent
    HoverHandler { id: handler }
    Rectangle {
        objectName: "hoverTint"
        anchors.fill: parent
        radius: hover.radius
        antialiasing: true
        color: handler.hovered ? hover.tint : "transparent"
    }
}
