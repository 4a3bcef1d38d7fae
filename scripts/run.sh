#!/usr/bin/env bash
# Installs what is missing, builds Kestrival and starts it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target kestrival
exec ./build/kestrival "$@"
