pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// One entry of a GlassMenu. Its label is plain text (a path with "&" in it stays as it is), which
// is also its accessible name.
MenuItem {
    id: item
    required property GlassPalette theme
    property string label
    property string symbol
    property int elideMode: Text.ElideRight

    readonly property real symbolSpace: symbol !== "" ? 13 + 8 : 0
    implicitHeight: 28
    // From the label's full width (up to a path's worth), not the drawn one: the menu's width
    // follows the items, and the drawn label follows the menu's width.
    implicitWidth: leftPadding + rightPadding + 4 + symbolSpace + Math.min(labelText.implicitWidth, 480)
    Accessible.role: Accessible.MenuItem
    Accessible.name: label
    Accessible.onPressAction: item.triggered()

    // The whole content is ours and its ids are reached from outside it, so the style's own content is never wanted.
    contentItem: Row { // qmllint disable deferred-property-id
        spacing: 8
        leftPadding: 4
        SymbolIcon {
            visible: item.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: item.symbol
            color: item.theme.textPrimary
        }
        Text {
            id: labelText
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            // Never wider than the item, so a long label is elided as asked rather than cut off.
            width: Math.max(0, Math.min(implicitWidth, item.availableWidth - 4 - item.symbolSpace))
            text: item.label
            textFormat: Text.PlainText
            elide: item.elideMode
            maximumLineCount: 1
            font.pixelSize: 13
            color: item.theme.textPrimary
        }
    }
    background: Rectangle {
        radius: 6
        color: item.highlighted ? Qt.rgba(item.theme.amber.r, item.theme.amber.g, item.theme.amber.b, 0.28)
                                : "transparent"
    }
}
