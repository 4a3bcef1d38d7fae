pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Kestrival

// The heads-up panel's content: a capsule with the status dot and the hot reload and hot restart
// buttons. It follows the system appearance. The panel is dragged by its background; its buttons
// never take the focus.
Item {
    id: hudView
    objectName: "floatingHUDView"
    required property FloatingHUDModel hud

    implicitWidth: 176
    implicitHeight: 44

    // A plain button with an emoji label, dimmed and inert while disabled.
    component HUDButton: Button {
        id: button
        property string symbol
        focusPolicy: Qt.NoFocus
        padding: 2
        background: null
        contentItem: Text {
            text: button.symbol
            // The colour glyphs: a text font's own "⚡" would be a flat black mark.
            font.family: "Noto Color Emoji"
            font.pixelSize: 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: button.enabled ? (button.down ? 0.7 : 1) : 0.35
            Accessible.ignored: true
        }
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: if (enabled) clicked()
    }

    // The light blur of what lies behind, as a stand-in colour.
    Rectangle {
        objectName: "hudCapsule"
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: hudView.hud.dark ? Qt.rgba(40 / 255, 40 / 255, 44 / 255, 0.92) : Qt.rgba(246 / 255, 246 / 255, 248 / 255, 0.92)
        border.width: 1
        border.color: hudView.hud.dark ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.15)
    }

    // Dragging the background moves the window: by the window manager where it offers that,
    // else by following the pointer.
    MouseArea {
        id: dragArea
        objectName: "hudDragArea"
        anchors.fill: parent
        property point pressOffset
        property bool following: false
        onPressed: mouse => {
            const window = hudView.Window.window
            following = !window.startSystemMove()
            pressOffset = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: mouse => {
            if (!following)
                return
            const window = hudView.Window.window
            window.x += mouse.x - pressOffset.x
            window.y += mouse.y - pressOffset.y
        }
        onReleased: following = false
        onCanceled: following = false
    }

    Row {
        anchors.centerIn: parent
        spacing: 14

        Rectangle {
            objectName: "hudStatusDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            antialiasing: true
            color: hudView.hud.statusColor
            Accessible.role: Accessible.StaticText
            Accessible.name: hudView.hud.statusText
        }
        HUDButton {
            objectName: "hudReloadButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Hot Reload"
            symbol: "⚡"
            enabled: hudView.hud.canTrigger
            onClicked: hudView.hud.hotReload()
        }
        HUDButton {
            objectName: "hudRestartButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Hot Restart"
            symbol: "🔄"
            enabled: hudView.hud.canTrigger
            onClicked: hudView.hud.hotRestart()
        }
    }
}
