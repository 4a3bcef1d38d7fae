# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    floatinghudmodel.h floatinghudmodel.cpp
    kestrivalhudpanel.h kestrivalhudpanel.cpp
    hudcontroller.h hudcontroller.cpp
  QML
    FloatingHUDView.qml
)
