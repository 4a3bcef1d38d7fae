import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// Settings, Console and App Log: the doors to the settings sheet and the Logs window.
RowLayout {
    id: pills
    required property MenuBarModel model
    required property GlassPalette theme
    property bool reduceMotion: false
    spacing: 10

    Repeater {
        model: [
            { name: "settingsPill", title: "Settings", symbol: "gearshape", tab: "" },
            { name: "consolePill", title: "Console", symbol: "terminal", tab: "console" },
            { name: "appLogPill", title: "App Log", symbol: "doc.text", tab: "appLog" },
        ]
        GlassButton {
            id: pill
            required property var modelData
            objectName: modelData.name
            reduceMotion: pills.reduceMotion
            focusRadius: height / 2 + 3
            text: modelData.title
            leftPadding: 12
            rightPadding: 12
            topPadding: 7
            bottomPadding: 7
            onClicked: {
                if (modelData.tab === "")
                    pills.model.showSettings = true
                else
                    pills.model.openLogWindow(modelData.tab)
            }
            background: Rectangle {
                radius: height / 2
                antialiasing: true
                color: pills.theme.cardFill
                border.color: pills.theme.cardBorder
                border.width: 1
                GlassHover {
                    tint: pills.theme.hoverTint
                    radius: height / 2
                }
            }
            contentItem: Row {
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 13
                    height: 13
                    name: pill.modelData.symbol
                    color: pills.theme.textPrimary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: pill.text
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: pills.theme.textPrimary
                }
            }
        }
    }
}
