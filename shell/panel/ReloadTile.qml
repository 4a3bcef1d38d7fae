pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// A reload tile: symbol, title and the key hint of its global hot key. Highlighted under the
// pointer only while it can act.
GlassButton {
    id: tile
    required property GlassPalette theme
    property string symbol
    property string keyHint

    focusRadius: 16
    padding: 12
    background: Rectangle {
        radius: 14
        antialiasing: true
        color: tile.theme.cardFill
        border.color: tile.theme.cardBorder
        border.width: 1
        GlassHover {
            tint: tile.enabled ? tile.theme.hoverTint : "transparent"
            radius: 14
        }
    }
    contentItem: ColumnLayout {
        spacing: 5
        SymbolIcon {
            Layout.preferredWidth: 17
            Layout.preferredHeight: 17
            name: tile.symbol
            color: tile.theme.amber
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                text: tile.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: tile.theme.textPrimary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "keyHint"
                text: tile.keyHint
                elide: Text.ElideLeft
                Layout.maximumWidth: tile.availableWidth - 100
                font.pixelSize: 10
                font.family: "DejaVu Sans Mono"
                color: tile.theme.textSecondary
            }
        }
    }
}
