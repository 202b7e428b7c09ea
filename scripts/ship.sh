#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lays out a distribution medium: exactly the files a distributor ships.
#
#   scripts/ship.sh [--bin DIR] [--replace] [--no-strip] [--strict] [--system-libs]
#                   [--add FILE]... DEST [MEDIUM-SOURCE]
#
# DEST receives qvsetup and libqvogg.so from the build (DIR, default
# build/bin) beside the setup description qvsetup.ini, the game folder it names
# (information.folder) and the help file it names (information.help), all taken
# from MEDIUM-SOURCE (default: the demo's medium source, build/demo/medium).
# The setup description is read by qvsetup-profile from DIR, with the
# installer's own rules.
# Nothing else is copied, but what the installer carries (below) and what
# --add names. Permission bits and modification times are kept, so
# a read-only file of the game arrives read-only; empty folders are kept;
# symbolic links are replaced by what they point to, so the medium stands on
# its own; a link's target is never taken from outside the medium source (or,
# for the two programs, outside the build tree). A medium that the installer
# would refuse is refused here first (qvsetup-check from DIR runs the
# installer's own checks, and names every finding): a setup description,
# help file or game folder that is a symbolic link out of the medium source,
# a symbolic link that leads out of the game folder, into a cycle or to
# nothing, a name that
# is neither UTF-8 nor code page 932, names that differ only in letter case,
# a shortcut name without .lnk or .desktop. A name in code page 932 is
# warned of (the installer installs it under its UTF-8 name), and so is a
# caption or text that does not fit its control in the installer's window.
#
# The medium carries what its installer needs beyond the player's C library,
# graphics drivers and X client libraries: Qt with its X platform plugin, ICU,
# libvorbisfile, the C++ runtime and the rest that ldd lists, stripped, in
# lib/ with a library search path relative to each file ($ORIGIN); qt.conf
# beside qvsetup, so that Qt takes its plugins and translations from lib/
# only; the Japanese Gothic fonts in lib/fonts, which the window uses on a
# system without a Japanese font; and in licenses/ the licence of qvsetup and
# the Debian copyright file of every package it carries something from.
# --system-libs lays out the lean medium instead (qvsetup and libqvogg.so
# only), for players whose system has Qt 6, libvorbisfile and a Japanese font.
#
# At the end it prints what an install of the medium needs on the disk, with
# the shares of the game tree and of the music's WAV copies, as the
# installer computes it before its first file: the figure for the box.
#
# The copies of qvsetup and libqvogg.so are stripped of their symbols and
# debugging information (a build with debugging information is many times
# larger, and the copy of qvsetup that every install keeps for removing the
# game is this copy); --no-strip ships them as built, for debugging a medium.
# --strip, the default, is still taken.
# --add FILE copies FILE (a file or a folder, e.g. a README for the player)
# beside qvsetup; it may be given several times.
# --strict, for build scripts, fails on any warning, laying out nothing.
#
# The setup description must be in code page 932 (scripts/to-cp932.sh makes
# it from UTF-8). What the installer would not do as the medium seems to mean
# (a file it names that the game folder lacks, music it will not convert, a
# mode or version it reads otherwise) is warned of; the medium is laid out all
# the same. DEST is built beside itself under a temporary name and renamed
# into place when complete; an existing, non-empty DEST is replaced only with
# --replace. Try the result with scripts/try-medium.sh DEST.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/bin
replace=0
strip_programs=1
system_libs=0
extras=()

strict=0
warnings=0

die() {
    echo "ship: $*" >&2
    exit 1
}
warn() {
    echo "ship: warning: $*" >&2
    warnings=$((warnings + 1))
}

usage() {
    echo "usage: scripts/ship.sh [--bin DIR] [--replace] [--no-strip] [--strict] [--system-libs] [--add FILE]... DEST [MEDIUM-SOURCE]" >&2
    exit 2
}

args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --bin)
            [ $# -ge 2 ] || usage
            bin=$2
            shift 2
            ;;
        --bin=*)
            bin=${1#--bin=}
            shift
            ;;
        --replace)
            replace=1
            shift
            ;;
        --strip)
            strip_programs=1
            shift
            ;;
        --no-strip)
            strip_programs=0
            shift
            ;;
        --system-libs)
            system_libs=1
            shift
            ;;
        --add)
            [ $# -ge 2 ] || usage
            extras+=("$2")
            shift 2
            ;;
        --add=*)
            extras+=("${1#--add=}")
            shift
            ;;
        --strict)
            strict=1
            shift
            ;;
        -h | --help)
            awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
            exit 0
            ;;
        --)
            shift
            args+=("$@")
            break
            ;;
        -*) usage ;;
        *)
            args+=("$1")
            shift
            ;;
    esac
done
[ ${#args[@]} -ge 1 ] && [ ${#args[@]} -le 2 ] || usage
dest=${args[0]}
source=${args[1]:-$top/build/demo/medium}
[ -n "$dest" ] || usage

# --- the setup description -------------------------------------------------

[ -d "$source" ] || die "no medium source folder $source (for the demo: cmake --build build --target demo-medium)"
ini=$source/qvsetup.ini
[ -f "$ini" ] || die "$source holds no qvsetup.ini"

if ! iconv -f CP932 -t UTF-8 "$ini" >/dev/null 2>&1; then
    die "$ini is not valid code page 932 text; save it in code page 932 (Shift_JIS), e.g. iconv -f UTF-8 -t CP932 qvsetup.utf8.ini > qvsetup.ini"
fi
# Japanese text in code page 932 is practically never valid UTF-8, while a file
# saved in UTF-8 often decodes as code page 932 mojibake: a non-ASCII file that
# is valid UTF-8 was saved in the wrong encoding.
if LC_ALL=C grep -q '[^[:print:][:space:]]' "$ini" && iconv -f UTF-8 -t UTF-8 "$ini" >/dev/null 2>&1; then
    die "$ini is in UTF-8, but the installer reads it in code page 932; convert it: iconv -f UTF-8 -t CP932 qvsetup.ini > qvsetup.cp932.ini"
fi

# The value of section.key, read by qvsetup-profile from DIR: the installer's
# own profile reader, so the script reads every name exactly as the installer
# will.
profile=$bin/qvsetup-profile
[ -x "$profile" ] || die "no qvsetup-profile in $bin (build it first: cmake --build build)"
ini_value() {
    "$profile" "$ini" "$1" "$2" || die "cannot read $1.$2 from $ini"
}

# What the installer itself would refuse or get wrong, found by qvsetup-check
# from DIR with the installer's own code: its findings are printed as the
# script's own, and an error ends the script after all of them are printed.
checker=$bin/qvsetup-check
[ -x "$checker" ] || die "no qvsetup-check in $bin (build it first: cmake --build build)"
run_check() {
    local out status=0 line failed=0
    out=$("$checker" "$@" 2>/dev/null) || status=$?
    [ $status -le 1 ] || die "qvsetup-check $* failed with status $status"
    while IFS= read -r line; do
        case "$line" in
            "error: "*)
                echo "ship: ${line#error: }" >&2
                failed=1
                ;;
            "warning: "*) warn "${line#warning: }" ;;
        esac
    done <<<"$out"
    [ $failed -eq 0 ] || exit 1
}
run_check "$ini"

# A relative Windows name as a host path below the medium source: backslashes
# become slashes; a drive, a leading backslash or a ".." is refused, since the
# installer would then not take the file from beside itself.
host_relative() {
    local what=$1 value=$2
    case "$value" in
        [A-Za-z]:* | \\* | /*) die "$what \"$value\" is not a name relative to the installer's folder" ;;
    esac
    local path=${value//\\//}
    case "/$path/" in
        */../*) die "$what \"$value\" leads out of the installer's folder" ;;
    esac
    path=${path%/}
    printf '%s' "$path"
}

# The relative path as it is spelled on disk: each name matched exactly, else
# case-insensitively, as the installer's host layer matches names (setup
# descriptions are written for a case-insensitive file system). Prints nothing
# when a name has no match.
resolve_case() {
    local base=$1 rel=$2 result="" name entry found
    local IFS=/
    for name in $rel; do
        [ -n "$name" ] || continue
        if [ -e "$base/$result$name" ]; then
            found=$name
        else
            found=""
            for entry in "$base/$result"*; do
                entry=${entry##*/}
                if [ "${entry,,}" = "${name,,}" ]; then
                    found=$entry
                    break
                fi
            done
            [ -n "$found" ] || return 0
        fi
        result+=$found/
    done
    printf '%s' "${result%/}"
}

folder_value=$(ini_value information folder)
help_value=$(ini_value information help)
exe_value=$(ini_value information exe)
mode_value=$(ini_value information mode)

[ -n "$folder_value" ] || die "$ini names no game folder (information.folder)"
# A plain name (qvsetup-check refused any other): as it is spelled on disk.
folder=$(resolve_case "$source" "$folder_value")
[ -n "$folder" ] && [ -d "$source/$folder" ] || die "the game folder \"$folder_value\" (information.folder) is not in $source"
# The game folder as the installer lists it: symbolic links, names that are
# not UTF-8, names that differ only in letter case.
run_check --tree "$source/$folder"

help=""
if [ -n "$help_value" ]; then
    help=$(host_relative information.help "$help_value")
    help=$(resolve_case "$source" "$help")
    [ -n "$help" ] && [ -f "$source/$help" ] || die "the help file \"$help_value\" (information.help) is not in $source"
    # The installer copies the help file to the same name under the install
    # folder, which holds what the game folder holds: a folder in the help
    # file's name must be one of the game folder's, or the copy fails and the
    # installer stops.
    help_dir=$(dirname "$help")
    if [ "$help_dir" != "." ] && [ -z "$(resolve_case "$source/$folder" "$help_dir")" ]; then
        die "the help file \"$help_value\" (information.help) would be copied to ${help_value%\\*}\\ in the install folder, which the game folder $folder has no folder for: the installer would stop there. Put the help file beside qvsetup.ini, or add the folder to the game folder"
    fi
else
    warn "$ini names no help file (information.help); the Help button will have nothing to open"
fi

# A file of the installation, relative to the install folder, as it is in the
# game folder; empty when the game folder does not have it.
in_game() {
    local value=$1
    case "$value" in
        [A-Za-z]:* | \\*) return 0 ;;
    esac
    resolve_case "$source/$folder" "${value//\\//}"
}

version_value=$(ini_value information version)
limit_value=$(ini_value information limitver)
decimal='^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)$'
if ! [[ $version_value =~ $decimal ]]; then
    warn "information.version \"$version_value\" is not a decimal number (1.00); a patch cannot compare it and refuses to install"
fi

if [ "$mode_value" = "new" ]; then
    if [ -z "$exe_value" ]; then
        warn "$ini names no game program (information.exe)"
    elif [ -z "$(in_game "$exe_value")" ]; then
        warn "the game program $exe_value (information.exe) is not in the game folder $folder"
    fi
    check_value=$(ini_value information check)
    if [ -n "$check_value" ] && [ -z "$(in_game "$check_value")" ]; then
        warn "the check file $check_value (information.check) is not in the game folder $folder: nothing marks the installation, so a later patch asks for the folder"
    fi
    lmt_value=$(ini_value information lmt)
    if [ -n "$lmt_value" ] && [ -z "$(in_game "$lmt_value")" ]; then
        warn "the file $lmt_value (information.lmt) is not in the game folder $folder: there is nothing to make writable"
    fi

elif [ "${mode_value,,}" = "new" ]; then
    warn "information.mode is \"$mode_value\": only \"new\" in small letters installs afresh; this medium is a patch"
fi
if [ "$mode_value" != "new" ] && ! [[ $limit_value =~ $decimal ]]; then
    warn "information.limitver \"$limit_value\" is not a decimal number (1.00); this patch refuses to install over any older version"
fi

# The music: only files directly in the music folder are converted, and only
# those that the library can decode. A patch may bring no music folder of its
# own.
music_value=$(ini_value information music)
music_dir=$folder
if [ -n "$music_value" ]; then
    music_rel=$(in_game "$music_value")
    music_dir=${music_rel:+$folder/$music_rel}
fi
if [ -z "$music_dir" ] || [ ! -d "$source/$music_dir" ]; then
    if [ "$mode_value" = "new" ]; then
        warn "the music folder $music_value (information.music) is not in the game folder $folder: no music will be converted"
    fi
    music_dir=""
else
    while IFS= read -r -d '' tune; do
        warn "\"${tune#"$source/"}\" is in a folder below the music folder: the installer converts only the files directly in $music_dir"
    done < <(find "$source/$music_dir" -mindepth 2 -type f -iname '*.ogg*' -print0 | LC_ALL=C sort -z)
fi

# --- the programs --------------------------------------------------------------

qvsetup=$bin/qvsetup
library=$bin/libqvogg.so
[ -x "$qvsetup" ] || die "no qvsetup in $bin (build it first: cmake --build build)"
[ -f "$library" ] || die "no libqvogg.so in $bin (build it first: cmake --build build)"

build_root=$(cd "$bin/.." && pwd -P)
# Every library the program loads must come from the system: one from the
# build tree, or one not found, would be missing on the player's machine.
check_links() {
    local file=$1 out
    out=$(ldd "$file" 2>&1) || die "ldd cannot read $file: $out"
    if grep -q 'not found' <<<"$out"; then
        die "$file needs libraries that are not installed:"$'\n'"$(grep 'not found' <<<"$out")"
    fi
    if grep -F -e "$build_root/" -e "$top/" <<<"$out" >/dev/null; then
        die "$file loads libraries from the build tree, which a player does not have:"$'\n'"$(grep -F -e "$build_root/" -e "$top/" <<<"$out")"
    fi
    if readelf -d "$file" 2>/dev/null | grep -E '\((RPATH|RUNPATH)\)' | grep -F -e "$build_root" -e "$top" >/dev/null; then
        die "$file has a library search path into the build tree; build it without one"
    fi
}
# The programs as the medium gets them: a link among them must stay inside
# the build tree, or the medium would carry whatever file it leads to.
check_inside_build() {
    local file=$1 real
    real=$(realpath -e "$file" 2>/dev/null) || die "$file is a symbolic link to nothing"
    case "$real" in
        "$build_root"/*) ;;
        *) die "$file is a symbolic link that leads out of the build tree (to $real): a medium takes its programs from the build only" ;;
    esac
}
check_inside_build "$qvsetup"
check_inside_build "$library"
check_links "$qvsetup"
check_links "$library"

# Every tune, decoded by the library about to be shipped as the installer
# decodes it (qvsetup-check loads the libqvogg.so beside it), and tunes whose
# copies would share a name, which the installer refuses to mix up.
# The tunes are named as in the medium source, from its top.
check_music() {
    [ -n "$music_dir" ] || return 0
    local here=$PWD
    checker=$(cd "$(dirname "$checker")" && pwd)/qvsetup-check
    cd "$source"
    run_check --music "$music_dir"
    cd "$here"
}
check_music
if readelf -d "$qvsetup" | grep -q 'NEEDED.*libqvogg'; then
    die "$qvsetup is linked against libqvogg.so; it must load it at run time from its own folder"
fi

# --- what the medium carries ---------------------------------------------------

# The medium's own names beside qvsetup, which the game folder, the help file
# and what --add brings must not take: not even in other letter case, since
# the installer matches names case-insensitively and a medium copied onto a
# FAT stick keeps only one of two such names.
medium_names=(qvsetup libqvogg.so qvsetup.ini)
[ $system_libs -eq 1 ] || medium_names+=(qt.conf lib licenses)
claimed=()
claim_name() {
    local what=$1 name=$2 taken
    for taken in "${medium_names[@]}" "${claimed[@]}"; do
        if [ "${taken,,}" = "${name,,}" ]; then
            die "$what takes the name $name, which the medium already gives to its own $taken"
        fi
    done
    claimed+=("$name")
}

# Libraries that come from the player's system, by their file names: the C
# library family with the dynamic loader (bound to the player's kernel and to
# each other, and loaded by every program), the GL dispatch libraries and what
# drives the graphics hardware (they load the drivers of the player's own
# machine), and the X client core libraries with the two that libxcb needs
# (they speak to the player's X server and are on every X desktop). What only
# these need is not carried either.
system_library() {
    case "$1" in
        ld-linux*.so* | libc.so.* | libm.so.* | libmvec.so.* | libpthread.so.* | libdl.so.* | \
            librt.so.* | libresolv.so.* | libutil.so.* | libanl.so.* | libnsl.so.*) return 0 ;;
        libGL.so.* | libEGL.so.* | libOpenGL.so.* | libGLX.so.* | libGLdispatch.so.* | \
            libGLESv2.so.* | libgbm.so.* | libdrm.so.*) return 0 ;;
        libX11.so.* | libX11-xcb.so.* | libxcb.so.* | libXau.so.* | libXdmcp.so.*) return 0 ;;
    esac
    return 1
}

# The Qt plugins the medium carries, below Qt's plugin folder: the platform
# plugin for X (XWayland included) and the input methods, so that a player can
# type a Japanese folder name. No GL integration: the window draws in software.
carried_plugins=(
    platforms/libqxcb.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
)
# Qt's own Japanese texts: はい and いいえ in the message boxes.
carried_translations=(qtbase_ja.qm)
# The Japanese Gothic fonts the window uses where the system has none.
font_package=fonts-ipafont-gothic

qt_folder() {
    local where
    where=$(qtpaths6 --query "$1" 2>/dev/null) || die "qtpaths6 cannot tell Qt's $1 (scripts/install-deps.sh installs it)"
    [ -d "$where" ] || die "Qt's $1 folder $where does not exist"
    printf '%s' "$where"
}

# The libraries that FILE... load, system ones left out, each as
# "NAME PATH": followed through every carried library's own needs, never
# through a system library's.
libraries_to_carry() {
    local -A where=() seen=()
    local file name path queue=("$@")
    for file in "$@"; do
        while read -r name path; do
            where[$name]=$path
        done < <(env -u LD_LIBRARY_PATH ldd "$file" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
    done
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        while IFS= read -r name; do
            system_library "$name" && continue
            [ -z "${seen[$name]:-}" ] || continue
            path=${where[$name]:-}
            [ -n "$path" ] || die "$file needs $name, which ldd does not find"
            seen[$name]=$path
            queue+=("$path")
        done < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    done
    for name in "${!seen[@]}"; do
        printf '%s %s\n' "$name" "${seen[$name]}"
    done | LC_ALL=C sort
}

# A carried copy, which finds its libraries through SEARCH-PATH. The copies
# are stripped all at once by strip_carried.
carry_file() {
    local from=$1 to=$2 search=$3
    mkdir -p "$(dirname "$to")"
    cp -L --preserve=mode,timestamps "$from" "$to"
    chmod u+w "$to"
    patchelf --set-rpath "$search" "$to"
}
strip_carried() {
    find "$1/lib" -type f -name '*.so*' -print0 | xargs -0 -r -P 4 -n 8 strip --strip-unneeded
}

# The Debian packages that hold the host files PATH..., one "PATH PACKAGE"
# line each, from one look into the package database. It names /lib files by
# either of the two names merged /usr gives them.
packages_of() {
    local path real
    local -A asked=()
    for path in "$@"; do
        real=$(readlink -f "$path")
        asked[$real]=$path
        asked[${real#/usr}]=$path
    done
    dpkg-query -S "${!asked[@]}" 2>/dev/null | sed -n 's/^\([^:,]*\)[^ ]*: \(.*\)$/\2 \1/p' |
        while read -r real package; do
            [ -z "${asked[$real]:-}" ] || printf '%s %s\n' "${asked[$real]}" "$package"
        done
}

# Lays out in WORK what the installer carries, and records in CARRIED (one
# "medium-path host-path" line each) where every file came from.
carry_runtime() {
    local work=$1 plugins translations name path rel
    local roots=("$qvsetup" "$library")
    plugins=$(qt_folder QT_INSTALL_PLUGINS)
    translations=$(qt_folder QT_INSTALL_TRANSLATIONS)
    for rel in "${carried_plugins[@]}"; do
        [ -f "$plugins/$rel" ] || die "no Qt plugin $plugins/$rel (scripts/install-deps.sh installs it)"
        roots+=("$plugins/$rel")
    done
    carried=()
    while read -r name path; do
        carry_file "$path" "$work/lib/$name" '$ORIGIN'
        carried+=("lib/$name $path")
    done < <(libraries_to_carry "${roots[@]}")
    for rel in "${carried_plugins[@]}"; do
        carry_file "$plugins/$rel" "$work/lib/plugins/$rel" '$ORIGIN/../..'
        carried+=("lib/plugins/$rel $plugins/$rel")
    done
    strip_carried "$work"
    patchelf --set-rpath '$ORIGIN/lib' "$work/qvsetup" "$work/libqvogg.so"
    mkdir -p "$work/lib/translations" "$work/lib/fonts"
    for name in "${carried_translations[@]}"; do
        [ -f "$translations/$name" ] || die "no Qt translation $translations/$name (scripts/install-deps.sh installs it)"
        cp --preserve=mode,timestamps "$translations/$name" "$work/lib/translations/"
        carried+=("lib/translations/$name $translations/$name")
    done
    while IFS= read -r path; do
        cp -L --preserve=mode,timestamps "$path" "$work/lib/fonts/"
        carried+=("lib/fonts/${path##*/} $path")
    done < <(dpkg-query -L "$font_package" 2>/dev/null | grep -E '\.(ttf|otf)$' | LC_ALL=C sort)
    [ -n "$(ls "$work/lib/fonts")" ] || die "no font of $font_package (scripts/install-deps.sh installs it)"

    # Paths relative to the folder of qt.conf, which is qvsetup's: Qt looks
    # for plugins and translations there only.
    printf '%s\n' '[Paths]' 'Prefix=lib' 'Libraries=.' 'Plugins=plugins' \
        'Translations=translations' >"$work/qt.conf"
    carry_licences "$work"
    check_carried "$work"
}

# licenses/: the licence of qvsetup and the Debian copyright file of every
# package something is carried from, with an index of which file came from
# which package.
carry_licences() {
    local work=$1 line file path package version files=()
    local -A packages=()
    mkdir -p "$work/licenses"
    cp "$top/LICENSE" "$work/licenses/qvsetup.txt"
    {
        echo "Where each file that qvsetup carries on this medium comes from: the Debian"
        echo "package and its version. Each package's licence is in <package>.txt here;"
        echo "qvsetup's own in qvsetup.txt."
        echo
        local -A package_of=()
        while read -r path package; do
            package_of[$path]=$package
        done < <(for line in "${carried[@]}"; do printf '%s\n' "${line#* }"; done |
            { mapfile -t paths; packages_of "${paths[@]}"; })
        for line in "${carried[@]}"; do
            file=${line%% *}
            path=${line#* }
            package=${package_of[$path]:-}
            [ -n "$package" ] || die "$path belongs to no Debian package: its licence is unknown"
            packages[$package]=
            files+=("$file $package")
        done
        while read -r package version; do
            packages[$package]=$version
            [ -f "/usr/share/doc/$package/copyright" ] || die "the Debian package $package has no copyright file"
            cp -L "/usr/share/doc/$package/copyright" "$work/licenses/$package.txt"
        done < <(dpkg-query -W -f='${Package} ${Version}\n' "${!packages[@]}")
        for line in "${files[@]}"; do
            package=${line#* }
            printf '%-44s %s %s\n' "${line%% *}" "$package" "${packages[$package]}"
        done
    } >"$work/licenses/README.txt"
}

# Every file on the medium that loads libraries finds each one it needs on
# the medium, through a search path relative to itself, unless the library is
# one of the system's; and ldd finds everything they load.
check_carried() {
    local work=$1 file dynamic search folder name out
    while IFS= read -r -d '' file; do
        dynamic=$(readelf -d "$file")
        search=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
        case "$search" in
            '$ORIGIN' | '$ORIGIN/'*) ;;
            *) die "${file#"$work/"} on the medium has the library search path \"$search\", not one relative to itself" ;;
        esac
        folder=$(dirname "$file")${search#'$ORIGIN'}
        while IFS= read -r name; do
            system_library "$name" || [ -f "$folder/$name" ] ||
                die "${file#"$work/"} on the medium needs $name, which its search path $search does not lead to"
        done < <(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
    done < <(find "$work/qvsetup" "$work/libqvogg.so" "$work/lib" -type f \( -name qvsetup -o -name '*.so*' \) -print0)
    for file in "$work/qvsetup" "$work/libqvogg.so" "$work"/lib/plugins/*/*.so; do
        out=$(env -u LD_LIBRARY_PATH ldd "$file" 2>&1) || die "ldd cannot read ${file#"$work/"} on the medium: $out"
        ! grep -q 'not found' <<<"$out" || die "${file#"$work/"} on the medium needs libraries it does not find:"$'\n'"$(grep 'not found' <<<"$out")"
    done
}

# The newest version of the C library that a file on the medium asks for.
needed_glibc() {
    find "$1" -type f \( -name qvsetup -o -name '*.so*' \) -print0 | xargs -0 objdump -T 2>/dev/null |
        grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1
}

claim_name "the game folder (information.folder)" "$folder"
if [ -n "$help" ] && [ "${help%%/*}" != "$folder" ]; then
    claim_name "the help file (information.help)" "${help%%/*}"
fi
for extra in "${extras[@]}"; do
    [ -e "$extra" ] || die "there is no $extra to add (--add)"
    claim_name "$extra (--add)" "$(basename "$extra")"
done

# What the medium carries, its size with the installer's own files, and what
# it needs of the player's system.
summarise_carried() {
    local medium=$1 libraries plugins fonts bytes glibc
    libraries=$(find "$medium/lib" -maxdepth 1 -type f -name '*.so*' | wc -l)
    plugins=$(find "$medium/lib/plugins" -type f -name '*.so' | wc -l)
    fonts=$(find "$medium/lib/fonts" -type f | wc -l)
    bytes=$(find "$medium/qvsetup" "$medium/libqvogg.so" "$medium/qt.conf" "$medium/lib" \
        "$medium/licenses" -type f -printf '%s\n' | awk '{ sum += $1 } END { print sum }')
    glibc=$(needed_glibc "$medium")
    echo "ship: lib/ carries $libraries libraries, $plugins Qt plugins, Qt's Japanese texts and $fonts fonts; licenses/ their licences"
    printf 'ship: the installer'"'"'s own files take %s MiB (%s bytes)\n' \
        "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')" "$bytes"
    echo "ship: a player's system needs the GNU C library $glibc or later and an X server (or XWayland)"
}

# --- the layout --------------------------------------------------------------------

if [ $strict -eq 1 ] && [ $warnings -gt 0 ]; then
    die "$warnings warning(s) above, and --strict makes each one an error: nothing was laid out"
fi

dest_parent=$(dirname "$dest")
mkdir -p "$dest_parent"
dest_parent=$(cd "$dest_parent" && pwd -P)
dest=$dest_parent/$(basename "$dest")
source_real=$(cd "$source" && pwd -P)
case "$dest/" in
    "$source_real"/*) die "DEST $dest lies inside the medium source $source_real" ;;
esac
case "$source_real/" in
    "$dest"/*) die "the medium source $source_real lies inside DEST $dest" ;;
esac
if [ -e "$dest" ] || [ -L "$dest" ]; then
    [ -d "$dest" ] && [ ! -L "$dest" ] || die "$dest exists and is not a folder"
    if [ -n "$(ls -A "$dest")" ] && [ $replace -eq 0 ]; then
        die "$dest exists and is not empty; pass --replace to replace it"
    fi
fi

work=$(mktemp -d "$dest_parent/.ship-XXXXXX")
old=""
cleanup() {
    local path
    for path in "$work" "$old"; do
        if [ -n "$path" ] && [ -e "$path" ]; then
            chmod -R u+w "$path" 2>/dev/null || true
            rm -rf "$path"
        fi
    done
}
trap cleanup EXIT

copy() { cp -R -L --preserve=mode,timestamps "$@"; }

copy "$qvsetup" "$library" "$ini" "$work/"
if [ $strip_programs -eq 1 ]; then
    strip --strip-unneeded "$work/qvsetup" "$work/libqvogg.so"
fi
if [ $system_libs -eq 0 ]; then
    carry_runtime "$work"
fi
for extra in "${extras[@]}"; do
    copy "$extra" "$work/"
done
mkdir -p "$work/$(dirname "$folder")"
copy "$source/$folder" "$work/$folder"
if [ -n "$help" ]; then
    mkdir -p "$work/$(dirname "$help")"
    copy "$source/$help" "$work/$help"
fi
chmod 755 "$work"

if [ -e "$dest" ]; then
    old=$(mktemp -d "$dest_parent/.ship-old-XXXXXX")
    rmdir "$old"
    mv "$dest" "$old"
fi
mv "$work" "$dest"
work=""

echo "ship: laid out $dest"
(
    cd "$dest"
    # What the installer carries is summed up below, not listed file by file.
    find . -mindepth 1 \( -path ./lib/\* -o -path ./licenses/\* \) -prune -o -printf '%P\0' |
        LC_ALL=C sort -z | while IFS= read -r -d '' path; do
        if [ -d "$path" ]; then
            printf '  %s %10s %s/\n' "$(stat -c %A "$path")" "" "$path"
        else
            printf '  %s %10s %s\n' "$(stat -c %A "$path")" "$(stat -c %s "$path")" "$path"
        fi
    done
)
[ $system_libs -eq 1 ] || summarise_carried "$dest"
# What an install of the medium takes, for the box: computed by the installer's
# own code from the laid-out medium, as the installer computes it before its
# first file (on a disk of 4 KiB blocks).
need=$("$checker" --need "$dest") || die "qvsetup-check --need $dest failed"
read -r _ need_total need_tree need_music need_record <<<"$need"
megabytes() { awk -v b="$1" 'BEGIN { printf "%.1f", int((b * 10 + 1048575) / 1048576) / 10 }'; }
echo "ship: an install needs $(megabytes "$need_total") MB ($need_total bytes): the game tree $(megabytes "$need_tree") MB, its music as WAV $(megabytes "$need_music") MB, the install record and kept installer $(megabytes "$need_record") MB"
title_value=$(ini_value information title)
if [ "$mode_value" = "new" ]; then
    echo "ship: a new install of $title_value ver.$version_value into C:\\Program Files\\$folder_value\\ (the player can pick another folder)"
else
    echo "ship: a patch of $title_value to ver.$version_value, over an installed version from $limit_value up"
fi
try=$top/scripts/try-medium.sh
[ "$PWD" = "$top" ] && try=scripts/try-medium.sh
echo "ship: try it in a throwaway prefix: $try $dest"
