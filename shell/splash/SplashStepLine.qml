// No "pragma ComponentBehavior: Bound" here: Qt 6.4's Loader makes its item in a context of its own,
// and a bound component refuses to be made there. Without it qmllint cannot see this file's ids from
// inside a component, so its unqualified-access check is off on the Loaders' component lines only.
import QtQuick
import QtQuick.Layouts
import Kestrival

// One step line: mark, label, optional detail (middle-truncated), optional cursor.
RowLayout {
    id: line
    required property splashStep step
    property bool reduceMotion: false
    property font baseFont

    spacing: 8
    // The splash speaks as one element; its lines are read through its label.
    Accessible.ignored: true

    Item {
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: Math.max(doneMark.implicitWidth, pendingMark.implicitWidth, 11)
        implicitHeight: Math.max(doneMark.implicitHeight, 11)
        Text {
            id: doneMark
            objectName: "mark_done"
            anchors.centerIn: parent
            opacity: line.step.mark === SplashMark.Done ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { enabled: !line.reduceMotion; NumberAnimation { duration: SplashPalette.phaseEase; easing.type: Easing.OutQuad } }
            text: "\u2713"
            font.family: line.baseFont.family
            font.pixelSize: line.baseFont.pixelSize
            font.bold: true
            color: SplashPalette.amber
        }
        Loader {
            objectName: "mark_running"
            anchors.centerIn: parent
            // A fresh spinner each time the line starts running.
            active: line.step.mark === SplashMark.Running
            sourceComponent: TerminalSpinner { reduceMotion: line.reduceMotion } // qmllint disable unqualified
        }
        Text {
            id: pendingMark
            objectName: "mark_pending"
            anchors.centerIn: parent
            opacity: line.step.mark === SplashMark.Pending ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { enabled: !line.reduceMotion; NumberAnimation { duration: SplashPalette.phaseEase; easing.type: Easing.OutQuad } }
            text: "\u25CB"
            font: line.baseFont
            color: SplashPalette.dim
        }
    }
    Text {
        objectName: "label"
        text: line.step.label
        font: line.baseFont
        color: line.step.active ? SplashPalette.activeLabel : SplashPalette.dim
        Behavior on color { enabled: !line.reduceMotion; ColorAnimation { duration: SplashPalette.phaseEase; easing.type: Easing.OutQuad } }
        Layout.alignment: Qt.AlignVCenter
    }
    Text {
        objectName: "detail"
        visible: line.step.detail !== ""
        text: line.step.detail
        textFormat: Text.PlainText
        font: line.baseFont
        color: SplashPalette.dim
        elide: Text.ElideMiddle
        maximumLineCount: 1
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.alignment: Qt.AlignVCenter
    }
    Loader {
        objectName: "cursor"
        active: line.step.cursor
        visible: active
        Layout.alignment: Qt.AlignVCenter
        sourceComponent: BlinkingCursor { reduceMotion: line.reduceMotion } // qmllint disable unqualified
    }
}
