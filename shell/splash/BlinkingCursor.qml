pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// The block cursor: fades out and in again (0.55 s each way); steady with reduce motion.
Rectangle {
    id: cursor
    property bool reduceMotion: false
    width: 8
    height: 15
    color: SplashPalette.amber
    Accessible.ignored: true

    SequentialAnimation on opacity {
        objectName: "blink"
        running: !cursor.reduceMotion && cursor.visible
        loops: Animation.Infinite
        NumberAnimation { from: 1; to: 0; duration: 550; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 0; to: 1; duration: 550; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) cursor.opacity = 1
    }
}
