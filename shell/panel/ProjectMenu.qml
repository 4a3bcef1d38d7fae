pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import QtQuick.Controls.Basic
import Kestrival

// The round tile that opens the project list: every project by its full path, most recently used
// first, then "Add Project…".
Item {
    id: root
    required property ProjectSectionModel model
    required property GlassPalette theme

    implicitWidth: 28
    implicitHeight: 28
    activeFocusOnTab: true

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Projects"
    Accessible.onPressAction: openMenu(false)
    Keys.onSpacePressed: openMenu(true)
    Keys.onReturnPressed: openMenu(true)
    Keys.onEnterPressed: openMenu(true)
    Keys.onDownPressed: openMenu(true)

    // The menu and its items are made at its first opening, then kept; from the keyboard the
    // focus comes back to the tile when it closes.
    function openMenu(fromKeyboard) {
        const menu = menuPresenter.ensure() as GlassMenu
        if (fromKeyboard)
            menu.returnFocusTo = root
        menu.open()
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        antialiasing: true
        color: root.theme.cardFill
        border.color: root.theme.cardBorder
        border.width: 1
    }
    SymbolIcon {
        anchors.centerIn: parent
        width: 11
        height: 11
        name: "chevron.down"
        color: root.theme.textSecondary
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            const menu = menuPresenter.made as GlassMenu
            if (menu && menu.opened)
                menu.close()
            else
                root.openMenu(false)
        }
    }
    GlassHover {
        tint: root.theme.hoverTint
        radius: width / 2
    }
    FocusRing {
        shown: root.activeFocus
        radius: width / 2 + 3
    }

    WindowPresenter {
        id: menuPresenter
        owner: root
        component: GlassMenu {
            id: menu
            objectName: "projectMenuPopup"
            theme: root.theme
            // Wide enough for most of a path; a longer one is cut in the middle.
            idealWidth: 480
            y: root.height + 4
            x: root.width - width

            // The projects go in ahead of the divider and "Add Project…" (a Repeater's items would be
            // added after the menu's own).
            Instantiator {
                model: root.model.projectPaths
                delegate: GlassMenuItem {
                    required property string modelData
                    required property int index
                    objectName: "projectItem_" + index
                    theme: root.theme
                    label: modelData
                    // The end of a path tells projects under one folder apart: cut in the middle.
                    elideMode: Text.ElideMiddle
                    onTriggered: {
                        const chosen = index
                        menu.close()
                        // Qt.callLater is a method; this qmllint reads it as a plain value and cannot check the call.
                        Qt.callLater(() => root.model.selectProjectAt(chosen)) // qmllint disable type
                    }
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => {
                    for (let i = 0; i < menu.count; ++i) {
                        if (menu.itemAt(i) === object) {
                            // Taken, not removed: the Instantiator destroys its own objects.
                            menu.takeItem(i)
                            return
                        }
                    }
                }
            }
            MenuSeparator {
                objectName: "projectMenuSeparator"
                contentItem: Rectangle {
                    implicitHeight: 1
                    color: root.theme.divider
                }
            }
            GlassMenuItem {
                objectName: "addProjectItem"
                theme: root.theme
                label: "Add Project\u2026"
                // The folder chooser runs modally: the menu is gone before it shows.
                onTriggered: {
                    menu.close()
                    // Qt.callLater is a method; this qmllint reads it as a plain value and cannot check the call.
                    Qt.callLater(() => root.model.addProject()) // qmllint disable type
                }
            }
        }
    }
}
