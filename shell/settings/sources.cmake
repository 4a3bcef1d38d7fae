# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    settingsmodel.h settingsmodel.cpp
  QML
    SettingsSheet.qml
    SettingsView.qml
    ThemePicker.qml
)
