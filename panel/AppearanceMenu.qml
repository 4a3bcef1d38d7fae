import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// A round tile with the stored mode's symbol that opens the list of modes.
Item {
    id: menuRoot
    required property MainAppearance appearance
    required property GlassPalette theme

    implicitWidth: 30
    implicitHeight: 30

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Appearance"
    Accessible.onPressAction: menu.open()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        antialiasing: true
        color: menuRoot.theme.cardFill
        border.color: menuRoot.theme.cardBorder
        border.width: 1
    }
    SymbolIcon {
        objectName: "appearanceSymbol"
        anchors.centerIn: parent
        width: 13
        height: 13
        name: menuRoot.appearance.menuSymbol
        color: menuRoot.theme.textSecondary
    }
    MouseArea {
        anchors.fill: parent
        onClicked: menu.open()
    }
    GlassHover {
        tint: menuRoot.theme.hoverTint
        radius: width / 2
    }
    ToolTip.visible: hoverHandler.hovered
    ToolTip.text: "Appearance"
    ToolTip.delay: 600
    HoverHandler { id: hoverHandler }

    Menu {
        id: menu
        objectName: "appearanceMenuPopup"
        y: menuRoot.height + 4
        x: menuRoot.width - width
        Repeater {
            model: menuRoot.appearance.menuItems
            MenuItem {
                required property var modelData
                objectName: "appearanceItem_" + modelData.raw
                text: modelData.title
                Accessible.name: modelData.title + (modelData.checked ? ", selected" : "")
                contentItem: Row {
                    spacing: 8
                    leftPadding: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 13
                        name: modelData.symbol
                        color: "#1d1d1f"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        font.pixelSize: 13
                        color: "#1d1d1f"
                    }
                    SymbolIcon {
                        objectName: "checkmark"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        visible: modelData.checked
                        name: "checkmark"
                        color: "#1d1d1f"
                    }
                }
                // The items are remade when the choice changes: close first, store afterwards.
                onTriggered: {
                    const raw = modelData.raw
                    menu.close()
                    Qt.callLater(() => menuRoot.appearance.setAppearance(raw))
                }
            }
        }
    }
}
