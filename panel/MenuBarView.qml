import QtQuick
import Kestrival

// The control panel: the main window's content once the boot has finished.
Item {
    id: panel
    required property KestrivalApp app
}
