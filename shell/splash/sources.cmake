# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    splashmodel.h splashmodel.cpp
    terminalspinner.h terminalspinner.cpp
  QML
    SplashView.qml
    SplashStepLine.qml
    TerminalSpinner.qml
    BlinkingCursor.qml
    SplashPalette.qml
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SplashPalette.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
