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
    spacing: 10

    // The launch progress, one element for a screen reader: label and percentage.
    ColumnLayout {
        id: progressBlock
        objectName: "launchProgress"
        Layout.fillWidth: true
        spacing: 6
        visible: opacity > 0
        opacity: controls.model.hasProgress ? 1 : 0
        Behavior on opacity {
            enabled: !controls.reduceMotion
            NumberAnimation { duration: Motion.launchProgress; easing.type: Easing.OutQuad }
        }
        Accessible.role: Accessible.ProgressBar
        Accessible.name: controls.model.progressAccessibleName

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "progressLabel"
                Layout.fillWidth: true
                text: controls.model.progressLabel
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
                text: controls.model.percentText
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
                width: parent.width * controls.model.progress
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

    RowLayout {
        objectName: "reloadTiles"
        Layout.fillWidth: true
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
