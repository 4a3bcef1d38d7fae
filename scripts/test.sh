#!/usr/bin/env bash
# Installs what is missing, builds Kestrival, lints its QML (a qmllint warning fails) and runs the whole
# test suite. Tests that need an X server get one from xvfb-run; the others run on Qt's offscreen platform.
#
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize and
# runs the suite there: a memory error, undefined behaviour or a leak fails the test it happens in.
# Other arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
options=(-DKESTRIVAL_SANITIZE=OFF)
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build=build-sanitize
  options=(-DKESTRIVAL_SANITIZE=ON)
fi

./scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build "$build" --parallel "$(nproc)"
# qmllint over the QML module: any warning (an unqualified name, an unknown property or type) fails.
cmake --build "$build" --target kestrival_ui_qmllint
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
