import QtQuick

// The desktop's standard colours for one appearance, for the windows that do not use the glass
// theme (the Logs window, the onboarding sheet). Controls take them through `palette`.
QtObject {
    property bool dark: false

    readonly property color windowBackground: dark ? "#323232" : "#ececec"
    readonly property color textBackground: dark ? "#1e1e1e" : "#ffffff"
    readonly property color label: dark ? Qt.rgba(1, 1, 1, 0.85) : Qt.rgba(0, 0, 0, 0.85)
    readonly property color secondaryLabel: dark ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(0, 0, 0, 0.5)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
    readonly property color controlBackground: dark ? "#5a5a5a" : "#ffffff"
    readonly property color controlPressed: dark ? "#6e6e6e" : "#e0e0e0"
    readonly property color accent: dark ? "#0a84ff" : "#007aff"
    readonly property color selectedTextBackground: dark ? "#3f638b" : "#b3d7ff"
}
