# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    foreigntypes.h
    kestrivalapp.h kestrivalapp.cpp
    platformservices.h
    bootsequence.h bootsequence.cpp
    windowplacement.h windowplacement.cpp
    startup.h startup.cpp
    sharedflutter.h
  QML
    Main.qml
)
