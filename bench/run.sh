#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the project in Release into build-release/ and runs the benchmark.
# Usage: bench/run.sh [qvogg-bench options: --rounds N --seconds S --work FOLDER --cpus LIST]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-release
bash "$top/scripts/install-deps.sh" --bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target qvogg-bench qvogg bench-peak >/dev/null
exec "$build/bin/qvogg-bench" "$@"
