pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// The status as a coloured dot and its text on a capsule of the same colour; never animated. A
// long error is cut with an ellipsis to the width the header leaves it.
Rectangle {
    id: pill
    required property MenuBarModel model
    required property GlassPalette theme

    implicitWidth: 8 + 7 + 5 + label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    antialiasing: true
    color: Qt.rgba(model.statusColor.r, model.statusColor.g, model.statusColor.b, 0.16)
    Accessible.role: Accessible.StaticText
    Accessible.name: model.statusText

    Rectangle {
        id: dot
        objectName: "statusDot"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 7
        height: 7
        radius: 3.5
        antialiasing: true
        color: pill.model.statusColor
    }
    Text {
        id: label
        objectName: "statusText"
        anchors.left: dot.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, pill.width - 8 - 7 - 5 - 8)
        text: pill.model.statusText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: pill.theme.textPrimary
        Accessible.ignored: true
    }
}
