pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// "ACTIVE" or "BOOTABLE" over a group of device rows. It opens and closes its own room: its height
// grows from nothing (less the column's spacing, so the rows below start from where they are) while
// it fades in, and the reverse, so the rows around it slide and are never drawn over.
Item {
    id: header
    required property string title
    required property GlassPalette theme
    property bool shown: false
    property bool reduceMotion: false
    /// The column's spacing below it, which its room takes in while it opens.
    property real spacing: 6

    property real openness: shown ? 1 : 0
    Behavior on openness {
        enabled: !header.reduceMotion
        NumberAnimation { duration: Motion.devicesExpand; easing.type: Easing.OutQuad }
    }
    visible: openness > 0
    implicitHeight: (label.implicitHeight + spacing) * openness - spacing
    clip: true
    opacity: openness

    Accessible.role: Accessible.Heading
    Accessible.name: label.text

    Text {
        id: label
        width: parent.width
        // 6 of space above the title.
        topPadding: 6
        text: header.title.toUpperCase()
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        color: header.theme.textSecondary
        Accessible.ignored: true
    }
}
