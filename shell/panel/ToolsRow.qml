pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// The DevTools tile, filling the row, and the floating panel's tile beside it.
RowLayout {
    id: row
    required property MenuBarModel model
    required property GlassPalette theme
    property bool reduceMotion: false
    spacing: 10

    GlassButton {
        id: devTools
        objectName: "devToolsTile"
        Layout.fillWidth: true
        reduceMotion: row.reduceMotion
        focusRadius: 14
        enabled: row.model.tools.devToolsEnabled
        text: "Open DevTools"
        onClicked: row.model.tools.openDevTools()
        // A disabled button takes no hover, so the tooltip has a hover area of its own.
        ToolTip.visible: devToolsHover.hovered
        ToolTip.text: row.model.tools.devToolsTooltip
        ToolTip.delay: 600
        HoverHandler { id: devToolsHover; enabled: true }
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        background: Rectangle {
            radius: 12
            antialiasing: true
            color: row.theme.cardFill
            border.color: row.theme.cardBorder
            border.width: 1
            GlassHover {
                tint: devTools.enabled ? row.theme.hoverTint : "transparent"
                radius: 12
            }
        }
        contentItem: RowLayout {
            spacing: 8
            SymbolIcon {
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                name: "link"
                color: row.theme.textPrimary
            }
            Text {
                text: "Open DevTools"
                font.pixelSize: 14
                font.weight: Font.Medium
                color: row.theme.textPrimary
            }
            Item { Layout.fillWidth: true }
            SymbolIcon {
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                name: "arrow.up.right.square"
                color: row.theme.textSecondary
            }
        }
    }

    GlassButton {
        id: hudTile
        objectName: "hudTile"
        implicitWidth: 52
        implicitHeight: 44
        reduceMotion: row.reduceMotion
        focusRadius: 14
        text: row.model.hudVisible ? "Hide" : "HUD"
        onClicked: row.model.toggleHUD()
        ToolTip.visible: hovered
        ToolTip.text: "Floating HUD"
        ToolTip.delay: 600
        background: Rectangle {
            radius: 12
            antialiasing: true
            color: row.theme.cardFill
            border.color: row.theme.cardBorder
            border.width: 1
            GlassHover {
                tint: row.theme.hoverTint
                radius: 12
            }
        }
        contentItem: Item {
            Column {
                anchors.centerIn: parent
                spacing: 2
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 15
                    height: 15
                    name: "rectangle.on.rectangle"
                    color: row.theme.textPrimary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: hudTile.text
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: row.theme.textPrimary
                }
            }
        }
    }
}
