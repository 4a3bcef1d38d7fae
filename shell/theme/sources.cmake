# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    glasstheme.h glasstheme.cpp
    mainappearance.h mainappearance.cpp
    appearancechoicesmodel.h appearancechoicesmodel.cpp
    glassbackdrop.h glassbackdrop.cpp
    softshadow.h softshadow.cpp
    symbolicon.h symbolicon.cpp
    plugsparkmark.h plugsparkmark.cpp
    statuscolors.h statuscolors.cpp
  QML
    GlassBackground.qml
    GlassCard.qml
    GlassButton.qml
    GlassHover.qml
    FocusRing.qml
    Motion.qml
  ASSETS
    symbols/circle.lefthalf.filled.svg
    symbols/moon.fill.svg
    symbols/sun.max.fill.svg
    symbols/checkmark.svg
    symbols/checkmark.circle.fill.svg
    symbols/folder.fill.svg
    symbols/chevron.down.svg
    symbols/chevron.right.svg
    symbols/arrow.clockwise.svg
    symbols/bolt.fill.svg
    symbols/iphone.svg
    symbols/apps.iphone.svg
    symbols/iphone.gen2.svg
    symbols/macbook.and.iphone.svg
    symbols/link.svg
    symbols/arrow.up.right.square.svg
    symbols/rectangle.on.rectangle.svg
    symbols/arrow.triangle.2.circlepath.svg
    symbols/gearshape.svg
    symbols/terminal.svg
    symbols/doc.text.svg
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Motion.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
