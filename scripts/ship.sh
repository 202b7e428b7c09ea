#!/usr/bin/env bash
# Lays out a distribution medium: exactly the files a distributor ships.
#
#   scripts/ship.sh [--bin DIR] [--replace] [--strip] DEST [MEDIUM-SOURCE]
#
# DEST receives qvsetup and libqvogg.so from the build (DIR, default
# build/bin) beside the setup description qvsetup.ini, the game folder it names
# (information.folder) and the help file it names (information.help), all taken
# from MEDIUM-SOURCE (default: the demo's medium source, build/demo/medium).
# Nothing else is copied. Permission bits and modification times are kept, so
# a read-only file of the game arrives read-only; empty folders are kept;
# symbolic links are replaced by what they point to, so the medium stands on
# its own.
#
# --strip removes the debugging information from the copies of qvsetup and
# libqvogg.so (a build with debugging information is several times larger).
#
# The setup description must be in code page 932. DEST is built beside itself
# under a temporary name and renamed into place when complete; an existing,
# non-empty DEST is replaced only with --replace.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/bin
replace=0
strip_programs=0

die() {
    echo "ship: $*" >&2
    exit 1
}
warn() { echo "ship: warning: $*" >&2; }

usage() {
    echo "usage: scripts/ship.sh [--bin DIR] [--replace] [--strip] DEST [MEDIUM-SOURCE]" >&2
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
        -h | --help) usage ;;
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

# The value of section.key, read the way the installer reads profile files:
# names compare case-insensitively, spaces around names and values are
# dropped, a value wholly inside matching quotes loses them, lines starting
# with ";" are comments, the first matching section and key win.
ini_value() {
    iconv -f CP932 -t UTF-8 "$ini" | tr -d '\r' | awk -v want_section="$1" -v want_key="$2" '
        function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
        BEGIN { want_section = tolower(want_section); want_key = tolower(want_key); state = 0 }
        /^[ \t]*;/ { next }
        /^[ \t]*\[/ {
            name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name)
            name = tolower(trim(name))
            if (state == 1) { state = 2 } else if (state == 0 && name == want_section) { state = 1 }
            next
        }
        state == 1 && index($0, "=") > 0 {
            key = tolower(trim(substr($0, 1, index($0, "=") - 1)))
            if (key != want_key) next
            value = trim(substr($0, index($0, "=") + 1))
            if (length(value) >= 2) {
                q = substr(value, 1, 1)
                if ((q == "\"" || q == "'\''") && substr(value, length(value), 1) == q)
                    value = substr(value, 2, length(value) - 2)
            }
            print value
            exit
        }'
}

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
folder=$(host_relative information.folder "$folder_value")
folder=$(resolve_case "$source" "$folder")
[ -n "$folder" ] && [ -d "$source/$folder" ] || die "the game folder \"$folder_value\" (information.folder) is not in $source"

help=""
if [ -n "$help_value" ]; then
    help=$(host_relative information.help "$help_value")
    help=$(resolve_case "$source" "$help")
    [ -n "$help" ] && [ -f "$source/$help" ] || die "the help file \"$help_value\" (information.help) is not in $source"
    case "$help/" in
        "$folder"/*) help="" ;; # inside the game folder: shipped with it
    esac
else
    warn "$ini names no help file (information.help); the Help button will have nothing to open"
fi

if [ "$mode_value" = "new" ]; then
    if [ -z "$exe_value" ]; then
        warn "$ini names no game program (information.exe)"
    elif [ -z "$(resolve_case "$source/$folder" "$(host_relative information.exe "$exe_value")")" ]; then
        warn "the game program $exe_value (information.exe) is not in the game folder $folder"
    fi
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
check_links "$qvsetup"
check_links "$library"
if readelf -d "$qvsetup" | grep -q 'NEEDED.*libqvogg'; then
    die "$qvsetup is linked against libqvogg.so; it must load it at run time from its own folder"
fi

# --- the layout --------------------------------------------------------------------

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
    find . -mindepth 1 -printf '%P\0' | LC_ALL=C sort -z | while IFS= read -r -d '' path; do
        if [ -d "$path" ]; then
            printf '  %s %10s %s/\n' "$(stat -c %A "$path")" "" "$path"
        else
            printf '  %s %10s %s\n' "$(stat -c %A "$path")" "$(stat -c %s "$path")" "$path"
        fi
    done
)
