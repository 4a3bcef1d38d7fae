pragma ComponentBehavior: Bound
import QtQuick

// The desktop's standard colours for one appearance, for the windows that do not use the glass
// theme (the Logs window, the onboarding sheet).
QtObject {
    property bool dark: false

    readonly property color windowBackground: dark ? "#323232" : "#ececec"
    readonly property color textBackground: dark ? "#1e1e1e" : "#ffffff"
    readonly property color label: dark ? Qt.rgba(1, 1, 1, 0.85) : Qt.rgba(0, 0, 0, 0.85)
    readonly property color secondaryLabel: dark ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(0, 0, 0, 0.5)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.15)
    readonly property color controlBackground: dark ? "#656565" : "#ffffff"
    readonly property color controlPressed: dark ? "#7a7a7a" : "#e4e4e4"
    readonly property color segmentTrack: dark ? "#3c3c3c" : "#e3e3e3"
    readonly property color segmentSelected: dark ? "#6a6a6a" : "#ffffff"
    readonly property color accent: dark ? "#0a84ff" : "#007aff"
    readonly property color accentPressed: dark ? "#0070e0" : "#0062cc"
    readonly property color selectedTextBackground: dark ? "#3f638b" : "#b3d7ff"
    /// The keyboard focus ring: the accent, a little translucent as the desktop draws it.
    readonly property color focusRing: dark ? Qt.rgba(10 / 255, 132 / 255, 1, 0.8) : Qt.rgba(0, 122 / 255, 1, 0.7)
}
