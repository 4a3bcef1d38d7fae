pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// A single-line field with a rounded border in the glass palette; what is typed is plain text.
TextField {
    id: field
    required property GlassPalette theme

    implicitHeight: 28
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: 13
    color: theme.textPrimary
    placeholderTextColor: theme.textSecondary
    selectionColor: Qt.rgba(theme.amber.r, theme.amber.g, theme.amber.b, 0.45)
    selectedTextColor: theme.textPrimary
    opacity: enabled ? 1 : 0.5
    Accessible.name: placeholderText
    background: Rectangle {
        radius: 7
        antialiasing: true
        color: field.theme.cardFill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.theme.amber : field.theme.cardBorder
    }
}
