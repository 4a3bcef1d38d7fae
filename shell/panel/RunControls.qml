pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// The footer's run controls: the launch progress while a session starts, the two reload tiles and
// the Attach/Detach button.
ColumnLayout {
    id: controls
    required property RunControlsModel model
    required property GlassPalette theme
    property bool reduceMotion: false
    readonly property int gap: 10
    spacing: 0

    // The launch progress, one element for a screen reader: label and percentage. Its place opens
    // and closes over the launch progress duration, so the footer grows and shrinks with it; the
    // block fades out showing what it last showed.
    Item {
        id: progressPlace
        objectName: "launchProgressPlace"
        Layout.fillWidth: true
        // The gap to the tiles belongs to the place, so that it opens and closes with it too.
        Layout.preferredHeight: controls.model.hasProgress ? progressBlock.implicitHeight + controls.gap : 0
        Behavior on Layout.preferredHeight {
            enabled: !controls.reduceMotion
            NumberAnimation { duration: Motion.launchProgress; easing.type: Easing.OutQuad }
        }
        visible: Layout.preferredHeight > 0
        clip: true

        ColumnLayout {
            id: progressBlock
            objectName: "launchProgress"
            width: parent.width
            spacing: 6
            visible: opacity > 0
            opacity: controls.model.hasProgress ? 1 : 0
            Behavior on opacity {
                enabled: !controls.reduceMotion
                NumberAnimation { duration: Motion.launchProgress; easing.type: Easing.OutQuad }
            }
            Accessible.role: Accessible.ProgressBar
            Accessible.name: shownAccessibleName

            // What the block shows: the model's values while there is progress, the last of them
            // while it fades out. Taken only while the model has progress, so the clearing (the
            // values go before the presence does) leaves them as they were.
            property string shownLabel
            property string shownPercent
            property real shownProgress: 0
            property string shownAccessibleName
            function takeShown() {
                if (!controls.model.hasProgress)
                    return
                shownLabel = controls.model.progressLabel
                shownPercent = controls.model.percentText
                shownProgress = controls.model.progress
                shownAccessibleName = controls.model.progressAccessibleName
            }
            Component.onCompleted: takeShown()
            Connections {
                target: controls.model
                function onProgressPresenceChanged() { progressBlock.takeShown() }
                function onProgressChanged() { progressBlock.takeShown() }
                function onProgressLabelChanged() { progressBlock.takeShown() }
            }

            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "progressLabel"
                    Layout.fillWidth: true
                    text: progressBlock.shownLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: controls.theme.textSecondary
                    Accessible.ignored: true
                }
                Text {
                    objectName: "progressPercent"
                    text: progressBlock.shownPercent
                    font.pixelSize: 11
                    font.family: "DejaVu Sans Mono"
                    color: controls.theme.textSecondary
                    Accessible.ignored: true
                }
            }
            Item {
                objectName: "progressBar"
                Layout.fillWidth: true
                implicitHeight: 6
                Rectangle {
                    objectName: "progressTrack"
                    anchors.fill: parent
                    radius: 3
                    antialiasing: true
                    color: controls.theme.cardBorder
                }
                Rectangle {
                    objectName: "progressFill"
                    height: parent.height
                    width: parent.width * progressBlock.shownProgress
                    radius: 3
                    antialiasing: true
                    color: controls.theme.amber
                    Behavior on width {
                        enabled: !controls.reduceMotion
                        NumberAnimation { duration: 400; easing.type: Easing.OutQuad }
                    }
                }
            }
        }
    }

    RowLayout {
        objectName: "reloadTiles"
        Layout.fillWidth: true
        Layout.bottomMargin: controls.gap
        spacing: 10
        ReloadTile {
            objectName: "hotReloadTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            theme: controls.theme
            reduceMotion: controls.reduceMotion
            enabled: controls.model.tilesEnabled
            symbol: "bolt.fill"
            text: "Hot Reload"
            keyHint: controls.model.reloadKeyHint
            onClicked: controls.model.hotReload()
        }
        ReloadTile {
            objectName: "hotRestartTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            theme: controls.theme
            reduceMotion: controls.reduceMotion
            enabled: controls.model.tilesEnabled
            symbol: "arrow.clockwise"
            text: "Hot Restart"
            keyHint: controls.model.restartKeyHint
            onClicked: controls.model.hotRestart()
        }
    }

    GlassButton {
        id: attachButton
        objectName: "attachButton"
        Layout.fillWidth: true
        implicitHeight: 42
        reduceMotion: controls.reduceMotion
        focusRadius: 14
        enabled: controls.model.attachEnabled
        text: controls.model.attachTitle
        onClicked: controls.model.toggleAttach()

        readonly property bool active: controls.model.sessionActive
        background: Item {
            SoftShadow {
                objectName: "attachGlow"
                visible: !attachButton.active
                anchors.fill: parent
                anchors.margins: -margin
                margin: 16
                cornerRadius: 12
                blurRadius: 10
                offsetY: 3
                color: controls.theme.amber
                shadowOpacity: 0.35
            }
            Rectangle {
                objectName: "attachFill"
                anchors.fill: parent
                radius: 12
                antialiasing: true
                color: attachButton.active ? controls.theme.cardFill : controls.theme.amber
                border.width: 1
                border.color: attachButton.active ? controls.theme.cardBorder : "transparent"
            }
            GlassHover {
                tint: attachButton.enabled ? controls.theme.hoverTint : "transparent"
                radius: 12
            }
        }
        contentItem: Text {
            objectName: "attachTitle"
            text: attachButton.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 15
            font.bold: true
            color: attachButton.active ? controls.theme.textPrimary : controls.theme.attachText
        }
    }
}
