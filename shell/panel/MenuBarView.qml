pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// The control panel: the main window's content once the boot has finished.
Item {
    id: panel
    objectName: "menuBarView"
    required property MenuBarModel model
    required property MainAppearance appearance
    required property SettingsModel settings
    required property GlassPalette theme
    readonly property bool reduceMotion: appearance.reduceMotion

    implicitWidth: WindowSizes.panelWidth
    implicitHeight: WindowSizes.panelMinimumHeight
    Accessible.role: Accessible.Pane
    Accessible.name: "Control panel"

    Component.onCompleted: model.appeared()

    /// Gives the keyboard to the panel's first control, as a Tab into the panel would.
    function focusFirstControl() {
        const first = panel.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    GlassBackground {
        anchors.fill: parent
        theme: panel.theme
    }

    // Shown while the panel's showSettings is set; closing it clears that again.
    WindowPresenter {
        id: settingsSheet
        owner: panel
        component: SettingsSheet {
            model: panel.settings
            theme: panel.theme
            reduceMotion: panel.reduceMotion
            onClosed: panel.model.showSettings = false
        }
    }
    Connections {
        target: panel.model
        function onShowSettingsChanged() {
            if (panel.model.showSettings)
                settingsSheet.present()
            else
                settingsSheet.dismiss()
        }
    }

    // The floating panel: made on its first request, then kept (hidden, never closed).
    WindowPresenter {
        id: hudPanel
        owner: panel
        component: FloatingHUDPanel {
            controller: panel.model.hud
            hud: panel.model.hud.model
        }
    }
    Connections {
        target: panel.model
        function onHudRequested() {
            hudPanel.ensure()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroller
            objectName: "sectionsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: sections
                width: scroller.availableWidth
                spacing: 12

                PanelHeader {
                    objectName: "header"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    model: panel.model
                    appearance: panel.appearance
                    theme: panel.theme
                }
                GlassCard {
                    objectName: "projectCard"
                    theme: panel.theme
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.preferredHeight: implicitHeight
                    ProjectSection {
                        objectName: "projectSection"
                        width: parent.width
                        model: panel.model.project
                        theme: panel.theme
                    }
                }
                GlassCard {
                    objectName: "devicesCard"
                    theme: panel.theme
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.preferredHeight: implicitHeight
                    DevicesSection {
                        objectName: "devicesSection"
                        width: parent.width
                        model: panel.model.devices
                        theme: panel.theme
                        reduceMotion: panel.reduceMotion
                    }
                }
                ToolsRow {
                    objectName: "toolsRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    model: panel.model
                    theme: panel.theme
                    reduceMotion: panel.reduceMotion
                }
                GlassCard {
                    objectName: "autoReloadCard"
                    theme: panel.theme
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 12
                    Layout.preferredHeight: implicitHeight
                    AutoReloadCard {
                        width: parent.width
                        model: panel.model
                        theme: panel.theme
                    }
                }
            }
        }

        // The log preview stays directly above the footer however far the sections scroll.
        GlassCard {
            objectName: "logPreviewCard"
            theme: panel.theme
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            Layout.preferredHeight: implicitHeight
            LogPreview {
                objectName: "logPreview"
                width: parent.width
                model: panel.model.logPreview
                theme: panel.theme
                reduceMotion: panel.reduceMotion
            }
        }

        Item {
            id: footer
            objectName: "footer"
            Layout.fillWidth: true
            implicitHeight: footerColumn.implicitHeight + 12 + 16
            Layout.preferredHeight: implicitHeight
            // The launch progress's place in the run controls opens and closes smoothly, and the
            // footer's height follows it.

            Rectangle {
                // Stand-in for the ultra-thin material: a light veil over the window background.
                anchors.fill: parent
                color: panel.theme.isDark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(1, 1, 1, 0.35)
            }
            Rectangle {
                objectName: "footerRule"
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: panel.theme.divider
            }
            ColumnLayout {
                id: footerColumn
                objectName: "runControlsPlace"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 12
                spacing: 10
                RunControls {
                    objectName: "runControls"
                    Layout.fillWidth: true
                    model: panel.model.runControls
                    theme: panel.theme
                    reduceMotion: panel.reduceMotion
                }
                FooterPills {
                    objectName: "footerPills"
                    Layout.alignment: Qt.AlignHCenter
                    model: panel.model
                    theme: panel.theme
                    reduceMotion: panel.reduceMotion
                }
            }
        }
    }

    // The frame is a rounded rectangle: outside its corners the window's background shows.
    FrameCorners {
        objectName: "frameCorners"
        radius: 20
        color: frameColors.windowBackground
    }
    StandardColors { id: frameColors; dark: panel.theme.isDark }
}
