pragma ComponentBehavior: Bound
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

    FooterPill {
        objectName: "settingsPill"
        text: "Settings"
        symbol: "gearshape"
        onClicked: pills.model.showSettings = true
    }
    FooterPill {
        objectName: "consolePill"
        text: "Console"
        symbol: "terminal"
        onClicked: pills.model.openLogWindow(LogWindowTab.Console)
    }
    FooterPill {
        objectName: "appLogPill"
        text: "App Log"
        symbol: "doc.text"
        onClicked: pills.model.openLogWindow(LogWindowTab.AppLog)
    }

    component FooterPill: GlassButton {
        id: pill
        property string symbol
        reduceMotion: pills.reduceMotion
        focusRadius: height / 2 + 3
        leftPadding: 12
        rightPadding: 12
        topPadding: 7
        bottomPadding: 7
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
                name: pill.symbol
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
