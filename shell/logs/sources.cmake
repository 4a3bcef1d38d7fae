# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    consolelogstore.h consolelogstore.cpp
    loglinesmodel.h loglinesmodel.cpp
    logwindowtab.h
    logwindowmodel.h logwindowmodel.cpp
  QML
    LogWindow.qml
    LogConsoleView.qml
)
