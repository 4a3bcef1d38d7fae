# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    glasstheme.h glasstheme.cpp
    mainappearance.h mainappearance.cpp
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
  ASSETS
    symbols/circle.lefthalf.filled.svg
    symbols/moon.fill.svg
    symbols/sun.max.fill.svg
    symbols/checkmark.svg
)
