pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// Reload on save: the switch shows whether auto-reload is on and turns it on or off.
RowLayout {
    id: card
    required property MenuBarModel model
    required property GlassPalette theme
    spacing: 10

    SymbolIcon {
        Layout.preferredWidth: 16
        Layout.preferredHeight: 16
        name: "arrow.triangle.2.circlepath"
        color: card.theme.amber
    }
    Text {
        Layout.fillWidth: true
        text: "Auto-Reload on Save"
        font.pixelSize: 14
        font.weight: Font.Medium
        color: card.theme.textPrimary
        Accessible.ignored: true
    }
    Switch {
        id: toggle
        objectName: "autoReloadSwitch"
        // The model owns the state: however the switch is flipped (pointer, keyboard, an assistive
        // tool's toggle action), the change goes to the model, and the switch shows the model again.
        checked: card.model.autoReloadIsOn
        onCheckedChanged: {
            if (checked !== card.model.autoReloadIsOn)
                card.model.setAutoReloadIsOn(checked)
            // A flip from inside the control replaced the binding: bind again, so a model that
            // refused the change is shown as it is.
            checked = Qt.binding(() => card.model.autoReloadIsOn)
        }
        padding: 0
        Layout.preferredWidth: 38
        Layout.preferredHeight: 22
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: card.model.setAutoReloadIsOn(!card.model.autoReloadIsOn)
        Keys.onEnterPressed: card.model.setAutoReloadIsOn(!card.model.autoReloadIsOn)
        Accessible.role: Accessible.CheckBox
        Accessible.name: "Auto-Reload on Save"
        Accessible.checkable: true
        Accessible.checked: checked
        indicator: Rectangle {
            x: 0
            y: 0
            implicitWidth: 38
            implicitHeight: 22
            radius: height / 2
            antialiasing: true
            color: toggle.checked ? card.theme.amber : card.theme.cardBorder
            Rectangle {
                x: toggle.checked ? parent.width - width - 2 : 2
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                antialiasing: true
                color: "white"
            }
            FocusRing {
                shown: toggle.visualFocus
                radius: height / 2 + 3
            }
        }
        contentItem: null
    }
}
