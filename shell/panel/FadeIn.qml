import QtQuick
import Kestrival

// Brings a part of the devices card in: its `appearing` (which its opacity follows) from 0 to 1
// over the expand's time. The part starts it when it is made or shown, unless motion is reduced.
NumberAnimation {
    property: "appearing"
    from: 0
    to: 1
    duration: Motion.devicesExpand
    easing.type: Easing.OutQuad
}
