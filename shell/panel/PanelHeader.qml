pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kestrival

// Logo, title with the status pill below it, and the appearance menu.
RowLayout {
    id: header
    required property MenuBarModel model
    required property MainAppearance appearance
    required property GlassPalette theme
    spacing: 10

    Rectangle {
        objectName: "logo"
        implicitWidth: 32
        implicitHeight: 32
        radius: 8
        color: Qt.rgba(8 / 255, 13 / 255, 24 / 255, 1)
        Accessible.ignored: true
        PlugSparkMark {
            anchors.fill: parent
            anchors.margins: 5
            color: header.theme.amber
        }
    }
    ColumnLayout {
        id: titleBlock
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        spacing: 3
        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: "Kestrival"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: header.theme.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        StatusPill {
            objectName: "statusPill"
            // What the row leaves between the logo and the appearance menu.
            Layout.maximumWidth: Math.max(0, header.width - 32 - 30 - 2 * header.spacing)
            model: header.model
            theme: header.theme
        }
    }
    AppearanceMenu {
        objectName: "appearanceMenu"
        appearance: header.appearance
        theme: header.theme
    }
}
