#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the Debian packages as a distributor and a player would: on a fresh,
# minimal Debian 12 (bookworm) system.
#
#   sudo scripts/try-package.sh [--fresh] [--mirror URL] [--root DIR] [FOLDER]
#
# Builds the packages with scripts/package.sh unless FOLDER holds them
# (libqvogg1, libqvogg-dev, qvogg-tools and qvsetup), and
# the demo medium and a test tune in build/. Makes a minimal bookworm with
# debootstrap (kept as DIR.tar, default build-chroot/bookworm.tar, for the
# next run; --fresh makes it anew), unpacks it into DIR, mounts /proc, /dev
# and /dev/pts there and, in it:
#   - installs qvogg-tools alone, then qvsetup, with apt-get install
#     --no-install-recommends, so that only their own Depends bring in what
#     they need, and checks that qvogg-tools brought no Qt;
#   - as a user without a display: qvsetup --help and --version,
#     qvogg-convert --version, the manual pages, a conversion of an Ogg file
#     checked by its header;
#   - installs the demo medium with --silent twice, once with the medium's
#     own qvsetup and once with the installed one (qvsetup --medium), and
#     checks the game and both WAV copies of the music, the same bytes;
#   - installs libqvogg-dev, builds tests/install/consumer with pkg-config
#     and with CMake against the installed library and converts with it;
#   - removes the packages again and checks they leave none of their files.
# Every check prints "ok: ..."; the first failure ends the run with status 1.
# Everything mounted is unmounted on the way out, also on failure.
#
# Needs root (debootstrap, chroot, mount), the debootstrap package and the
# network to a Debian mirror (--mirror, default http://deb.debian.org/debian).
# It takes a few minutes and is no part of CI or scripts/test.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/try-package.sh [--fresh] [--mirror URL] [--root DIR] [FOLDER]"
fresh=0
mirror=http://deb.debian.org/debian
root=$top/build-chroot/bookworm
debs=
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help)
            awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
            exit 0
            ;;
        --fresh) fresh=1 ;;
        --mirror)
            [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
            mirror=$2
            shift
            ;;
        --root)
            [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
            root=$2
            shift
            ;;
        -*)
            echo "try-package: unknown option $1" >&2
            echo "$usage" >&2
            exit 2
            ;;
        *)
            [ -z "$debs" ] || { echo "$usage" >&2; exit 2; }
            debs=$(cd "$1" && pwd)
            ;;
    esac
    shift
done
[ "$(id -u)" -eq 0 ] || { echo "try-package: needs root (debootstrap, chroot, mount)" >&2; exit 2; }
command -v debootstrap >/dev/null || {
    echo "try-package: needs debootstrap (apt-get install debootstrap)" >&2
    exit 2
}
root=$(realpath -m "$root")
case "$root" in
    / | /usr | /usr/* | /etc | /etc/* | /home | /tmp) echo "try-package: refusing --root $root" >&2; exit 2 ;;
esac

fail() {
    echo "try-package: FAILED: $*" >&2
    exit 1
}

# What this run mounted, unmounted in reverse order however the run ends.
# shellcheck source=scripts/chroot-mounts.sh
source "$top/scripts/chroot-mounts.sh"
trap unmount_all EXIT

# The packages, the demo medium, a tune.
if [ -z "$debs" ]; then
    bash "$top/scripts/package.sh"
    debs=$top/build-package
fi
packages="libqvogg1 libqvogg-dev qvogg-tools qvsetup"
for package in $packages; do
    ls "$debs/${package}"_*_amd64.deb >/dev/null 2>&1 || fail "no package $package in $debs"
done
build=$top/build
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target ship-demo qvogg-synth >/dev/null
"$build/bin/qvogg-synth" "$build/try-package-theme.ogg" --seconds 2 >/dev/null

# A fresh minimal system, from the kept copy when there is one.
[ -z "$(mounts_below "$root")" ] || fail "something is mounted below $root"
if [ "$fresh" = 1 ] || [ ! -f "$root.tar" ]; then
    rm -rf "$root" "$root.tar"
    mkdir -p "$root"
    echo "try-package: debootstrap bookworm into $root"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
        fail "debootstrap (see $root.debootstrap.log)"
    tar -C "$root" -cf "$root.tar" .
else
    rm -rf "$root"
    mkdir -p "$root"
    tar -C "$root" -xf "$root.tar"
fi

mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
as_player() {
    chroot --userspec=player:player "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
        HOME=/home/player "$@"
}

mkdir -p "$root/tmp/try"
for package in $packages; do cp "$debs/${package}"_*_amd64.deb "$root/tmp/try/"; done
cp -a "$build/demo-medium" "$root/tmp/try/medium"
cp "$build/try-package-theme.ogg" "$root/tmp/try/Theme.ogg"
cp -r "$top/tests/install/consumer" "$root/tmp/try/consumer"
chmod -R a+rX "$root/tmp/try"
deb() { (cd "$root/tmp/try" && ls "$1"_*_amd64.deb); }

# apt-get install of the named packages from /tmp/try, with their own
# Depends only.
install_packages() {
    local files=""
    for package in "$@"; do files="$files ./$(deb "$package")"; done
    echo "try-package: apt-get install --no-install-recommends$files"
    in_root sh -c "cd /tmp/try && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends $files" >>"$root.install.log" 2>&1 ||
        { tail -20 "$root.install.log"; fail "apt-get install$files (see $root.install.log)"; }
}
in_root apt-get update -q >/dev/null || fail "apt-get update"
: >"$root.install.log"
install_packages libqvogg1 qvogg-tools
! in_root dpkg-query -W 'libqt6*' >/dev/null 2>&1 || fail "qvogg-tools brought Qt with it"
echo "ok: qvogg-tools installs without Qt"
install_packages libqvogg1 qvsetup
grep -E '^(Setting up (qvsetup|qvogg-tools|libqvogg1)|E:)' "$root.install.log" || true
in_root dpkg-query -W -f='${Package} ${Status} ${Version}\n${Depends}\n' libqvogg1 qvogg-tools qvsetup
in_root useradd -m player
in_root chown -R player:player /tmp/try

# Run as the player, without a display, from /tmp/try; every check says ok.
cat >"$root/tmp/try/check.sh" <<'CHECK'
set -eu
cd /tmp/try
ok() { echo "ok: $*"; }
bad() { echo "try-package: FAILED: $*" >&2; exit 1; }
wave() { [ "$(head -c 4 "$1")" = RIFF ] && [ "$(dd if="$1" bs=1 skip=8 count=4 2>/dev/null)" = WAVE ]; }

qvsetup --help | grep -q -- '--medium DIR' || bad "qvsetup --help"
ok "qvsetup --help"
version=$(qvsetup --version) || bad "qvsetup --version"
ok "$version"
version=$(qvogg-convert --version) || bad "qvogg-convert --version"
ok "$(echo "$version" | head -1)"
for page in qvsetup qvogg-convert; do
    [ -f /usr/share/man/man1/$page.1.gz ] || bad "no manual page $page.1"
    [ -z "$(command -v man)" ] || [ "$(man -w $page)" = /usr/share/man/man1/$page.1.gz ] ||
        bad "man -w $page"
    ok "manual page $page.1"
done
for program in /usr/bin/qvsetup /usr/bin/qvogg-convert; do
    ! ldd $program | grep -q 'not found' || bad "ldd $program: $(ldd $program | grep 'not found')"
done
ok "every library of the programs is there"
ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so >/dev/null || bad "no Qt xcb plugin"
ok "the Qt platform plugin that opens the window is there"

qvogg-convert --both Theme.ogg
wave Theme.wav && wave Midi-Theme.wav || bad "qvogg-convert: no WAV written"
ok "qvogg-convert --both Theme.ogg: two RIFF WAVE files"

installed() {
    game="$1/.local/share/qvsetup/drive_c/Program Files/Ruritama"
    [ -f "$game/ruritama" ] || bad "$2: no game in $game"
    for tune in Title Field Town; do
        wave "$game/music/Wav-$tune.wav" && wave "$game/music/Midi-$tune.wav" ||
            bad "$2: no WAV copies of $tune"
    done
    ok "$2: the game and both WAV copies of its music"
}
mkdir -p /home/player/own /home/player/packaged
HOME=/home/player/own /tmp/try/medium/qvsetup --silent >own.log 2>&1 ||
    { tail own.log; bad "the medium's own qvsetup --silent"; }
installed /home/player/own "the medium's own qvsetup --silent"
( cd /tmp && HOME=/home/player/packaged qvsetup --silent --medium try/medium ) >packaged.log 2>&1 ||
    { tail packaged.log; bad "qvsetup --silent --medium try/medium"; }
installed /home/player/packaged "/usr/bin/qvsetup --silent --medium try/medium"
diff -r "/home/player/own/.local/share/qvsetup/drive_c/Program Files" \
    "/home/player/packaged/.local/share/qvsetup/drive_c/Program Files" ||
    bad "the two installs differ"
ok "both installs hold the same bytes"
CHECK
as_player sh /tmp/try/check.sh || fail "the checks as the player"

install_packages libqvogg-dev
echo "try-package: apt-get install gcc pkg-config cmake make man-db"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    gcc libc6-dev pkg-config cmake make man-db >>"$root.install.log" 2>&1 ||
    fail "apt-get install of the build tools (see $root.install.log)"
cat >"$root/tmp/try/build.sh" <<'BUILD'
set -eu
cd /tmp/try
ok() { echo "ok: $*"; }
bad() { echo "try-package: FAILED: $*" >&2; exit 1; }
ok "man -w qvsetup: $(man -w qvsetup)"
ok "pkg-config --cflags --libs qvogg: $(pkg-config --cflags --libs qvogg)"
cc -o convert-pc consumer/convert.c $(pkg-config --cflags --libs qvogg) || bad "cc with pkg-config"
./convert-pc Theme.ogg pc.wav 0 || bad "the program built with pkg-config"
cmp pc.wav Theme.wav || bad "the program built with pkg-config writes other bytes"
ok "a C program built with pkg-config converts as qvogg-convert does"
cmake -S consumer -B consumer-build >/dev/null && cmake --build consumer-build >/dev/null ||
    bad "find_package(qvogg)"
consumer-build/convert Theme.ogg cm.wav 7 || bad "the program built with CMake"
cmp cm.wav Midi-Theme.wav || bad "the program built with CMake writes other bytes"
ok "a CMake project with find_package(qvogg) converts as qvogg-convert does"
BUILD
as_player sh /tmp/try/build.sh || fail "the builds against the library"

# shellcheck disable=SC2086
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q $packages >>"$root.install.log" 2>&1 ||
    fail "apt-get remove $packages"
for package in $packages; do
    left=$(cd "$root/tmp/try" && dpkg-deb -c "$(deb "$package")" | awk '{ print substr($6, 2) }' |
        while read -r f; do
            [ -d "$root$f" ] || { [ ! -e "$root$f" ] && [ ! -L "$root$f" ]; } || echo "$f"
        done)
    [ -z "$left" ] || fail "apt-get remove left $left"
done
! in_root ldconfig -p | grep -q libqvogg || fail "ldconfig still knows libqvogg after the removal"
echo "ok: apt-get remove $packages leaves none of their files"

unmount_all
[ -z "$(mounts_below "$root")" ] || fail "something is still mounted below $root"
echo "try-package: the packages install and work on a fresh Debian 12"
