#!/usr/bin/env bash
# Builds Kestrival and saves screenshots of its windows, rendered on Xvfb with a throwaway home
# folder (a Flutter SDK stand-in in ~/flutter so the onboarding sheet has something to list).
# Usage: scripts/screenshots.sh [output folder, default build/screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots}")"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target kestrival_screenshots
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/flutter/bin" "$out"
touch "$home/flutter/bin/flutter"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u WAYLAND_DISPLAY HOME="$home" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1920x1080x24" ./build/tests/screenshots/kestrival_screenshots "$out"
