#!/usr/bin/env bash
# Installs what is missing, builds Kestrival and runs the whole test suite. Tests that need an X
# server get one from xvfb-run; the others run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
cd build
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
