pragma ComponentBehavior: Bound
import QtQuick

// Rounds the corners of what lies under it, as a clip to a rounded rectangle would: the outside of
// each corner is painted in `color`, the window's own background. Qt Quick's software renderer
// clips to rectangles only, and a layer with a mask would hold a picture of the whole panel.
Item {
    id: corners
    property real radius: 20
    property color color: "transparent"
    anchors.fill: parent
    z: 1000

    Repeater {
        model: 4
        delegate: Item {
            id: corner
            required property int index
            readonly property bool atRight: index % 2 === 1
            readonly property bool atBottom: index >= 2
            x: atRight ? corners.width - corners.radius : 0
            y: atBottom ? corners.height - corners.radius : 0
            width: corners.radius
            height: corners.radius
            clip: true

            // A rounded frame whose inner edge is the corner's arc: its band covers what lies
            // outside the arc.
            Rectangle {
                readonly property real band: corners.radius
                x: (corner.atRight ? -corners.radius : 0) - band
                y: (corner.atBottom ? -corners.radius : 0) - band
                width: 2 * (corners.radius + band)
                height: width
                radius: corners.radius + band
                color: "transparent"
                border.width: band
                border.color: corners.color
                antialiasing: true
            }
        }
    }
}
