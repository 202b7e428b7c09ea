#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages of qvsetup and qvogg from this tree.
#
#   scripts/package.sh [build-folder]
#
# Installs the missing Debian packages first (scripts/install-deps.sh), then
# builds the installer, qvogg-convert, libqvogg.so.1 and the manual pages into
# build-folder (default build-package/) with Debian's hardening flags and
# makes, with CPack, the four packages in build-folder:
#   libqvogg1_<version>_amd64.deb      the library libqvogg.so.1
#   libqvogg-dev_<version>_amd64.deb   header, libqvogg.so, pkg-config, CMake
#   qvogg-tools_<version>_amd64.deb    qvogg-convert
#   qvsetup_<version>_amd64.deb        the installer
# their library dependencies computed by dpkg-shlibdeps. It then builds them
# a second time, in build-folder/again, and checks that both builds gave the
# same bytes (reproducible builds), and checks them with lintian (--pedantic),
# which must report no error and no warning but the overridden ones. It
# prints their paths. Install them with
#   sudo apt-get install ./build-package/qvsetup_<version>_amd64.deb ...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
    -h | --help)
        awk 'NR > 1 && /^# SPDX-/ { next } NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
        exit 0
        ;;
    -*)
        echo "package: unknown option $1 (usage: scripts/package.sh [build-folder])" >&2
        exit 2
        ;;
esac
[ $# -le 1 ] || { echo "usage: scripts/package.sh [build-folder]" >&2; exit 2; }
build=${1:-$top/build-package}
mkdir -p "$build"
build=$(cd "$build" && pwd)
bash "$top/scripts/install-deps.sh"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# The flags Debian builds its own packages with (stack protector, fortified
# functions, read-only relocations, immediate binding), asked for in the
# source tree so that they do not depend on where this script is started.
cd "$top"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# The release date dates every file of the packages (DebianFiles.cmake).
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(sed -n 's/^set(QV_RELEASE_EPOCH \([0-9]*\))$/\1/p' "$top/CMakeLists.txt")

# Builds the packages into the folder $1. Only what the packages hold is
# built; the install then does not build the tests first.
make_packages() {
    cmake -S "$top" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DQV_WINDOWS_DEMO=OFF >/dev/null
    cmake --build "$1" -j"$jobs" --target qvsetup qvogg qvogg-convert manual-pages >/dev/null
    rm -f "$1"/*.deb
    (cd "$1" && cpack -G DEB -B "$1" >/dev/null)
    rm -rf "$1/_CPack_Packages"
}
make_packages "$build"
make_packages "$build/again"

debs=$(cd "$build" && ls ./*.deb | sed 's|^\./||')
for deb in $debs; do
    if ! cmp -s "$build/$deb" "$build/again/$deb"; then
        echo "package: two builds gave different $deb:" >&2
        diff <(dpkg-deb -c "$build/$deb") <(dpkg-deb -c "$build/again/$deb") >&2 || true
        diff <(cd "$build" && dpkg-deb -x "$deb" x1 && find x1 -type f -exec md5sum {} + | sed 's| x1/| |' | sort -k2; rm -rf x1) \
             <(cd "$build/again" && dpkg-deb -x "$deb" x2 && find x2 -type f -exec md5sum {} + | sed 's| x2/| |' | sort -k2; rm -rf x2) >&2 || true
        exit 1
    fi
done

# lintian as a normal user if there is one: as root it says it should not be.
# shellcheck disable=SC2086
report=$(cd "$build" && lintian --pedantic --tag-display-limit 0 $debs 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || printf '%s\n' "$report"
if grep -q '^[EW]:' <<<"$report"; then
    echo "package: lintian reports errors or warnings" >&2
    exit 1
fi
for deb in $debs; do
    echo "package: $build/$deb"
done
