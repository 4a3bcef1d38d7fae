# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt): the desktop's
# standard colours and controls, for the windows that do not draw with the glass theme.
kestrival_ui_add(
  QML
    StandardColors.qml
    PushButton.qml
    SegmentedControl.qml
)
