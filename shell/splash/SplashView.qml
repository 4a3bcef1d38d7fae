pragma ComponentBehavior: Bound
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
    /// The scan ended, but a listing failed: no count to trust.
    property bool deviceScanFailed: false
    property bool reduceMotion: false
    readonly property alias model: model

    width: WindowSizes.splashWidth
    height: WindowSizes.splashHeight
    color: SplashPalette.background

    Accessible.role: Accessible.StaticText
    Accessible.name: model.accessibilityLabel

    SplashModel {
        id: model
        phase: splash.phase
        hasSdkPath: splash.hasSdkPath
        sdkPath: splash.sdkPath
        deviceCount: splash.deviceCount
        deviceScanRunning: splash.deviceScanRunning
        deviceScanFailed: splash.deviceScanFailed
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
                color: SplashPalette.amber
                Accessible.ignored: true
            }
            Text {
                text: "kestrival \u2014 boot"
                font.family: SplashPalette.mono
                font.pixelSize: 11
                color: SplashPalette.title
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
                        color: SplashPalette.windowDot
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
            readonly property font baseFont: Qt.font({ family: SplashPalette.mono, pixelSize: 13 })

            Text {
                text: "$ flutter devices --machine"
                font.family: SplashPalette.mono
                font.pixelSize: 13
                font.weight: Font.Medium
                color: SplashPalette.command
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
            font.family: SplashPalette.mono
            font.pixelSize: 13
            font.bold: true
            color: SplashPalette.amber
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
        font.family: SplashPalette.mono
        font.pixelSize: 10
        color: SplashPalette.dim
        Accessible.ignored: true
    }
}
