#!/usr/bin/env bash
# Builds everything, lays out the demo medium and runs the installer on it.
#
#   scripts/run-demo.sh [--walk] [--prefix DIR] [--keep] [build-folder]
#
# With a display the real installer window opens on the demo medium. Without
# one (or with --walk) the same installer runs on a virtual X server (Xvfb)
# and an automated run walks through every screen, saving a picture of each,
# then prints where the pictures are and what was installed.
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
            sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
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

medium=$build/demo-medium
pictures=$build/demo-pictures
own_prefix=0
if [ -z "$prefix" ]; then
    prefix=$build/demo-prefix
    own_prefix=1
fi
case "$prefix" in
    /*) ;;
    *) prefix=$PWD/$prefix ;;
esac

# A prefix of the run's own gets real folders for the desktop and the
# documents, so the shortcuts and the install record stay inside it (a prefix
# that the installer makes by itself links them to the user's own folders).
if [ $own_prefix -eq 1 ]; then
    if [ $keep -eq 0 ] && [ -e "$prefix" ]; then
        chmod -R u+w "$prefix"
        rm -rf "$prefix"
    fi
    user=$(id -un)
    users=$prefix/drive_c/users/$user
    mkdir -p "$prefix/dosdevices" "$prefix/drive_c/Program Files" \
        "$users/Desktop" "$users/Documents" \
        "$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
    ln -sfn ../drive_c "$prefix/dosdevices/c:"
    ln -sfn / "$prefix/dosdevices/z:"
fi
export WINEPREFIX=$prefix

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$build/demo-runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi

if [ $walk -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    echo "run-demo: starting the installer on $medium (prefix $prefix)"
    status=0
    "$medium/qvsetup" || status=$?
    "$build/bin/demo-walkthrough" --report "$medium" || true
    exit $status
fi

rm -rf "$pictures"
mkdir -p "$pictures"
echo "run-demo: no display; walking through the installer on Xvfb (prefix $prefix)"
# The game that the Game button starts saves a picture of its window and ends.
export QV_DEMO_SNAPSHOT=$pictures/6-game.png
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/demo-walkthrough" "$medium" "$pictures"
