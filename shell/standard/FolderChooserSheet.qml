pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrival

// Kestrival's own folder chooser, a sheet over the window, for desktops whose portal does not
// answer. The path field opens holding the folder being browsed, selected, so a path can be typed
// or pasted over it; Return chooses what it names. The list below browses: the arrows move,
// Return or Right opens a folder, Left or Backspace goes to the enclosing one. Escape, Cancel and
// every other way of closing end the request with nothing chosen.
Popup {
    id: sheet
    objectName: "folderChooserSheet"
    required property QuickFolderChooser chooser
    property bool dark: false

    parent: Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.max(0, Math.round((parent.height - height) / 3))
    // Over the sheets it is opened from.
    z: 10
    width: Math.min(480, parent.width - 24)
    height: Math.min(420, parent.height - 24)
    padding: 16
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    StandardColors { id: colors; dark: sheet.dark }

    // The control that had the keyboard (the one that opened the chooser) gets it back on closing.
    property Item returnFocusTo: null
    onAboutToShow: {
        returnFocusTo = parent ? parent.Window.activeFocusItem : null
        problem.text = ""
        pathField.showFolder()
        folderList.currentIndex = -1
        pathField.forceActiveFocus(Qt.TabFocusReason)
    }
    onClosed: {
        chooser.cancel()
        const back = returnFocusTo
        returnFocusTo = null
        if (back)
            back.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: sheet.chooser
        function onFolderChanged() {
            pathField.showFolder()
            folderList.currentIndex = -1
        }
    }

    function chooseTyped() {
        if (!chooser.choose(pathField.text))
            problem.text = "There is no folder at this path."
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
        spacing: 10
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.chooser.title

        Text {
            objectName: "folderChooserTitle"
            text: sheet.chooser.title
            textFormat: Text.PlainText
            color: colors.label
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                id: pathLabel
                text: "Folder:"
                color: colors.label
                font.pixelSize: 13
                Accessible.ignored: true
            }
            TextField {
                id: pathField
                objectName: "folderPathField"
                Layout.fillWidth: true
                implicitHeight: 26
                leftPadding: 6
                rightPadding: 6
                font.pixelSize: 13
                color: colors.label
                selectionColor: colors.selectedTextBackground
                selectedTextColor: colors.label
                Accessible.name: "Folder"
                onTextEdited: problem.text = ""
                Keys.onReturnPressed: sheet.chooseTyped()
                Keys.onEnterPressed: sheet.chooseTyped()
                Keys.onDownPressed: {
                    folderList.forceActiveFocus(Qt.TabFocusReason)
                    if (folderList.count > 0 && folderList.currentIndex < 0)
                        folderList.currentIndex = 0
                }

                function showFolder() {
                    text = sheet.chooser.folder
                    selectAll()
                }

                background: Rectangle {
                    radius: 5
                    color: colors.textBackground
                    border.width: 1
                    border.color: colors.separator
                    FocusRing {
                        shown: pathField.activeFocus
                        radius: 8
                        border.color: colors.focusRing
                    }
                }
            }
            PushButton {
                objectName: "enclosingFolderButton"
                colors: colors
                text: "Up"
                enabled: sheet.chooser.folder !== "/"
                onClicked: sheet.chooser.browse(sheet.chooser.folder + "/..")
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: colors.textBackground
            radius: 5
            border.width: 1
            border.color: colors.separator

            ListView {
                id: folderList
                objectName: "folderList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                currentIndex: -1
                activeFocusOnTab: true
                keyNavigationWraps: false
                boundsBehavior: Flickable.StopAtBounds
                model: sheet.chooser.subfolders
                Accessible.role: Accessible.List
                Accessible.name: "Folders in " + sheet.chooser.folder
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                // The folder the row marks becomes the one the path field names.
                onCurrentIndexChanged: {
                    if (currentIndex >= 0)
                        pathField.text = folderPath(currentIndex)
                }
                function folderPath(index: int): string {
                    const parentFolder = sheet.chooser.folder === "/" ? "" : sheet.chooser.folder
                    return parentFolder + "/" + sheet.chooser.subfolders[index]
                }
                function openCurrent() {
                    if (currentIndex >= 0)
                        sheet.chooser.browse(folderPath(currentIndex))
                }
                function openEnclosing() {
                    sheet.chooser.browse(sheet.chooser.folder + "/..")
                }
                Keys.onReturnPressed: openCurrent()
                Keys.onEnterPressed: openCurrent()
                Keys.onRightPressed: openCurrent()
                Keys.onLeftPressed: openEnclosing()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Backspace) {
                        openEnclosing()
                        event.accepted = true
                    }
                }

                delegate: Rectangle {
                    id: row
                    required property string modelData
                    required property int index
                    readonly property bool current: ListView.isCurrentItem
                    objectName: "folder_" + index
                    width: ListView.view.width
                    height: 24
                    color: current ? colors.selectedTextBackground : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData
                    Accessible.selectable: true
                    Accessible.selected: current
                    Accessible.onPressAction: folderList.currentIndex = index

                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        verticalAlignment: Text.AlignVCenter
                        text: row.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: colors.label
                        font.pixelSize: 13
                        Accessible.ignored: true
                    }
                    TapHandler {
                        onTapped: folderList.currentIndex = row.index
                        onDoubleTapped: {
                            folderList.currentIndex = row.index
                            folderList.openCurrent()
                        }
                    }
                }
            }
            FocusRing {
                shown: folderList.activeFocus
                radius: 8
                border.color: colors.focusRing
            }
        }

        Text {
            id: problem
            objectName: "folderProblemText"
            Layout.fillWidth: true
            visible: text !== ""
            color: colors.label
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "folderCancelButton"
                colors: colors
                text: "Cancel"
                onClicked: sheet.close()
            }
            PushButton {
                objectName: "folderAcceptButton"
                colors: colors
                text: sheet.chooser.acceptLabel
                isDefault: true
                onClicked: sheet.chooseTyped()
            }
        }
    }
}
