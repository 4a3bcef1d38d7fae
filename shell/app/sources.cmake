# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    foreigntypes.h
    kestrivalapp.h kestrivalapp.cpp
    platformservices.h
    bootsequence.h bootsequence.cpp
    windowplacement.h windowplacement.cpp
    windowsizes.h
    startup.h startup.cpp
    sharedflutter.h
    quitguard.h quitguard.cpp
    quitwarning.h quitwarning.cpp
    kestrivalappdelegate.h kestrivalappdelegate.cpp
  QML
    Main.qml
    QuitWarning.qml
)
