#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything, lays out the demo medium (build/demo-medium) and runs
# the installer on it with scripts/try-medium.sh.
#
#   scripts/run-demo.sh [--walk] [--prefix DIR] [--keep] [build-folder]
#
# With a display the real installer window opens on the demo medium. Without
# one (or with --walk) the same installer runs on a virtual X server (Xvfb)
# and an automated run walks through every screen, saving a picture of each
# into build/demo-pictures, then prints where the pictures are and what was
# installed.
#
# The game is installed into a Windows-style prefix of the run's own,
# build/demo-prefix, made fresh for each run (--keep keeps the one from the
# last run, to see what a second run does); the user's home is not touched.
# --prefix DIR installs into DIR instead, e.g. --prefix ~/.wine for the real
# Wine prefix.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
walk=0
keep=0
prefix=""
build=""
while [ $# -gt 0 ]; do
    case "$1" in
        --walk) walk=1 ;;
        --keep) keep=1 ;;
        --prefix)
            [ $# -ge 2 ] || { echo "run-demo: --prefix needs a folder" >&2; exit 2; }
            prefix=$2
            shift
            ;;
        --prefix=*) prefix=${1#--prefix=} ;;
        -h | --help)
            awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
            exit 0
            ;;
        -*) echo "run-demo: unknown option $1" >&2; exit 2 ;;
        *) build=$1 ;;
    esac
    shift
done
build=${build:-$top/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)

bash "$top/scripts/install-deps.sh"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target ship-demo demo-walkthrough

# The game that the Game button starts saves a picture of its window and
# ends, when the run is walked without a display.
walks=0
if [ $walk -eq 1 ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
    walks=1
    export QV_DEMO_SNAPSHOT=$build/demo-pictures/6-game.png
fi

try=(bash "$top/scripts/try-medium.sh" --bin "$build/bin" --pictures "$build/demo-pictures")
[ $walks -eq 1 ] && try+=(--walk)
[ $keep -eq 1 ] && try+=(--keep)
if [ -n "$prefix" ]; then
    try+=(--prefix "$prefix")
else
    try+=(--scratch "$build/demo-prefix")
fi
exec "${try[@]}" "$build/demo-medium"
