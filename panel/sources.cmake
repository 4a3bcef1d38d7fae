# Files of the control panel in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    panelservices.h
    menubarmodel.h menubarmodel.cpp
  QML
    MenuBarView.qml
    PanelHeader.qml
    StatusPill.qml
    AppearanceMenu.qml
)
