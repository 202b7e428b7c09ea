#!/usr/bin/env bash
# Builds everything, makes a demo tune and converts it the way the installer
# will: a full-quality WAV and the reduced copy. Usage: scripts/run-demo.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target qvogg-synth-tool qvogg-convert >/dev/null

demo=$build/demo-music
mkdir -p "$demo"
"$build/bin/qvogg-synth" "$demo/Ogg-01.ogg" --seconds 20 --tune 2
"$build/bin/qvogg-convert" "$demo/Ogg-01.ogg" "$demo/Wav-01.wav"
"$build/bin/qvogg-convert" --reduced "$demo/Ogg-01.ogg" "$demo/Midi-01.wav"
echo "demo files in $demo:"
ls -l "$demo"
