#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test.
#
#   scripts/test.sh [build-folder]
#
# Installs the missing Debian packages first (scripts/install-deps.sh), builds
# into build-folder (default build/) with at most 8 jobs, then runs the tests
# with CTest, up to 8 at once, and prints its summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
    -h | --help)
        awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
        exit 0
        ;;
    -*)
        echo "test: unknown option $1 (usage: scripts/test.sh [build-folder])" >&2
        exit 2
        ;;
esac
[ $# -le 1 ] || { echo "usage: scripts/test.sh [build-folder]" >&2; exit 2; }
build=${1:-$top/build}
bash "$top/scripts/install-deps.sh"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
