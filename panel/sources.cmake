# Files of the control panel in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    panelrules.h panelrules.cpp
    menubarmodel.h menubarmodel.cpp
    projectsectionmodel.h projectsectionmodel.cpp
    devicerowsmodel.h devicerowsmodel.cpp
    devicessectionmodel.h devicessectionmodel.cpp
    runcontrolsmodel.h runcontrolsmodel.cpp
    toolsmodel.h toolsmodel.cpp
    logpreviewmodel.h logpreviewmodel.cpp
  QML
    MenuBarView.qml
    PanelHeader.qml
    StatusPill.qml
    AppearanceMenu.qml
    ProjectSection.qml
    ProjectMenu.qml
    GlassTextField.qml
    GlassMenu.qml
    GlassMenuItem.qml
    DevicesSection.qml
    DeviceGroupHeader.qml
    DeviceRow.qml
    RunControls.qml
    ReloadTile.qml
    ToolsRow.qml
    AutoReloadCard.qml
    LogPreview.qml
    FooterPills.qml
)
