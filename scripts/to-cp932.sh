#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Converts a setup description written in UTF-8 into code page 932, the
# encoding the installer reads, with Windows line ends (CR LF).
#
#   scripts/to-cp932.sh qvsetup.utf8.ini qvsetup.ini
#
# A byte-order mark at the start is dropped. A character that code page 932
# cannot hold (an accented letter, an emoji) is reported with its line, and
# nothing is written. The result appears under its name only complete, so an
# older qvsetup.ini stays as it was when the conversion fails.
set -euo pipefail

die() {
    echo "to-cp932: $*" >&2
    exit 1
}
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
    awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 0
fi
if [ $# -ne 2 ]; then
    echo "usage: scripts/to-cp932.sh IN.utf8.ini OUT.ini" >&2
    exit 2
fi
in=$1 out=$2

[ -f "$in" ] || die "no file $in"
[ -d "$(dirname "$out")" ] || die "no folder $(dirname "$out") for $out"
if [ -e "$out" ] && [ "$in" -ef "$out" ]; then
    die "$in and $out are the same file; write the result under another name"
fi
if ! iconv -f UTF-8 -t UTF-8 "$in" >/dev/null 2>&1; then
    if iconv -f CP932 -t UTF-8 "$in" >/dev/null 2>&1; then
        die "$in is not UTF-8; it reads as code page 932 already, so use it as it is"
    fi
    die "$in is not UTF-8 text"
fi

# The text without a byte-order mark and with LF line ends.
text() { LC_ALL=C sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' -e '$a\' "$in"; }

if ! text | iconv -f UTF-8 -t CP932 >/dev/null 2>&1; then
    echo "to-cp932: $in holds characters that code page 932 cannot hold:" >&2
    number=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        if ! printf '%s' "$line" | iconv -f UTF-8 -t CP932 >/dev/null 2>&1; then
            echo "  line $number: $line" >&2
        fi
    done < <(text)
    die "nothing written; replace those characters and convert again"
fi

work=$(mktemp "$(dirname "$out")/.to-cp932-XXXXXX")
trap 'rm -f "$work"' EXIT
text | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$work"
chmod 644 "$work"
mv "$work" "$out"
trap - EXIT
echo "to-cp932: wrote $out in code page 932"
