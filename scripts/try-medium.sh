#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries a laid-out distribution medium (see scripts/ship.sh) the way a player
# would install it, without touching your own files.
#
#   scripts/try-medium.sh [--bin DIR] [--walk] [--keep] [--prefix DIR]
#                         [--pictures DIR] [--scratch DIR] MEDIUM
#
# With a display the medium's own qvsetup opens in a real window; click
# through it. Without one (or with --walk) the same installer runs on a
# virtual X server (Xvfb) and an automated run (DIR/demo-walkthrough, from the
# build) walks through every screen as a user would: Next, the offered folder,
# both shortcut boxes ticked, then the Game button, which starts your game.
# Message boxes are printed and answered with their default button. A picture
# of each screen lands in the pictures folder (default build/try-pictures).
# Either way the run ends by printing what was installed.
#
# The game is installed into a Windows-style prefix of the run's own (default
# build/try-prefix, --scratch DIR to put it elsewhere), made fresh for each
# run; --keep keeps the one from the last run, to try a patch medium or a
# second run over it. What the Linux desktop is given (menu entry, desktop
# entry, icons) goes into a home of the run's own beside it (PREFIX-home).
# --prefix DIR installs into DIR as it is instead, e.g. --prefix ~/.wine for
# your real Wine prefix, with the menu entries in your own menu.
#
# Exit status of a walk: 0 installed and the game started; 3 the installer
# refused to install (a patch whose versions do not fit the installation);
# 1 anything else. With a window: the installer's own status.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/bin
walk=0
keep=0
prefix=""
scratch=""
pictures=""
medium=""

usage() {
    echo "usage: scripts/try-medium.sh [--bin DIR] [--walk] [--keep] [--prefix DIR] [--pictures DIR] [--scratch DIR] MEDIUM" >&2
    exit 2
}
die() {
    echo "try-medium: $*" >&2
    exit 1
}
needs_value() { [ "$2" -ge 2 ] || { echo "try-medium: $1 needs a folder" >&2; usage; }; }

while [ $# -gt 0 ]; do
    case "$1" in
        --walk) walk=1 ;;
        --keep) keep=1 ;;
        --bin) needs_value "$1" $#; bin=$2; shift ;;
        --bin=*) bin=${1#--bin=} ;;
        --prefix) needs_value "$1" $#; prefix=$2; shift ;;
        --prefix=*) prefix=${1#--prefix=} ;;
        --pictures) needs_value "$1" $#; pictures=$2; shift ;;
        --pictures=*) pictures=${1#--pictures=} ;;
        --scratch) needs_value "$1" $#; scratch=$2; shift ;;
        --scratch=*) scratch=${1#--scratch=} ;;
        -h | --help)
            awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
            exit 0
            ;;
        -*) echo "try-medium: unknown option $1" >&2; usage ;;
        *)
            [ -z "$medium" ] || { echo "try-medium: one MEDIUM only" >&2; usage; }
            medium=$1
            ;;
    esac
    shift
done
[ -n "$medium" ] || usage

absolute() {
    case "$1" in
        /*) printf '%s' "$1" ;;
        *) printf '%s/%s' "$PWD" "$1" ;;
    esac
}

[ -d "$medium" ] || die "no medium folder $medium (lay one out with scripts/ship.sh DEST MY-MEDIUM-SOURCE)"
medium=$(cd "$medium" && pwd)
for file in qvsetup libqvogg.so qvsetup.ini; do
    [ -f "$medium/$file" ] || die "$medium holds no $file: it is not a laid-out medium (scripts/ship.sh DEST MY-MEDIUM-SOURCE makes one)"
done
build=$(cd "$(absolute "$bin")/.." 2>/dev/null && pwd) || build=$(absolute "$bin")/..
walker=$bin/demo-walkthrough

own_prefix=0
if [ -z "$prefix" ]; then
    prefix=${scratch:-$build/try-prefix}
    own_prefix=1
fi
prefix=$(absolute "$prefix")
pictures=$(absolute "${pictures:-$build/try-pictures}")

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

    # A home of the run's own beside the prefix takes what the Linux desktop
    # is given (menu entry, desktop entry, icons), so that a try leaves
    # nothing in the user's menu or on the user's desktop.
    try_home=$prefix-home
    if [ $keep -eq 0 ] && [ -e "$try_home" ]; then
        rm -rf "$try_home"
    fi
    mkdir -p "$try_home/Desktop"
    export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
    export HOME=$try_home XDG_DATA_HOME=$try_home/.local/share XDG_CONFIG_HOME=$try_home/.config
fi
export WINEPREFIX=$prefix

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$build/try-runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi

if [ $walk -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    echo "try-medium: starting $medium/qvsetup (prefix $prefix)"
    status=0
    (cd "$medium" && ./qvsetup) || status=$?
    if [ -x "$walker" ]; then
        "$walker" --report "$medium" || true
    fi
    exit $status
fi

[ -x "$walker" ] || die "no demo-walkthrough in $bin, which walks the installer without a display (build it: cmake --build build --target demo-walkthrough)"
command -v xvfb-run >/dev/null || die "xvfb-run is missing (scripts/install-deps.sh installs it)"
rm -rf "$pictures"
mkdir -p "$pictures"
echo "try-medium: no display; walking through the installer of $medium on Xvfb (prefix $prefix)"
export QT_QPA_PLATFORM=xcb
status=0
(cd "$medium" && xvfb-run -a -s "-screen 0 1024x768x24" "$walker" "$medium" "$pictures") || status=$?
case $status in
    0) echo "try-medium: installed; the pictures are in $pictures" ;;
    3) echo "try-medium: the installer refused to install (its message is above); the picture is in $pictures" ;;
    *) echo "try-medium: the walk went wrong (status $status): see the lines starting with walk: above" ;;
esac
exit $status
