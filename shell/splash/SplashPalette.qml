pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The splash's terminal look: the same in both appearances.
QtObject {
    readonly property color background: Qt.rgba(8 / 255, 13 / 255, 24 / 255, 1)
    readonly property color amber: Qt.rgba(255 / 255, 183 / 255, 3 / 255, 1)
    readonly property color title: Qt.rgba(118 / 255, 136 / 255, 165 / 255, 1)
    readonly property color windowDot: Qt.rgba(42 / 255, 53 / 255, 71 / 255, 1)
    readonly property color command: Qt.rgba(248 / 255, 250 / 255, 252 / 255, 1)
    readonly property color activeLabel: Qt.rgba(215 / 255, 227 / 255, 244 / 255, 1)
    /// Pending marks, inactive labels, details and the version.
    readonly property color dim: Qt.rgba(126 / 255, 147 / 255, 181 / 255, 1)
    readonly property string mono: "DejaVu Sans Mono"
    /// Phase changes ease out in each line over this many milliseconds.
    readonly property int phaseEase: 250
}
