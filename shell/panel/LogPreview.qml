pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// The newest lines of the application log in a box 92 high, with Copy, Copy Last 15 and Clear.
// The newest line stays wholly in view: the box scrolls to it once the rows are laid out.
ColumnLayout {
    id: preview
    required property LogPreviewModel model
    required property GlassPalette theme
    property bool reduceMotion: false
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: "LOG"
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            color: preview.theme.textSecondary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        LogButton {
            objectName: "copyLogsButton"
            text: "Copy"
            onClicked: preview.model.copyLogs()
        }
        LogButton {
            objectName: "copyRecentLogsButton"
            text: "Copy Last 15"
            onClicked: preview.model.copyRecentLogs()
        }
        LogButton {
            objectName: "clearLogsButton"
            text: "Clear"
            onClicked: preview.model.clearLogs()
        }
    }

    component LogButton: GlassButton {
        id: logButton
        reduceMotion: preview.reduceMotion
        leftPadding: 4
        rightPadding: 4
        contentItem: Text {
            text: logButton.text
            font.pixelSize: 11
            font.weight: Font.Medium
            color: preview.theme.textSecondary
        }
    }

    Rectangle {
        objectName: "logBox"
        Layout.fillWidth: true
        implicitHeight: 92
        radius: 12
        antialiasing: true
        color: preview.theme.logBackground
        clip: true

        Text {
            objectName: "noLogsText"
            visible: list.count === 0
            x: 10
            y: 10
            text: "No logs yet."
            font.pixelSize: 13
            color: preview.theme.logText
            opacity: 0.8
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ListView {
            id: list
            objectName: "logPreviewList"
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            topMargin: 10
            bottomMargin: 10
            spacing: 2
            clip: true
            interactive: true
            boundsBehavior: Flickable.StopAtBounds
            model: preview.model.lines
            Accessible.role: Accessible.List
            Accessible.name: "Log"
            delegate: Text {
                required property string line
                width: ListView.view.width
                height: 14
                text: line
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 11
                color: preview.theme.logText
                Accessible.role: Accessible.ListItem
                Accessible.name: line
            }

            // Where the newest row lies wholly inside the box, its bottom on the box's bottom.
            function endY() {
                return Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
            }
            function scrollToEnd(animated) {
                if (count === 0)
                    return
                forceLayout()
                if (animated && !preview.reduceMotion) {
                    ease.to = endY()
                    ease.restart()
                } else {
                    ease.stop()
                    contentY = endY()
                }
            }
            NumberAnimation {
                id: ease
                target: list
                property: "contentY"
                duration: 200
                easing.type: Easing.OutQuad
            }
            Connections {
                target: preview.model.lines
                // Any change of the list, also one that keeps its length; after the rows are laid out.
                // Qt.callLater is a method; this qmllint reads it as a plain value and cannot check the call.
                function onCountChanged() { Qt.callLater(list.scrollToEnd, true) } // qmllint disable type
                function onDataChanged() { Qt.callLater(list.scrollToEnd, true) } // qmllint disable type
            }
            // Qt.callLater is a method; this qmllint reads it as a plain value and cannot check the call.
            Component.onCompleted: Qt.callLater(list.scrollToEnd, false) // qmllint disable type
            onVisibleChanged: if (visible) Qt.callLater(list.scrollToEnd, false) // qmllint disable type
        }
    }
}
