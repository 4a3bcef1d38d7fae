pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Durations, in milliseconds, of the animations that several parts of a view run together.
QtObject {
    /// The devices list opening or closing: chevron, preview and list.
    readonly property int devicesExpand: 200
    /// The launch progress coming or going: its row and the footer around it.
    readonly property int launchProgress: 300
}
