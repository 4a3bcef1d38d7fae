import QtQuick
import QtQuick.Window
import Kestrival

// The Logs window: follows the system appearance, opens at 720 by 480.
Window {
    id: logWindow
    objectName: "logWindow"
    required property KestrivalApp app

    title: "Logs"
    width: 720
    height: 480
}
