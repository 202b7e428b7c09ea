#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the demo's medium source: the committed files of demo/medium plus what
# git cannot hold or the build makes: the demo game program and its icon, the
# music (Ogg Vorbis tunes synthesised at build time and one MIDI file), an
# empty folder and two read-only files. scripts/ship.sh lays the medium out
# from it.
#
#   demo/make-medium.sh SOURCE STAGE GAME-PROGRAM GAME-ICON DEMO-MIDI QVOGG-SYNTH
#
# A GAME-PROGRAM ending in .exe is the game's Windows build: it is installed
# as ruritama.exe, started through Wine, and its shortcut is a Windows one
# (ruritama.exe and 瑠璃玉の迷宮.lnk in the setup description); its icon is in
# its resources, so GAME-ICON is not put beside it. Otherwise the Linux build
# is installed as ruritama with GAME-ICON beside it as ruritama.png.
#
# STAGE is built under a temporary name beside itself and renamed into place,
# so a stage that exists is complete.
set -euo pipefail

[ $# -eq 6 ] || {
    echo "usage: demo/make-medium.sh SOURCE STAGE GAME-PROGRAM GAME-ICON DEMO-MIDI QVOGG-SYNTH" >&2
    exit 2
}
source=$1 stage=$2 game=$3 icon=$4 midi=$5 synth=$6

# The demo's game folder, as information.folder of demo/medium/qvsetup.ini names it.
folder=Ruritama

mkdir -p "$(dirname "$stage")"
work=$(mktemp -d "$stage.partial-XXXXXX")
old=""
cleanup() {
    local path
    for path in "$work" "$old"; do
        if [ -n "$path" ] && [ -e "$path" ]; then
            chmod -R u+w "$path"
            rm -rf "$path"
        fi
    done
}
trap cleanup EXIT

cp -R --preserve=mode,timestamps "$source/." "$work/"
game_dir=$work/$folder

# The game program, started by the finish screen's Game button and the shortcuts.
case $game in
*.exe)
    install -m 755 "$game" "$game_dir/ruritama.exe"
    # The setup description is code page 932; these two lines are ASCII up to
    # the shortcut's name, so they are rewritten byte for byte.
    ini=$work/qvsetup.ini
    chmod u+w "$ini"
    LC_ALL=C sed -i -e 's/^exe=ruritama\r$/exe=ruritama.exe\r/' \
        -e 's/^\(shortcut=.*\)\.desktop\r$/\1.lnk\r/' "$ini"
    LC_ALL=C grep -q '^exe=ruritama\.exe' "$ini" && LC_ALL=C grep -q '^shortcut=.*\.lnk' "$ini" || {
        echo "make-medium: cannot make the Windows setup description from $source/qvsetup.ini" >&2
        exit 1
    }
    ;;
*)
    install -s -m 755 "$game" "$game_dir/ruritama"
    install -m 644 "$icon" "$game_dir/ruritama.png"
    ;;
esac

# The save slots start empty; the folder must still be installed.
mkdir -p "$game_dir/save/slots"

# The music: full-quality copies and reduced copies are made by the installer.
# Battle has a MIDI version, so it gets no reduced copy.
music=$game_dir/music
mkdir -p "$music"
synth() {
    "$synth" "$@" >/dev/null
}
synth "$music/Wav-Title.ogg" --tune 1 --seconds 5
synth "$music/Wav-Field.ogg" --tune 2 --seconds 6
synth "$music/Wav-Battle.ogg" --tune 3 --seconds 4
synth "$music/Wav-Town.ogg" --tune 4 --seconds 4 --rate 22050 --channels 1
"$midi" "$music/Midi-Battle.mid"

# Shipped read-only: the tile set stays so; the limit file (information.lmt)
# is made writable again by the installer's finishing actions.
chmod a-w "$game_dir/data/tiles.dat" "$game_dir/save/limit.dat"

if [ -e "$stage" ]; then
    old=$(mktemp -d "$stage.old-XXXXXX")
    rmdir "$old"
    mv "$stage" "$old"
fi
mv "$work" "$stage"
work=""
