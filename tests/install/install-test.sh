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
#   install-test.sh package  BUILD SOURCE LIBDIR   the Debian packages hold the
#       install's files, as Debian names them, split as Debian splits a
#       library; a program linked against the library needs libqvogg1 only;
#       lintian --pedantic finds no error and no warning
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
        readelf -d "$home/.local/bin/$program" | grep -qE "Library (rpath|runpath): \[\\\$ORIGIN/\.\./$libdir\]$" ||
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
    need dpkg-shlibdeps
    (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
    version=$(sed -n 's/^Version: //p' "$stage/usr/$libdir/pkgconfig/qvogg.pc")
    deb() { echo "$work/package/${1}_${version}_amd64.deb"; }
    # Each package's files, as Debian names them: the licence is the
    # copyright file, manual pages, change logs and the README are compressed.
    docs() { printf 'usr/share/doc/%s/changelog.gz\nusr/share/doc/%s/copyright\n' "$1" "$1"; }
    declare -A files
    files[libqvogg1]="usr/$libdir/libqvogg.so.1
usr/$libdir/libqvogg.so.1.0.0
usr/share/lintian/overrides/libqvogg1
$(docs libqvogg1)"
    files[libqvogg-dev]="usr/include/qvogg.h
$(grep -E "^usr/$libdir/(cmake/|pkgconfig/|libqvogg\.so$)" <<<"$expected")
$(docs libqvogg-dev)"
    files[qvogg-tools]="usr/bin/qvogg-convert
usr/share/man/man1/qvogg-convert.1.gz
$(docs qvogg-tools)"
    files[qvsetup]="usr/bin/qvsetup
usr/share/man/man1/qvsetup.1.gz
usr/share/doc/qvsetup/README.md.gz
$(docs qvsetup)"
    for package in libqvogg1 libqvogg-dev qvogg-tools qvsetup; do
        listed=$(dpkg-deb -c "$(deb "$package")" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort)
        diff <(LC_ALL=C sort <<<"${files[$package]}") <(echo "$listed") || fail "$package holds other files than these"
    done

    # Who needs what: the library alone brings libvorbisfile, the converter
    # no Qt, and the installer the library and the Qt platform plugins.
    depends() { dpkg-deb -f "$(deb "$1")" Depends; }
    grep -q 'libvorbisfile3' <<<"$(depends libqvogg1)" || fail "libqvogg1 does not depend on libvorbisfile3"
    grep -q "^libqvogg1 (= $version)" <<<"$(depends libqvogg-dev)" || fail "libqvogg-dev: $(depends libqvogg-dev)"
    grep -q "libqvogg1 (>= $version)" <<<"$(depends qvogg-tools)" || fail "qvogg-tools: $(depends qvogg-tools)"
    if grep -qi 'qt' <<<"$(depends qvogg-tools)"; then fail "qvogg-tools depends on Qt: $(depends qvogg-tools)"; fi
    grep -q "libqvogg1 (>= $version).*qt6-qpa-plugins" <<<"$(depends qvsetup)" || fail "qvsetup: $(depends qvsetup)"
    control=$(dpkg-deb --ctrl-tarfile "$(deb libqvogg1)" | tar -t | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
    [ "$control" = "control md5sums shlibs symbols triggers " ] || fail "libqvogg1's control files are $control"
    # The symbols file names exactly the library's dynamic symbols.
    dpkg-deb -R "$(deb libqvogg1)" "$work/libqvogg1"
    diff <(sed -n 's/^ \([A-Za-z_]*\)@Base .*/\1/p' "$work/libqvogg1/DEBIAN/symbols" | sort) \
         <(nm -D --defined-only "$work/libqvogg1/usr/$libdir/libqvogg.so.1.0.0" | awk '{ print $3 }' | sort) ||
        fail "the symbols file does not list the library's exports"

    # A program of someone else's, linked against the library, needs
    # libqvogg1 and nothing of the installer (dpkg-shlibdeps reads the
    # library package's symbols file).
    cc -o "$work/convert" "$source/tests/install/consumer/convert.c" -I"$stage/usr/include" \
        -L"$work/libqvogg1/usr/$libdir" -l:libqvogg.so.1
    mkdir -p "$work/shlibdeps/debian" && touch "$work/shlibdeps/debian/control"
    needs=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O -l"$work/libqvogg1/usr/$libdir" "$work/convert" 2>/dev/null)
    grep -q "libqvogg1 (>= $version)" <<<"$needs" || fail "a program linked against the library: $needs"
    if grep -qiE 'qvsetup|qvogg-tools|qt' <<<"$needs"; then fail "a program linked against the library: $needs"; fi

    # lintian --pedantic: information only, no warning or error.
    report=$(cd "$work/package" && lintian --pedantic --tag-display-limit 0 ./*.deb 2>&1 | grep -v 'running with root privileges' || true)
    echo "$report"
    if grep -q '^[EW]:' <<<"$report"; then
        fail "lintian reports errors or warnings"
    fi
    ;;
*)
    fail "unknown check $what"
    ;;
esac
