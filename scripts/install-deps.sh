#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package that building, running and testing qvsetup and
# qvogg need, skipping the ones already present. Runs as root, or through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  libvorbis-dev libogg-dev zlib1g-dev
  qt6-base-dev qt6-translations-l10n
  qt6-tools-dev qt6-l10n-tools
  fonts-ipafont-gothic
  xdg-utils xvfb xauth
  liblnk-utils desktop-file-utils
  icoutils libglib2.0-bin hicolor-icon-theme
  wine gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  python3-gi gir1.2-gtk-3.0
  sox
  clang libclang-rt-dev
  scdoc dpkg-dev file lintian
  patchelf
)

# The benchmarks also run the tools a user would script instead of the
# installer; they are needed only for `install-deps.sh --bench`. The proofs on
# clean systems (try-package.sh, try-anywhere.sh) make them with debootstrap:
# `install-deps.sh --chroot`.
for option in "$@"; do
  case "$option" in
    --bench) packages+=(vorbis-tools ffmpeg hyperfine valgrind linux-perf) ;;
    --chroot) packages+=(debootstrap) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
