#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What `cmake --install` puts on a machine, checked in a staged install:
#
#   install-test.sh layout   BUILD SOURCE LIBDIR   the installed files, exactly;
#       the SONAME; no search path in the programs installed under /usr or
#       /usr/local; a C program built with pkg-config and a CMake project
#       built with find_package convert a file as qvogg-convert does
#   install-test.sh prefix   BUILD SOURCE LIBDIR   installed for one user
#       (--prefix ~/.local), both programs run without LD_LIBRARY_PATH:
#       qvogg-convert converts, qvsetup installs the demo medium's music with
#       the library of its prefix
#   install-test.sh package  BUILD SOURCE LIBDIR   the Debian package holds the
#       same files, as Debian names them, and lintian finds no error in it
#
# QV_TEST_CFLAGS: extra compiler flags for the programs built against the
# install (the sanitizers of a sanitizer build). Exit status 77: a tool the
# check needs is missing (scripts/install-deps.sh installs it).
set -euo pipefail
what=$1
build=$2
source=$3
libdir=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/qvogg-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed" >&2; exit 77; }; }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
installed() { (cd "$stage" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }

expected="usr/bin/qvogg-convert
usr/bin/qvsetup
usr/include/qvogg.h
usr/$libdir/cmake/qvogg/qvoggConfig.cmake
usr/$libdir/cmake/qvogg/qvoggConfigVersion.cmake
usr/$libdir/cmake/qvogg/qvoggTargets-@CONFIG@.cmake
usr/$libdir/cmake/qvogg/qvoggTargets.cmake
usr/$libdir/libqvogg.so
usr/$libdir/libqvogg.so.1
usr/$libdir/libqvogg.so.1.0.0
usr/$libdir/pkgconfig/qvogg.pc
usr/share/doc/qvsetup/LICENSE
usr/share/doc/qvsetup/README.md
usr/share/man/man1/qvogg-convert.1
usr/share/man/man1/qvsetup.1"
# The per-configuration targets file is named after the build type.
config=$(cd "$stage/usr/$libdir/cmake/qvogg" && ls qvoggTargets-*.cmake | sed 's/qvoggTargets-\(.*\)\.cmake/\1/')
expected=$(sed "s/@CONFIG@/$config/" <<<"$expected" | LC_ALL=C sort)

case "$what" in
layout)
    diff <(echo "$expected") <(installed) || fail "the install holds other files than these"
    [ "$(readlink "$stage/usr/$libdir/libqvogg.so")" = libqvogg.so.1 ] || fail "libqvogg.so is no link to libqvogg.so.1"
    readelf -d "$stage/usr/$libdir/libqvogg.so.1.0.0" | grep -q 'SONAME.*\[libqvogg\.so\.1\]' ||
        fail "libqvogg.so.1.0.0 has no SONAME libqvogg.so.1"
    DESTDIR=$work/local cmake --install "$build" --prefix /usr/local >/dev/null
    for file in "$stage"/usr/bin/qvsetup "$stage"/usr/bin/qvogg-convert "$stage/usr/$libdir/libqvogg.so.1.0.0" \
        "$work"/local/usr/local/bin/qvsetup "$work"/local/usr/local/bin/qvogg-convert; do
        if readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)'; then
            fail "$file carries a library search path"
        fi
    done
    LD_LIBRARY_PATH=$stage/usr/$libdir "$stage/usr/bin/qvogg-convert" --version | grep -q "^qvogg-convert " || fail "qvogg-convert --version"

    "$build/bin/qvogg-synth" "$work/Wav-Tune.ogg" --seconds 1 >/dev/null
    "$build/bin/qvogg-convert" -q --reduced -o "$work/expected.wav" "$work/Wav-Tune.ogg"

    # A C program built with pkg-config against the staged install.
    export PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_LIBDIR=$stage/usr/$libdir/pkgconfig
    [ "$(pkg-config --modversion qvogg)" = "$(sed -n 's/^Version: //p' "$stage/usr/$libdir/pkgconfig/qvogg.pc")" ] ||
        fail "pkg-config does not find qvogg"
    # shellcheck disable=SC2046,SC2086
    cc ${QV_TEST_CFLAGS:-} -Wall -Werror -o "$work/convert-pc" "$source/tests/install/consumer/convert.c" \
        $(pkg-config --cflags --libs qvogg)
    LD_LIBRARY_PATH=$stage/usr/$libdir "$work/convert-pc" "$work/Wav-Tune.ogg" "$work/pc.wav" 7
    cmp "$work/expected.wav" "$work/pc.wav" || fail "the pkg-config program wrote other bytes"
    unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR

    # A CMake project with find_package(qvogg).
    cmake -S "$source/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$stage/usr" \
        -DCMAKE_C_FLAGS="${QV_TEST_CFLAGS:-}" >/dev/null
    cmake --build "$work/consumer" >/dev/null
    LD_LIBRARY_PATH=$stage/usr/$libdir "$work/consumer/convert" "$work/Wav-Tune.ogg" "$work/cmake.wav" 7
    cmp "$work/expected.wav" "$work/cmake.wav" || fail "the find_package program wrote other bytes"
    ;;
prefix)
    # No system folder holds the library; nothing tells the loader where it is.
    unset LD_LIBRARY_PATH
    home=$work/home
    cmake --install "$build" --prefix "$home/.local" >/dev/null
    for program in qvsetup qvogg-convert; do
        readelf -d "$home/.local/bin/$program" | grep -qF "(RUNPATH)            Library runpath: [\$ORIGIN/../$libdir]" ||
            fail "$program has no search path for its prefix: $(readelf -d "$home/.local/bin/$program" | grep -i path)"
    done
    "$build/bin/qvogg-synth" "$work/Tune.ogg" --seconds 1 >/dev/null
    "$build/bin/qvogg-convert" -q -o "$work/expected.wav" "$work/Tune.ogg"
    "$home/.local/bin/qvogg-convert" -q "$work/Tune.ogg" || fail "the installed qvogg-convert does not run"
    cmp "$work/expected.wav" "$work/Tune.wav" || fail "the installed qvogg-convert wrote other bytes"

    # The installed installer on the demo medium, as the player it installs
    # for: its converter is the one in ~/.local/lib.
    mkdir -p "$home/Desktop" "$home/Documents"
    HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config WINEPREFIX=$work/prefix \
        QT_QPA_PLATFORM=offscreen "$home/.local/bin/qvsetup" --silent --no-desktop --no-menu \
        --medium "$build/demo/medium" >"$work/setup.log" 2>&1 || { cat "$work/setup.log"; fail "the installed qvsetup failed"; }
    music="$work/prefix/drive_c/Program Files/Ruritama/music"
    ls "$music"/Wav-*.wav >/dev/null 2>&1 || { cat "$work/setup.log"; fail "the installed qvsetup converted no music"; }
    ;;
package)
    need dpkg-deb
    need lintian
    (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
    deb=$(ls "$work"/package/qvsetup_*_amd64.deb)
    # Debian's names: the licence is the copyright file, manual pages are
    # compressed, and a change log is added.
    debian=$( (sed -e 's|share/doc/qvsetup/LICENSE$|share/doc/qvsetup/copyright|' \
                   -e 's|\(share/man/man1/.*\.1\)$|\1.gz|' <<<"$expected"
               echo usr/share/doc/qvsetup/changelog.gz) | LC_ALL=C sort)
    listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort)
    diff <(echo "$debian") <(echo "$listed") || fail "the package holds other files than the install"
    dpkg-deb -f "$deb" Depends | grep -q 'libvorbisfile3' || fail "the package does not depend on libvorbisfile3"
    report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
    echo "$report"
    if grep -q '^E:' <<<"$report"; then
        fail "lintian reports errors"
    fi
    ;;
*)
    fail "unknown check $what"
    ;;
esac
