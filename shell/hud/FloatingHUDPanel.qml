pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// The heads-up panel's window with its content, made by the view that presents it.
KestrivalHUDPanel {
    id: window
    required property FloatingHUDModel hud

    FloatingHUDView {
        anchors.fill: parent
        hud: window.hud
    }
}
