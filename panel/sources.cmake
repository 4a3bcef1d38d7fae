# Files of the control panel in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  QML
    MenuBarView.qml
)
