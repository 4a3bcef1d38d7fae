import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// A button drawn with the glass button style: the label only, dimmed when disabled or pressed,
// slightly smaller while pressed unless reduce motion is on; neither change is animated.
Button {
    id: button
    property bool reduceMotion: false

    background: null
    padding: 0
    opacity: Glass.buttonOpacity(enabled, pressed)
    scale: Glass.buttonScale(enabled, pressed, reduceMotion)
    Accessible.role: Accessible.Button
    Accessible.name: text
}
