# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
kestrival_ui_add(
  CPP
    sdklocation.h sdklocation.cpp
    onboardingwizard.h onboardingwizard.cpp
  QML
    OnboardingSheet.qml
)
