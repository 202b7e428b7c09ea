#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the self-contained demo medium as a player would, on clean Debian 12
# (bookworm) and Debian 13 (trixie) systems that have what a GTK desktop
# brings and an X server, but nothing of Qt, libvorbis or a Japanese font.
#
#   sudo scripts/try-anywhere.sh [--fresh] [--mirror URL] [--cache DIR]
#                                [--pictures DIR] [SUITE...]
#
# Lays out the demo medium with scripts/ship.sh (cmake --build build --target
# ship-demo). For each SUITE (default: bookworm trixie) it makes a minimal
# system with debootstrap --variant=minbase and installs into it, without
# recommended packages, libgtk-3-0, libegl1, libopengl0, libgl1, xvfb and
# xauth; the system is kept as DIR/SUITE-desktop.tar for the next run
# (default DIR /var/cache/qvsetup-try; --fresh makes it anew). In a fresh
# copy of it (build-chroot/anywhere-SUITE), as a user without anything of the
# build's:
#   - checks that the system has no Qt, no libvorbis and no Japanese font;
#   - ldd finds every library of every program, library and plugin on the
#     medium;
#   - qvsetup --help and --version;
#   - qvsetup --silent installs the demo game with both WAV copies of every
#     tune (a tune with a MIDI version gets no reduced copy);
#   - the copy of qvsetup kept for removing the game finds its libraries in
#     the copy shared below qvsetup-uninstall/runtime, and --silent
#     --uninstall removes the game and the kept folder;
#   - the window opens on a virtual display (Xvfb, no window manager): a
#     screenshot of its welcome screen is saved as PICTURES/SUITE-welcome.png
#     (default build/anywhere-pictures). Look at it: the Japanese texts must
#     be glyphs, not boxes.
# Every check prints "ok: ..."; the first failure ends the run with status 1.
# Everything mounted is unmounted on the way out, also on failure.
#
# Needs root (debootstrap, chroot, mount), the debootstrap package
# (scripts/install-deps.sh --chroot) and a Debian mirror (--mirror, default
# http://deb.debian.org/debian). The first run takes a few minutes per
# suite; it is no part of CI or scripts/test.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/try-anywhere.sh [--fresh] [--mirror URL] [--cache DIR] [--pictures DIR] [SUITE...]"
fresh=0
mirror=http://deb.debian.org/debian
cache=/var/cache/qvsetup-try
pictures=$top/build/anywhere-pictures
suites=()
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help)
            awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
            exit 0
            ;;
        --fresh) fresh=1 ;;
        --mirror | --cache | --pictures)
            [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
            case "$1" in
                --mirror) mirror=$2 ;;
                --cache) cache=$2 ;;
                --pictures) pictures=$2 ;;
            esac
            shift
            ;;
        -*)
            echo "try-anywhere: unknown option $1" >&2
            echo "$usage" >&2
            exit 2
            ;;
        *)
            [[ $1 =~ ^[a-z]+$ ]] || { echo "try-anywhere: $1 is no Debian suite name" >&2; exit 2; }
            suites+=("$1")
            ;;
    esac
    shift
done
[ ${#suites[@]} -gt 0 ] || suites=(bookworm trixie)
[ "$(id -u)" -eq 0 ] || { echo "try-anywhere: needs root (debootstrap, chroot, mount)" >&2; exit 2; }
command -v debootstrap >/dev/null || {
    echo "try-anywhere: needs debootstrap (scripts/install-deps.sh --chroot installs it)" >&2
    exit 2
}

fail() {
    echo "try-anywhere: FAILED: $*" >&2
    exit 1
}

# What this run mounted, unmounted in reverse order however the run ends.
# shellcheck source=scripts/chroot-mounts.sh
source "$top/scripts/chroot-mounts.sh"
trap unmount_all EXIT
mount_system() {
    local root=$1
    [ -z "$(mounts_below "$root")" ] || fail "something is mounted below $root"
    mount -t proc proc "$root/proc" && mounted+=("$root/proc")
    mount --bind /dev "$root/dev" && mounted+=("$root/dev")
    mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
}
in_root() { chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "${@:2}"; }

# The GTK library has another package name from Debian 13 on.
desktop_packages() {
    case "$1" in
        bookworm | bullseye) echo libgtk-3-0 libegl1 libopengl0 libgl1 xvfb xauth ;;
        *) echo libgtk-3-0t64 libegl1 libopengl0 libgl1 xvfb xauth ;;
    esac
}

# SUITE's desktop system as a tarball in the cache, made when missing.
make_system() {
    local suite=$1 tarball=$cache/$1-desktop.tar root
    if [ "$fresh" = 0 ] && [ -f "$tarball" ]; then
        return 0
    fi
    mkdir -p "$cache"
    root=$(mktemp -d "$cache/.$suite-XXXXXX")
    chmod 755 "$root"
    echo "try-anywhere: debootstrap $suite, then $(desktop_packages "$suite")"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$cache/$suite.log" 2>&1 ||
        fail "debootstrap $suite (see $cache/$suite.log)"
    mount_system "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    echo "deb $mirror $suite main" >"$root/etc/apt/sources.list"
    rm -f "$root"/etc/apt/sources.list.d/*
    in_root "$root" apt-get update -q >>"$cache/$suite.log" 2>&1 || fail "apt-get update in $suite"
    # shellcheck disable=SC2046
    in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends $(desktop_packages "$suite") >>"$cache/$suite.log" 2>&1 ||
        fail "apt-get install in $suite (see $cache/$suite.log)"
    in_root "$root" apt-get clean
    unmount_all
    tar -C "$root" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
    rm -rf "$root"
}

# XWD (the framebuffer file of Xvfb -fbdir, 24 or 32 bits a pixel, either
# byte order) to PNG, cut to the part of the screen that is not black.
xwd_to_png() {
    python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
size, width, height, order, bpp, line = h[0], h[4], h[5], h[7], h[11], h[12]
masks, ncolors = h[14:17], h[19]
start = size + ncolors * 12
step = bpp // 8
def shift(m): return (m & -m).bit_length() - 1
rows = []
for y in range(height):
    row = data[start + y * line:start + y * line + width * step]
    pixels = bytearray()
    for x in range(width):
        value = int.from_bytes(row[x * step:(x + 1) * step], "little" if order == 0 else "big")
        pixels += bytes((value & m) >> shift(m) for m in masks)
    rows.append(pixels)
lit = [(x, y) for y, r in enumerate(rows) for x in range(width) if any(r[3 * x:3 * x + 3])]
if lit:
    left, right = min(p[0] for p in lit), max(p[0] for p in lit)
    top, bottom = min(p[1] for p in lit), max(p[1] for p in lit)
    rows = [r[3 * left:3 * (right + 1)] for r in rows[top:bottom + 1]]
    width = right - left + 1
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + bytes(r) for r in rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
}

# The demo medium, laid out with its libraries.
build=$top/build
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target ship-demo >/dev/null
medium=$build/demo-medium
[ -f "$medium/qt.conf" ] || fail "$medium is not a medium that carries its libraries"
mkdir -p "$pictures"

# Run as the player in the system; every check says ok.
cat >"$build/try-anywhere-check.sh" <<'CHECK'
set -eu
cd /tmp/try
ok() { echo "ok: $*"; }
bad() { echo "try-anywhere: FAILED: $*" >&2; exit 1; }
wave() { [ "$(head -c 4 "$1")" = RIFF ] && [ "$(dd if="$1" bs=1 skip=8 count=4 2>/dev/null)" = WAVE ]; }

find medium -type f \( -name qvsetup -o -name '*.so*' \) | sort | while read -r file; do
    ! ldd "$file" | grep 'not found' || bad "ldd $file"
done
ok "ldd finds every library of the $(find medium -type f \( -name qvsetup -o -name '*.so*' \) | wc -l) programs, libraries and plugins on the medium"

medium/qvsetup --help | grep -q -- '--silent' || bad "qvsetup --help"
ok "qvsetup --help"
version=$(medium/qvsetup --version) || bad "qvsetup --version"
ok "qvsetup --version: $version"

mkdir -p /home/player/silent
( cd medium && HOME=/home/player/silent ./qvsetup --silent ) >silent.log 2>&1 ||
    { tail silent.log; bad "qvsetup --silent"; }
game="/home/player/silent/.local/share/qvsetup/drive_c/Program Files/Ruritama"
[ -x "$game/ruritama" ] || bad "qvsetup --silent: no game in $game"
tunes=0
for ogg in "$game"/music/Wav-*.ogg; do
    tune=$(basename "$ogg" .ogg)
    tune=${tune#Wav-}
    wave "$game/music/Wav-$tune.wav" || bad "qvsetup --silent: no full copy of $tune"
    [ -f "$game/music/Midi-$tune.mid" ] || wave "$game/music/Midi-$tune.wav" ||
        bad "qvsetup --silent: no reduced copy of $tune"
    tunes=$((tunes + 1))
done
[ $tunes -ge 1 ] || bad "qvsetup --silent: no music installed"
ok "qvsetup --silent: the game, and the WAV copies of its $tunes tunes"

# The copy kept for removing the game runs on the libraries it shares with
# other games' copies, not on the medium's, and removes the game.
kept=$(find /home/player/silent/.local/share/qvsetup-uninstall -mindepth 2 -maxdepth 2 \
    -type f -name qvsetup | head -n 1)
[ -n "$kept" ] && [ -L "$(dirname "$kept")/lib" ] ||
    bad "no kept qvsetup with its link to the shared libraries"
ldd "$kept" | grep -q "$(dirname "$kept")/lib/libQt6Core.so.6" || bad "ldd $kept: $(ldd "$kept")"
! ldd "$kept" | grep 'not found' || bad "ldd $kept"
( cd "$(dirname "$kept")" && HOME=/home/player/silent "$kept" --silent --uninstall ) \
    >uninstall.log 2>&1 || { tail uninstall.log; bad "the kept qvsetup --silent --uninstall"; }
[ ! -e "$game/ruritama" ] || bad "the removal left $game/ruritama"
[ ! -e /home/player/silent/.local/share/qvsetup-uninstall ] || bad "the removal left the kept folder"
ok "the kept qvsetup runs on the shared copy of the libraries and removes the game"

# The window, on a virtual display without a window manager.
mkdir -p /tmp/fb /home/player/window /tmp/runtime && chmod 700 /tmp/runtime
Xvfb :7 -screen 0 800x600x24 -fbdir /tmp/fb -nolisten tcp >xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.1; done
[ -e /tmp/.X11-unix/X7 ] || bad "Xvfb did not start: $(cat xvfb.log)"
( cd medium && DISPLAY=:7 HOME=/home/player/window XDG_RUNTIME_DIR=/tmp/runtime exec ./qvsetup ) >window.log 2>&1 &
window=$!
sleep 4
kill -0 $window 2>/dev/null || { cat window.log; kill $xvfb; bad "the window did not stay open"; }
cp /tmp/fb/Xvfb_screen0 /tmp/try/screen.xwd
kill $window
wait $window 2>/dev/null || true
kill $xvfb
wait $xvfb 2>/dev/null || true
ok "the window opened on the virtual display; what it printed: $(tr '\n' ' ' <window.log)"
CHECK

for suite in "${suites[@]}"; do
    make_system "$suite"
    root=$top/build-chroot/anywhere-$suite
    [ -z "$(mounts_below "$root")" ] || fail "something is mounted below $root"
    rm -rf "$root"
    mkdir -p "$root"
    tar -C "$root" -xf "$cache/$suite-desktop.tar"
    chmod 755 "$root"
    mount_system "$root"
    echo "try-anywhere: $suite ($(cat "$root/etc/debian_version"))"

    found=$(in_root "$root" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 'libqt*' 'qt6-*' \
        'libvorbis*' 'fonts-ipa*' 'fonts-noto-cjk*' 'fonts-vlgothic' 'fonts-takao*' 2>/dev/null |
        awk '$1 ~ /^i/ { print $2 }' || true)
    [ -z "$found" ] || fail "$suite has $found"
    [ -z "$(find "$root/usr/lib" -name 'libQt6*' -o -name 'libvorbis*')" ] &&
        [ -z "$(find "$root/usr/share/fonts" -iname '*ipa*' -o -iname '*cjk*' -o -iname '*gothic*')" ] ||
        fail "$suite holds files of Qt, libvorbis or a Japanese font"
    echo "ok: no Qt, no libvorbis, no Japanese font; the fonts there: $(cd "$root/usr/share/fonts" && find . -type f | sed 's|^\./||' | tr '\n' ' ')"

    mkdir -p "$root/tmp/try"
    cp -a "$medium" "$root/tmp/try/medium"
    cp "$build/try-anywhere-check.sh" "$root/tmp/try/check.sh"
    in_root "$root" useradd -m player
    in_root "$root" chown -R player:player /tmp/try
    chroot --userspec=player:player "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
        HOME=/home/player sh /tmp/try/check.sh || fail "the checks as the player on $suite"
    xwd_to_png "$root/tmp/try/screen.xwd" "$pictures/$suite-welcome.png" ||
        fail "cannot turn the screenshot into $pictures/$suite-welcome.png"
    echo "ok: the screenshot of the welcome screen: $pictures/$suite-welcome.png (look at it)"
    unmount_all
    [ -z "$(mounts_below "$root")" ] || fail "something is still mounted below $root"
done
echo "try-anywhere: the demo medium installs and opens its window on ${suites[*]}"
