#!/usr/bin/env bash
# Sets up, builds and starts KOVRA on its embedded defaults. Without a display, it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh --program
# The demo project: an embedded database, a version store and the project entry (skipped when done).
./build/src/tools/kovra-demo/kovra-demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" ./build/src/app/main/kovra
fi
exec ./build/src/app/main/kovra
