import QtQuick
import QtQuick.Layouts
import Kestrival

// The boot splash, drawn as a dark terminal window; looks the same in both appearances.
Rectangle {
    id: splash
    objectName: "splashView"
    property int phase: BootPhase.LocatingSDK
    property bool hasSdkPath: false
    property string sdkPath: ""
    property int deviceCount: 0
    /// The first scan still runs (it outlasted the start-up): there is no count to show yet.
    property bool deviceScanRunning: false
    property bool reduceMotion: false
    readonly property alias model: model

    readonly property color amber: Qt.rgba(255 / 255, 183 / 255, 3 / 255, 1)
    readonly property string mono: "DejaVu Sans Mono"

    width: 400
    height: 300
    color: Qt.rgba(8 / 255, 13 / 255, 24 / 255, 1)

    Accessible.role: Accessible.StaticText
    Accessible.name: model.accessibilityLabel

    SplashModel {
        id: model
        phase: splash.phase
        hasSdkPath: splash.hasSdkPath
        sdkPath: splash.sdkPath
        deviceCount: splash.deviceCount
        deviceScanRunning: splash.deviceScanRunning
    }

    ColumnLayout {
        id: terminal
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.leftMargin: 22
        anchors.bottomMargin: 20
        anchors.rightMargin: 22
        spacing: 0

        RowLayout {
            objectName: "titleRow"
            spacing: 8
            Layout.fillWidth: true
            PlugSparkMark {
                implicitWidth: 16
                implicitHeight: 16
                color: splash.amber
                Accessible.ignored: true
            }
            Text {
                text: "kestrival \u2014 boot"
                font.family: splash.mono
                font.pixelSize: 11
                color: Qt.rgba(118 / 255, 136 / 255, 165 / 255, 1)
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true }
            Row {
                spacing: 6
                Accessible.ignored: true
                Repeater {
                    model: 3
                    Rectangle {
                        width: 9
                        height: 9
                        radius: 4.5
                        antialiasing: true
                        color: Qt.rgba(42 / 255, 53 / 255, 71 / 255, 1)
                    }
                }
            }
        }

        ColumnLayout {
            id: steps
            objectName: "steps"
            spacing: 11
            Layout.topMargin: 18
            Layout.fillWidth: true
            readonly property font baseFont: Qt.font({ family: splash.mono, pixelSize: 13 })

            Text {
                text: "$ flutter devices --machine"
                font.family: splash.mono
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Qt.rgba(248 / 255, 250 / 255, 252 / 255, 1)
                Accessible.ignored: true
            }
            SplashStepLine {
                objectName: "sdkLine"
                step: model.sdkLine
                baseFont: steps.baseFont
                reduceMotion: splash.reduceMotion
                Layout.fillWidth: true
            }
            SplashStepLine {
                objectName: "devicesLine"
                step: model.devicesLine
                baseFont: steps.baseFont
                reduceMotion: splash.reduceMotion
                Layout.fillWidth: true
            }
            SplashStepLine {
                objectName: "workspaceLine"
                step: model.workspaceLine
                baseFont: steps.baseFont
                reduceMotion: splash.reduceMotion
                Layout.fillWidth: true
            }
            // Phase changes ease out over 0.25 s in each line (marks and label colours), unless
            // reduce motion is on.
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 0 }

        Text {
            objectName: "prompt"
            text: "> kestrival"
            font.family: splash.mono
            font.pixelSize: 13
            font.bold: true
            color: splash.amber
            Accessible.ignored: true
        }
    }

    Text {
        objectName: "versionText"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 12
        anchors.bottomMargin: 10
        text: model.versionText
        font.family: splash.mono
        font.pixelSize: 10
        color: Qt.rgba(126 / 255, 147 / 255, 181 / 255, 1)
        Accessible.ignored: true
    }
}
