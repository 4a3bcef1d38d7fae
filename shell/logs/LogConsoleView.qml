import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrival

// The Logs window's content: the tab picker, the list of the tab in effect, Copy and Clear.
Rectangle {
    id: root
    required property LogWindowView view
    // The system's appearance (the Logs window does not follow the appearance choice).
    property bool dark: false

    // The desktop's text background, also behind the list, out to the window's edges.
    color: colors.textBackground
    implicitWidth: 320
    implicitHeight: 200

    StandardColors { id: colors; dark: root.dark }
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

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        // The segmented control; its label "Tab" is for assistive technology only.
        Row {
            id: tabPicker
            objectName: "tabPicker"
            Layout.alignment: Qt.AlignHCenter
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Tab"

            Repeater {
                model: root.view.tabs
                delegate: Button {
                    required property string modelData
                    required property int index
                    objectName: "tab_" + modelData
                    text: root.view.tabTitle(modelData)
                    checkable: true
                    checked: root.view.currentTab === modelData
                    autoExclusive: false
                    font.pixelSize: 13
                    padding: 4
                    leftPadding: 14
                    rightPadding: 14
                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    onClicked: {
                        root.view.chooseTab(modelData)
                        // The stored choice decides; clicking must not leave a stale checked state.
                        checked = Qt.binding(() => root.view.currentTab === modelData)
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "logList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.view.lines
            spacing: 2
            topMargin: 6
            bottomMargin: 6
            leftMargin: 6
            rightMargin: 6
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            Accessible.role: Accessible.List
            Accessible.name: root.view.tabTitle(root.view.currentTab)

            ScrollBar.vertical: ScrollBar {
                objectName: "logScrollBar"
                policy: ScrollBar.AlwaysOn
            }

            delegate: TextEdit {
                required property string line
                required property int index
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                text: line
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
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
                visible: !root.view.hasLines
                x: 6
                y: 6
                width: list.width - 12
                text: root.view.emptyText
                color: colors.label
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            function scrollToEnd() {
                if (count > 0)
                    positionViewAtEnd()
            }
            onCountChanged: scrollToEnd()
            Component.onCompleted: scrollToEnd()
            Connections {
                target: root.view
                function onCurrentTabChanged() { list.scrollToEnd() }
                function onShownChanged() { if (root.view.shown) list.scrollToEnd() }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Button {
                objectName: "copyButton"
                text: "Copy"
                enabled: root.view.hasLines
                font.pixelSize: 13
                Accessible.name: text
                onClicked: root.view.copyCurrentLines()
            }
            Button {
                objectName: "clearButton"
                text: "Clear"
                enabled: root.view.hasLines
                font.pixelSize: 13
                Accessible.name: text
                onClicked: root.view.clearCurrentLines()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
