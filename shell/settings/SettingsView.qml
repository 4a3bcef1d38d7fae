pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// The settings sheet's content, 440 wide, in the glass look: the SDK folder, the appearance,
// launching at login and the global hot keys, each in its own card, and a Done button.
Item {
    id: view
    objectName: "settingsView"
    required property SettingsModel model
    required property GlassPalette theme
    property bool reduceMotion: false
    /// The sheet's own close button was pressed.
    signal doneClicked()

    implicitWidth: 440
    implicitHeight: column.implicitHeight + 2 * 16

    // A section's name, upper-cased.
    component SectionHeader: Text {
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        font.capitalization: Font.AllUppercase
        color: view.theme.textSecondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Caption: Text {
        Layout.fillWidth: true
        font.pixelSize: 11
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: view.theme.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // A card whose column takes the card's whole width.
    component Section: GlassCard {
        id: section
        default property alias items: sectionColumn.data
        Layout.fillWidth: true
        theme: view.theme
        implicitHeight: sectionColumn.implicitHeight + 2 * padding
        ColumnLayout {
            id: sectionColumn
            width: section.width - 2 * section.padding
            spacing: 8
        }
    }

    // A glass button on a capsule with a hairline border, brightened under the pointer.
    component PillButton: GlassButton {
        id: pill
        reduceMotion: view.reduceMotion
        focusPolicy: Qt.StrongFocus
        // Space presses it as every button; Return and Enter too, as on the desktop's sheets.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        // The whole content is ours and its ids are reached from outside it, so the style's own content is never wanted.
        contentItem: Rectangle { // qmllint disable deferred-property-id
            implicitWidth: pillLabel.implicitWidth + 2 * 14
            implicitHeight: pillLabel.implicitHeight + 2 * 5
            radius: height / 2
            antialiasing: true
            color: view.theme.cardFill
            border.color: view.theme.cardBorder
            border.width: 1
            Text {
                id: pillLabel
                anchors.centerIn: parent
                text: pill.text
                font.pixelSize: 12
                font.weight: Font.Medium
                color: view.theme.textPrimary
                Accessible.ignored: true
            }
            GlassHover {
                tint: view.theme.hoverTint
                radius: parent.radius
            }
        }
        FocusRing { shown: pill.visualFocus; radius: height / 2 }
    }

    GlassBackground {
        anchors.fill: parent
        theme: view.theme
    }

    ScrollView {
        id: scroller
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroller.availableWidth - 2 * 16
            spacing: 12

            Section {
                objectName: "sdkSection"
                SectionHeader { text: "SDK" }
                RowLayout {
                    objectName: "sdkRow"
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "sdkPathText"
                        Layout.fillWidth: true
                        text: view.model.sdkPathText
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: view.theme.textSecondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PillButton {
                        objectName: "changeSdkButton"
                        text: "Change…"
                        onClicked: view.model.changeSDKFolder()
                    }
                }
                Caption {
                    objectName: "sdkProblemText"
                    visible: text !== ""
                    text: view.model.sdkPathProblem
                    color: view.theme.red
                }
                Caption {
                    objectName: "sdkCaption"
                    // Lines break between the folders, not after a slash inside one.
                    text: view.model.sdkLocationsCaption.replace(/\//g, "/\u2060")
                    Accessible.name: view.model.sdkLocationsCaption
                }
            }

            Section {
                objectName: "appearanceSection"
                SectionHeader { text: "Appearance" }
                ThemePicker {
                    objectName: "themePicker"
                    Layout.fillWidth: true
                    theme: view.theme
                    segments: view.model.themeSegments
                    onChosen: mode => view.model.setAppearance(mode)
                }
                Caption {
                    objectName: "themeCaption"
                    text: "Your choice applies to the main window and this sheet; the Logs window and the floating panel follow the system's appearance."
                }
            }

            Section {
                objectName: "generalSection"
                SectionHeader { text: "General" }
                Switch {
                    id: loginToggle
                    objectName: "launchAtLoginToggle"
                    Layout.fillWidth: true
                    text: "Launch at Login"
                    checked: view.model.launchAtLogin
                    padding: 0
                    spacing: 10
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: text
                    Keys.onReturnPressed: { toggle(); toggled() }
                    Keys.onEnterPressed: { toggle(); toggled() }
                    // What the toggle shows afterwards is what the login item reports.
                    onToggled: {
                        view.model.setLaunchAtLogin(checked)
                        checked = Qt.binding(() => view.model.launchAtLogin)
                    }
                    indicator: Rectangle {
                        x: loginToggle.width - width
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 34
                        implicitHeight: 20
                        radius: height / 2
                        antialiasing: true
                        color: loginToggle.checked ? view.theme.amber : (view.theme.isDark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.12))
                        border.color: view.theme.cardBorder
                        border.width: loginToggle.checked ? 0 : 1
                        Rectangle {
                            x: loginToggle.checked ? parent.width - width - 2 : 2
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 8
                            antialiasing: true
                            color: "#ffffff"
                            border.color: Qt.rgba(0, 0, 0, 0.12)
                        }
                        FocusRing { shown: loginToggle.visualFocus; inset: -3 }
                    }
                    contentItem: Text {
                        text: loginToggle.text
                        font.pixelSize: 13
                        color: view.theme.textPrimary
                        verticalAlignment: Text.AlignVCenter
                        rightPadding: loginToggle.indicator.width + loginToggle.spacing
                        Accessible.ignored: true
                    }
                }
                Caption {
                    objectName: "loginErrorText"
                    visible: view.model.loginError !== ""
                    text: view.model.loginError
                    color: view.theme.red
                }
            }

            Section {
                objectName: "shortcutsSection"
                SectionHeader { text: "Shortcuts" }
                Repeater {
                    model: view.model.shortcuts
                    delegate: RowLayout {
                        id: shortcutLine
                        required property shortcutRow modelData
                        required property int index
                        objectName: "shortcutRow_" + index
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            objectName: "shortcutKeys"
                            text: shortcutLine.modelData.keys
                            font.pixelSize: 13
                            color: view.theme.textPrimary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "shortcutTitle"
                            text: shortcutLine.modelData.title
                            font.pixelSize: 13
                            color: view.theme.textSecondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            PillButton {
                objectName: "doneButton"
                Layout.alignment: Qt.AlignRight
                text: "Done"
                onClicked: view.doneClicked()
            }
        }
    }
}
