pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrival

// The onboarding sheet over the main window. The boot sequence opens it when no SDK path is
// known. It has no way out but Continue: Escape and clicks outside do not close it.
// Whoever opens it hands it a new wizard for every showing, so the list, selection and bookmark
// start afresh; the sheet gives the wizard up when it closes.
Popup {
    id: sheet
    objectName: "onboardingSheet"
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

    // Qt Quick wraps the content in an item of its own that screen readers meet first: that item
    // is the dialog, named by the sheet's title, and the content is only what it holds.
    Component.onCompleted: {
        const frame = contentItem.parent
        frame.Accessible.role = Accessible.Dialog
        frame.Accessible.name = "Welcome to Kestrival"
    }
    onAboutToShow: {
        if (wizard)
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

    // The whole content is ours and its ids are reached from outside it, so the style's own content is never wanted.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        id: column
        spacing: 14
        focus: true

        // Return (and Enter) press the default button wherever the focus is, as on the desktop's
        // own sheets: the default action wins over the focused push button, which Space presses.
        Shortcut {
            sequences: ["Return", "Enter"]
            onActivated: continueButton.pressDefault()
        }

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
                id: candidates
                model: sheet.wizard ? sheet.wizard.candidates : []

                function chooseAt(index) {
                    const radio = itemAt(index)
                    if (!radio)
                        return
                    radio.forceActiveFocus(Qt.TabFocusReason)
                    sheet.wizard.select(sheet.wizard.candidates[index])
                }
                delegate: RadioButton {
                    id: radio
                    required property string modelData
                    required property int index
                    objectName: "candidate_" + index
                    text: modelData
                    font.pixelSize: 13
                    spacing: 6
                    padding: 2
                    autoExclusive: false
                    checked: sheet.wizard !== null && sheet.wizard.selection === modelData
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: checked
                    onToggled: choose()
                    // Space marks the focused folder; the arrows move to the next one and mark it,
                    // as in the desktop's radio groups. Return is left to the sheet (Continue).
                    Keys.onUpPressed: candidates.chooseAt(index - 1)
                    Keys.onDownPressed: candidates.chooseAt(index + 1)

                    function choose() {
                        sheet.wizard.select(modelData)
                        // The wizard's selection decides which button is marked.
                        checked = Qt.binding(() => sheet.wizard !== null && sheet.wizard.selection === modelData)
                    }

                    indicator: Rectangle {
                        x: radio.leftPadding
                        y: radio.topPadding + (radio.availableHeight - height) / 2
                        width: 16
                        height: 16
                        radius: 8
                        color: radio.checked ? colors.accent : colors.controlBackground
                        border.width: radio.checked ? 0 : 1
                        border.color: colors.separator
                        Rectangle {
                            anchors.centerIn: parent
                            width: 6
                            height: 6
                            radius: 3
                            color: "#ffffff"
                            visible: radio.checked
                        }
                        FocusRing {
                            objectName: "focusRing"
                            shown: radio.visualFocus
                            radius: 11
                            border.color: colors.focusRing
                        }
                    }
                    contentItem: Text {
                        leftPadding: radio.indicator.width + radio.spacing
                        text: radio.text
                        font: radio.font
                        color: colors.label
                        verticalAlignment: Text.AlignVCenter
                        Accessible.ignored: true
                    }
                }
            }
        }

        Text {
            objectName: "selectionProblemText"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.wizard ? sheet.wizard.selectionProblem : ""
            wrapMode: Text.Wrap
            color: colors.label
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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

        // Where this build looks, one piece per folder so that a path never breaks in two.
        Flow {
            objectName: "locationCaption"
            Layout.fillWidth: true
            spacing: captionMetrics.advanceWidth(" ")
            readonly property string text: sheet.wizard ? sheet.wizard.caption : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text

            FontMetrics { id: captionMetrics; font.pixelSize: 10 }
            Repeater {
                model: sheet.wizard ? sheet.wizard.captionPieces : []
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "captionPiece_" + index
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    color: sheet.secondaryColor
                    font.pixelSize: 10
                    Accessible.ignored: true
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            PushButton {
                objectName: "chooseFolderButton"
                colors: colors
                text: "Choose Different Folder…"
                onClicked: sheet.wizard.chooseDifferentFolder()
            }
            Item { Layout.fillWidth: true }
            PushButton {
                id: continueButton
                objectName: "continueButton"
                colors: colors
                text: "Continue"
                isDefault: true
                enabled: sheet.wizard !== null && sheet.wizard.canContinue
                onClicked: sheet.wizard.continueClicked()

                function pressDefault() {
                    if (enabled)
                        clicked()
                }
            }
        }
    }
}
