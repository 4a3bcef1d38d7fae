pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// The project card's content: the selected project, the project menu and the flavor and target
// fields, written back when either is submitted with Return.
ColumnLayout {
    id: section
    required property ProjectSectionModel model
    required property GlassPalette theme
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        Rectangle {
            objectName: "projectIcon"
            implicitWidth: 34
            implicitHeight: 34
            radius: 9
            antialiasing: true
            color: Qt.rgba(section.theme.amber.r, section.theme.amber.g, section.theme.amber.b, 0.18)
            Accessible.ignored: true
            SymbolIcon {
                anchors.centerIn: parent
                width: 17
                height: 17
                name: "folder.fill"
                color: section.theme.amber
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "projectTitle"
                Layout.fillWidth: true
                text: section.model.projectTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: section.theme.textPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "projectSubtitle"
                Layout.fillWidth: true
                text: section.model.projectSubtitle
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 11
                color: section.theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ProjectMenu {
            objectName: "projectMenu"
            model: section.model
            theme: section.theme
        }
    }

    Rectangle {
        objectName: "projectDivider"
        Layout.fillWidth: true
        implicitHeight: 1
        color: section.theme.divider
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        GlassTextField {
            objectName: "flavorField"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            theme: section.theme
            placeholderText: "Flavor"
            enabled: section.model.hasProject
            text: section.model.flavorText
            onTextEdited: section.model.flavorText = text
            onAccepted: section.model.saveProjectFields()
        }
        GlassTextField {
            objectName: "targetField"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            theme: section.theme
            placeholderText: "Target \u00B7 lib/main.dart"
            enabled: section.model.hasProject
            text: section.model.targetText
            onTextEdited: section.model.targetText = text
            onAccepted: section.model.saveProjectFields()
        }
    }
}
