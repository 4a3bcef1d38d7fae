pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrival

// The Logs window's content: the tab picker, the list of the tab in effect, Copy and Clear.
Rectangle {
    id: root
    required property LogWindowModel model
    // The system's appearance (the Logs window does not follow the appearance choice).
    property bool dark: false

    // The desktop's text background, also behind the list, out to the window's edges.
    color: colors.textBackground
    implicitWidth: 320
    implicitHeight: 200

    StandardColors { id: colors; dark: root.dark }

    function focusList() { list.forceActiveFocus(Qt.TabFocusReason) }

    // The list scrolls from the keyboard wherever the focus is in the window: Page Up and Page
    // Down by a page, Home and End to the first and the last line.
    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_PageUp: list.scrollByPage(-1); break
        case Qt.Key_PageDown: list.scrollByPage(1); break
        case Qt.Key_Home: list.positionViewAtBeginning(); break
        case Qt.Key_End: list.scrollToEnd(); list.scrollByPage(1); break
        default: return
        }
        event.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        // Its label is for assistive technology only.
        SegmentedControl {
            objectName: "tabPicker"
            Layout.alignment: Qt.AlignHCenter
            colors: colors
            model: root.model.tabs
            Accessible.name: "Log to show"
            onActivated: value => root.model.chooseTab(value)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "logList"
                anchors.fill: parent
                clip: true
                // A Tab stop of its own, which keeps the keyboard itself: there is no current row to
                // move (nor one to hand the focus to), the arrows scroll it by a line.
                activeFocusOnTab: true
                currentIndex: -1
                keyNavigationEnabled: false
                Keys.onUpPressed: list.scrollByLine(-1)
                Keys.onDownPressed: list.scrollByLine(1)
                model: root.model.lines
                spacing: 2
                topMargin: 6
                bottomMargin: 6
                leftMargin: 6
                rightMargin: 6
                boundsBehavior: Flickable.StopAtBounds
                // Rows that leave the list are destroyed, not kept aside: a kept row stays in the
                // accessibility tree with the other tab's line.
                reuseItems: false
                Accessible.role: Accessible.List
                Accessible.name: root.model.currentTabTitle

                ScrollBar.vertical: ScrollBar {
                    id: scrollBar
                    objectName: "logScrollBar"
                    readonly property bool needed: size < 1.0
                    policy: ScrollBar.AsNeeded
                    // Shown whenever there is something to scroll, not only while scrolling.
                    visible: needed
                    Accessible.name: list.Accessible.name
                    Accessible.ignored: !needed
                    contentItem: Rectangle {
                        implicitWidth: 6
                        radius: 3
                        color: colors.secondaryLabel
                        opacity: 0.6
                    }
                }

                delegate: TextEdit {
                    required property string line
                    required property int index
                    width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                    text: line
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    // An address or a path stays whole unless it alone is wider than the row.
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    color: colors.label
                    selectionColor: colors.selectedTextBackground
                    selectedTextColor: colors.label
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: line
                }

                Text {
                    objectName: "emptyText"
                    visible: !root.model.hasLines
                    x: 6
                    y: 6
                    width: list.width - 12
                    text: root.model.emptyText
                    color: colors.label
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                }

                // The newest line goes to the bottom once the rows that change are laid out: a view
                // positioned before that leaves the new last row below the bottom edge.
                function scrollToEnd() {
                    if (count === 0)
                        return
                    forceLayout()
                    positionViewAtEnd()
                }
                // Qt.callLater is a method; this qmllint reads it as a plain value and cannot check the call.
                function scrollToEndSoon() { Qt.callLater(scrollToEnd) } // qmllint disable type
                function scrollByLine(direction) {
                    const top = originY - topMargin
                    const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                    contentY = Math.max(top, Math.min(bottom, contentY + direction * 16))
                }
                function scrollByPage(direction) {
                    const top = originY - topMargin
                    const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                    // A page less a line, so that a line of the last page is still in view. The bottom
                    // edge takes in the list's bottom margin too.
                    const page = Math.max(height - 3 * 16, 16)
                    contentY = Math.max(top, Math.min(bottom, contentY + direction * page))
                }
                onCountChanged: scrollToEndSoon()
                Component.onCompleted: scrollToEndSoon()
                Connections {
                    target: root.model
                    function onCurrentTabChanged() { list.scrollToEndSoon() }
                    function onShownChanged() { if (root.model.shown) list.scrollToEndSoon() }
                }
            }
            FocusRing {
                objectName: "focusRing"
                shown: list.activeFocus
                radius: 4
                border.color: colors.focusRing
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            PushButton {
                objectName: "copyButton"
                colors: colors
                text: "Copy"
                enabled: root.model.hasLines
                onClicked: root.model.copyCurrentLines()
            }
            PushButton {
                objectName: "clearButton"
                colors: colors
                text: "Clear"
                enabled: root.model.hasLines
                onClicked: root.model.clearCurrentLines()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
