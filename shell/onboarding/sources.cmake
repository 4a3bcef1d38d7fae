# Files of this folder in the kestrival_ui module (see shell/CMakeLists.txt).
