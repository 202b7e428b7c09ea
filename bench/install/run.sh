#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the project in Release into build-release/ and runs install-bench:
# the installer's music pass, tree copy and start-up against the decode
# limit, the peer tools (oggdec, sox, ffmpeg) and cp -a, measured side by side.
# Without a display the real program's start-up is watched on a virtual X
# server (Xvfb).
#
#   bench/install/run.sh [--rounds N] [--startup-rounds N] [--work FOLDER]
#                        [--only music|copy|startup] [--cpus LIST]
#
# The media (about 1 GiB, made once) stay in the work folder, by default
# $TMPDIR/qvsetup-bench or /tmp/qvsetup-bench.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build-release
bash "$top/scripts/install-deps.sh" --bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target install-bench qvsetup qvogg qvsetup-profile qvsetup-check bench-peak >/dev/null
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$build/bin/install-bench" "$@"
fi
exec "$build/bin/install-bench" "$@"
