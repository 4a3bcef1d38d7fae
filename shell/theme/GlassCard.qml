pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// A card: content padded 12, a faint rounded fill with a hairline border and a soft shadow.
Item {
    id: card
    required property GlassPalette theme
    default property alias content: contentHolder.data
    property real padding: 12
    property real radius: 14

    implicitWidth: contentHolder.childrenRect.width + 2 * padding
    implicitHeight: contentHolder.childrenRect.height + 2 * padding

    SoftShadow {
        objectName: "cardShadow"
        anchors.fill: parent
        anchors.margins: -margin
        margin: 20
        cornerRadius: card.radius
        blurRadius: 8
        offsetY: 2
        shadowOpacity: card.theme.cardShadowOpacity
    }
    Rectangle {
        objectName: "cardFill"
        anchors.fill: parent
        radius: card.radius
        color: card.theme.cardFill
        border.color: card.theme.cardBorder
        border.width: 1
        antialiasing: true
    }
    Item {
        id: contentHolder
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
