pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// Turns once every 0.7 s, linearly; stands still with reduce motion.
TerminalSpinnerArc {
    id: spinner
    property bool reduceMotion: false
    width: 11
    height: 11
    Accessible.ignored: true
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 700
        loops: Animation.Infinite
        running: !spinner.reduceMotion && spinner.visible
    }
}
