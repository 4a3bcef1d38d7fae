import QtQuick
import Kestrival

// The status as a coloured dot and its text on a capsule of the same colour; never animated.
Rectangle {
    id: pill
    required property MenuBarModel model
    required property GlassPalette theme

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    antialiasing: true
    color: Qt.rgba(model.statusColor.r, model.statusColor.g, model.statusColor.b, 0.16)
    Accessible.role: Accessible.StaticText
    Accessible.name: model.statusText

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Rectangle {
            objectName: "statusDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            antialiasing: true
            color: pill.model.statusColor
        }
        Text {
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.model.statusText
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: pill.theme.textPrimary
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}
