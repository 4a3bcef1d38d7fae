pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// One device: its kind, name and state, the selection mark, and Boot for a device that is not
// running. A click anywhere outside Boot, or Space/Return, selects it.
Item {
    id: row
    required property DevicesSectionModel devices
    required property GlassPalette theme
    property bool reduceMotion: false
    required property int deviceIndex
    required property string name
    required property string kindSymbol
    required property string stateText
    required property bool selected
    required property bool attached
    required property bool canBoot
    required property string accessibleName

    objectName: "deviceRow_" + name
    implicitHeight: content.implicitHeight + 12
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    // The chosen row is the device Attach uses.
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: row.devices.selectDeviceAt(row.deviceIndex)
    Keys.onSpacePressed: row.devices.selectDeviceAt(row.deviceIndex)
    Keys.onReturnPressed: row.devices.selectDeviceAt(row.deviceIndex)
    Keys.onEnterPressed: row.devices.selectDeviceAt(row.deviceIndex)

    Rectangle {
        anchors.fill: parent
        radius: 10
        antialiasing: true
        color: row.selected ? row.theme.cardFill : "transparent"
        border.width: 1
        border.color: row.selected ? Qt.rgba(row.theme.amber.r, row.theme.amber.g, row.theme.amber.b, 0.55)
                                   : "transparent"
    }
    // Pressed, the row dims and shrinks a little as a glass button does.
    // Set by a list that scrolls: a row wholly outside its viewport is not shown, also not to a
    // screen reader (it is clipped away in any case).
    property bool outOfView: false
    // Made, it fades in.
    property real appearing: 1
    FadeIn { id: fade; target: row }
    Component.onCompleted: if (!reduceMotion) fade.restart()
    opacity: outOfView ? 0 : appearing * Glass.buttonOpacity(true, pressArea.pressed)
    scale: Glass.buttonScale(true, pressArea.pressed, row.reduceMotion)
    MouseArea {
        id: pressArea
        objectName: "devicePressArea"
        anchors.fill: parent
        onClicked: row.devices.selectDeviceAt(row.deviceIndex)
    }
    GlassHover {
        tint: row.theme.hoverTint
        radius: 10
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 8

        SymbolIcon {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            name: row.kindSymbol
            color: row.theme.textSecondary
        }
        Text {
            objectName: "deviceName"
            Layout.fillWidth: true
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            font.weight: Font.Medium
            color: row.theme.textPrimary
            Accessible.ignored: true
        }
        Text {
            objectName: "deviceState"
            text: row.stateText
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pixelSize: 11
            color: row.attached ? row.theme.green : row.theme.textSecondary
            Accessible.ignored: true
        }
        SymbolIcon {
            objectName: "selectedMark"
            visible: row.selected
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: "checkmark.circle.fill"
            color: row.theme.amber
        }
        Item {
            visible: row.canBoot
            implicitWidth: bootButton.implicitWidth + 18
            implicitHeight: bootButton.implicitHeight + 8
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                antialiasing: true
                color: row.theme.cardFill
                border.color: row.theme.cardBorder
                border.width: 1
            }
            GlassButton {
                id: bootButton
                objectName: "bootButton"
                anchors.centerIn: parent
                reduceMotion: row.reduceMotion
                focusRadius: 10
                text: "Boot"
                onClicked: row.devices.bootDeviceAt(row.deviceIndex)
                contentItem: Text {
                    text: "Boot"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: row.theme.textPrimary
                }
            }
            GlassHover {
                tint: row.theme.hoverTint
                radius: height / 2
            }
        }
    }
    // Top and bottom space of 6 around the content.
    FocusRing {
        shown: row.activeFocus
        radius: 12
    }
}
