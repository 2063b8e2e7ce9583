#!/usr/bin/env bash
# Configures and builds KOVRA into ./build (Release with debug info).
#   build.sh            every target: the program, the tools, the tests and the benchmarks
#   build.sh --program  only what run.sh starts: the program, kovra-demo and the admin tools
#   build.sh --print-program-targets  lists those targets
set -euo pipefail
cd "$(dirname "$0")/.."
program_targets=(kovra kovra-demo kovra-store kovra-localdb)
if [ "${1:-}" = "--print-program-targets" ]; then
  printf '%s\n' "${program_targets[@]}"
  exit 0
fi
# Ninja configures again by itself when a CMakeLists.txt changed; configure here only the first time,
# so that a build with nothing to do costs next to nothing.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ "${1:-}" = "--program" ]; then
  cmake --build build --target "${program_targets[@]}"
else
  cmake --build build
fi
