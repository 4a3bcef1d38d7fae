pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kestrival

// "ACTIVE" or "BOOTABLE" over a group of device rows.
Text {
    required property string title
    required property GlassPalette theme
    Layout.topMargin: 6
    text: title.toUpperCase()
    font.pixelSize: 10
    font.weight: Font.DemiBold
    font.letterSpacing: 0.8
    color: theme.textSecondary
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
