pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// The desktop's plain push button; the default button (pressed by Return) is drawn in the accent
// colour. Reached with Tab; Space or Return presses it while it has the focus.
Button {
    id: control
    required property StandardColors colors
    property bool isDefault: false
    readonly property bool drawnAsDefault: isDefault && enabled

    font.pixelSize: 13
    leftPadding: 12
    rightPadding: 12
    topPadding: 3
    bottomPadding: 3
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    // Space is the button's own; Return presses the focused button too, as on the desktop.
    Keys.onReturnPressed: pressFromKeyboard()
    Keys.onEnterPressed: pressFromKeyboard()
    function pressFromKeyboard() {
        if (enabled)
            clicked()
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.drawnAsDefault ? "#ffffff" : control.colors.label
        opacity: control.enabled ? 1 : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 60
        implicitHeight: 24
        radius: 5
        color: control.drawnAsDefault ? (control.down ? control.colors.accentPressed : control.colors.accent)
                                      : (control.down ? control.colors.controlPressed : control.colors.controlBackground)
        border.width: control.drawnAsDefault ? 0 : 1
        border.color: control.colors.separator
        opacity: control.enabled ? 1 : 0.6

        FocusRing {
            objectName: "focusRing"
            shown: control.visualFocus
            radius: 8
            border.color: control.colors.focusRing
        }
    }
}
