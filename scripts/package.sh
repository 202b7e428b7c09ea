#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of qvsetup and qvogg from this tree.
#
#   scripts/package.sh [build-folder]
#
# Installs the missing Debian packages first (scripts/install-deps.sh), then
# builds the installer, qvogg-convert, libqvogg.so.1 and the manual pages into
# build-folder (default build-package/) with Debian's hardening flags, makes
# build-folder/qvsetup_<version>_amd64.deb with CPack, its library
# dependencies computed by dpkg-shlibdeps, checks it with lintian (which must
# report no error) and prints its path. Install it with
#   sudo apt-get install ./build-package/qvsetup_<version>_amd64.deb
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
bash "$top/scripts/install-deps.sh"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# The flags Debian builds its own packages with (stack protector, fortified
# functions, read-only relocations, immediate binding).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# Only what the package holds is built; the install then does not build the
# tests first.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$jobs" --target qvsetup qvogg qvogg-convert manual-pages
rm -f "$build"/qvsetup_*.deb
(cd "$build" && cpack -G DEB -B "$build" >/dev/null)
deb=$(ls "$build"/qvsetup_*.deb)
rm -rf "$build/_CPack_Packages"

# lintian as a normal user if there is one: as root it says it should not be.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || printf '%s\n' "$report"
if grep -q '^E:' <<<"$report"; then
    echo "package: lintian reports errors in $deb" >&2
    exit 1
fi
echo "package: $deb"
