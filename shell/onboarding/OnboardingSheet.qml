import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrival

// The onboarding sheet over the main window. The boot sequence opens it when no SDK path is
// known. It has no way out but Continue: Escape and clicks outside do not close it.
Popup {
    id: sheet
    objectName: "onboardingSheet"
    required property KestrivalApp app
    // A new wizard for every showing, so the list, selection and bookmark start afresh.
    property OnboardingWizard wizard: null

    parent: Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: 0
    width: 480
    padding: 20
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    // The main window's appearance, which the sheet shares.
    property bool dark: false
    readonly property color secondaryColor: colors.secondaryLabel

    StandardColors { id: colors; dark: sheet.dark }
    palette {
        window: colors.windowBackground
        windowText: colors.label
        base: colors.textBackground
        text: colors.label
        button: colors.controlBackground
        buttonText: colors.label
        mid: colors.controlPressed
        midlight: colors.controlBackground
        dark: colors.secondaryLabel
        highlight: colors.accent
        highlightedText: "#ffffff"
    }

    onAboutToShow: {
        wizard = app.onboardingWizard(sheet)
        wizard.loadCandidates()
    }
    onClosed: {
        if (wizard)
            wizard.discard()
        wizard = null
    }

    Connections {
        target: sheet.wizard
        function onDismissRequested() { sheet.close() }
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }

    background: Rectangle {
        color: colors.windowBackground
        radius: 10
        border.color: colors.separator
        border.width: 1
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 14
        focus: true

        // Return (and Enter) press the default button, as on the desktop's own sheets.
        Keys.onReturnPressed: continueButton.pressDefault()
        Keys.onEnterPressed: continueButton.pressDefault()

        Text {
            objectName: "welcomeTitle"
            text: "Welcome to Kestrival"
            color: colors.label
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            objectName: "welcomeBody"
            Layout.fillWidth: true
            text: "Find your Flutter SDK to get started. Your Flutter app must be running in debug mode for attach to work."
            wrapMode: Text.WordWrap
            color: sheet.secondaryColor
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Column {
            objectName: "candidateGroup"
            visible: sheet.wizard !== null && sheet.wizard.candidates.length > 0
            spacing: 4
            Accessible.role: Accessible.Grouping
            Accessible.name: "Flutter SDK folders"

            Repeater {
                model: sheet.wizard ? sheet.wizard.candidates : []
                delegate: RadioButton {
                    required property string modelData
                    required property int index
                    objectName: "candidate_" + index
                    text: modelData
                    font.pixelSize: 13
                    autoExclusive: false
                    checked: sheet.wizard !== null && sheet.wizard.selection === modelData
                    Accessible.name: text
                    onToggled: {
                        sheet.wizard.select(modelData)
                        // The wizard's selection decides which button is marked.
                        checked = Qt.binding(() => sheet.wizard !== null && sheet.wizard.selection === modelData)
                    }
                }
            }
        }

        Text {
            objectName: "noCandidatesText"
            visible: sheet.wizard !== null && sheet.wizard.candidates.length === 0
            text: "No Flutter SDK found at known locations."
            color: sheet.secondaryColor
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "locationCaption"
            Layout.fillWidth: true
            text: "Default macOS location: " + "~/flutter/bin/flutter" + ". Homebrew installs to /opt/homebrew/bin/flutter."
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            color: sheet.secondaryColor
            font.pixelSize: 10
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Button {
                objectName: "chooseFolderButton"
                text: "Choose Different Folder…"
                font.pixelSize: 13
                Accessible.name: text
                onClicked: sheet.wizard.chooseDifferentFolder()
            }
            Item { Layout.fillWidth: true }
            Button {
                id: continueButton
                objectName: "continueButton"
                text: "Continue"
                font.pixelSize: 13
                enabled: sheet.wizard !== null && sheet.wizard.canContinue
                highlighted: true // drawn as the default button
                Accessible.name: text
                onClicked: sheet.wizard.continueClicked()

                function pressDefault() {
                    if (enabled)
                        clicked()
                }
            }
        }
    }
}
