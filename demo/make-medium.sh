#!/usr/bin/env bash
# Makes the demo's medium source: the committed files of demo/medium plus what
# git cannot hold or the build makes: the demo game program, the music (Ogg
# Vorbis tunes synthesised at build time and one MIDI file), an empty folder
# and two read-only files. scripts/ship.sh lays the medium out from it.
#
#   demo/make-medium.sh SOURCE STAGE GAME-PROGRAM DEMO-MIDI QVOGG-SYNTH
#
# STAGE is built under a temporary name beside itself and renamed into place,
# so a stage that exists is complete.
set -euo pipefail

[ $# -eq 5 ] || {
    echo "usage: demo/make-medium.sh SOURCE STAGE GAME-PROGRAM DEMO-MIDI QVOGG-SYNTH" >&2
    exit 2
}
source=$1 stage=$2 game=$3 midi=$4 synth=$5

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
install -s -m 755 "$game" "$game_dir/ruritama"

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
