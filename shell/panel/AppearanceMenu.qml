pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// A round tile with the stored mode's symbol that opens the list of modes, drawn in the glass
// palette of the current appearance. Reached with Tab; Space, Return or Down opens the list with
// the stored mode highlighted; the arrows move through it, Space or Return chooses, Escape closes.
Item {
    id: menuRoot
    required property MainAppearance appearance
    required property GlassPalette theme
    readonly property alias menuOpen: menu.visible

    implicitWidth: 30
    implicitHeight: 30
    activeFocusOnTab: true

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Appearance"
    Accessible.focusable: true
    Accessible.onPressAction: openMenu(false)

    Keys.onSpacePressed: openMenu(true)
    Keys.onReturnPressed: openMenu(true)
    Keys.onEnterPressed: openMenu(true)
    Keys.onDownPressed: openMenu(true)

    // From the keyboard the list opens on the stored mode, and the focus comes back to the tile
    // when it closes.
    property bool openedFromKeyboard: false
    function openMenu(fromKeyboard) {
        openedFromKeyboard = fromKeyboard
        menu.open()
    }
    function focusStoredMode() {
        const current = Math.max(0, menuRoot.appearance.menuItems.chosenRow)
        // As keyboard focus, so that the item shows its ring; the list follows the focus.
        menuItems.itemAt(current).forceActiveFocus(Qt.TabFocusReason)
    }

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
        onClicked: menuRoot.openMenu(false)
    }
    GlassHover {
        tint: menuRoot.theme.hoverTint
        radius: width / 2
    }
    FocusRing {
        objectName: "focusRing"
        shown: menuRoot.activeFocus
        radius: width / 2
        border.color: menuRoot.theme.amber
    }
    // Over the list it would name, the tooltip has nothing left to say.
    ToolTip.visible: hoverHandler.hovered && !menu.visible
    ToolTip.text: "Appearance"
    ToolTip.delay: 600
    HoverHandler { id: hoverHandler }

    Menu {
        id: menu
        objectName: "appearanceMenuPopup"
        y: menuRoot.height + 4
        x: menuRoot.width - width
        padding: 5
        onOpened: {
            if (menuRoot.openedFromKeyboard)
                menuRoot.focusStoredMode()
        }
        onClosed: {
            if (menuRoot.openedFromKeyboard)
                menuRoot.forceActiveFocus(Qt.TabFocusReason)
        }

        // The window's material with a card's fill over it: a little lighter than what lies
        // behind, lifted by the card's shadow.
        background: Rectangle {
            objectName: "appearanceMenuBackground"
            implicitWidth: 150
            radius: 10
            color: menuRoot.theme.material
            antialiasing: true

            SoftShadow {
                z: -1
                anchors.fill: parent
                anchors.margins: -margin
                margin: 20
                cornerRadius: parent.radius
                blurRadius: 8
                offsetY: 2
                shadowOpacity: menuRoot.theme.cardShadowOpacity
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                antialiasing: true
                color: menuRoot.theme.cardFill
                border.color: menuRoot.theme.cardBorder
                border.width: 1
            }
        }

        Repeater {
            id: menuItems
            // One item per mode, kept while the choice changes (only their marks follow it).
            model: menuRoot.appearance.menuItems
            MenuItem {
                id: menuItem
                required property string raw
                required property int mode
                required property string title
                required property string symbol
                required property bool chosen
                readonly property color ink: menuRoot.theme.textPrimary
                objectName: "appearanceItem_" + raw
                text: title
                implicitHeight: 28
                leftPadding: 8
                rightPadding: 8
                // The choice is a checked state, not a word in the name.
                Accessible.role: Accessible.MenuItem
                Accessible.name: menuItem.title
                Accessible.checkable: true
                Accessible.checked: menuItem.chosen
                Accessible.onPressAction: choose()
                Keys.onReturnPressed: choose()
                Keys.onEnterPressed: choose()

                contentItem: Row {
                    spacing: 8
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 13
                        name: menuItem.symbol
                        color: menuItem.ink
                    }
                    Text {
                        objectName: "title"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 70
                        text: menuItem.title
                        font.pixelSize: 13
                        color: menuItem.ink
                        Accessible.ignored: true
                    }
                    SymbolIcon {
                        objectName: "checkmark"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        visible: menuItem.chosen
                        name: "checkmark"
                        color: menuItem.ink
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: menuItem.highlighted || menuItem.visualFocus ? menuRoot.theme.hoverTint : "transparent"
                    FocusRing {
                        objectName: "focusRing"
                        shown: menuItem.visualFocus
                        inset: 1
                        radius: 5
                        border.color: menuRoot.theme.amber
                    }
                }
                onTriggered: choose()

                function choose() {
                    menu.close()
                    menuRoot.appearance.setAppearance(menuItem.mode)
                }
            }
        }
    }
}
