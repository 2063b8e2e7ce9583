#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero when any test fails.
#   test.sh             the normal run: the RelWithDebInfo build in ./build
#   test.sh --sanitize  the same tests built for debugging with AddressSanitizer and
#                       UndefinedBehaviorSanitizer in ./build-sanitize (its own folder, so the normal
#                       build is never rebuilt by it); any report of a sanitizer fails the run
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --tests
if [ "${1:-}" = "--sanitize" ]; then
  if [ ! -f build-sanitize/build.ninja ]; then
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVRA_BUILD_BENCH=OFF \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  fi
  cmake --build build-sanitize
  cd build-sanitize
  export ASAN_OPTIONS="detect_leaks=1:detect_odr_violation=2:strict_init_order=1:abort_on_error=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/../scripts/lsan.supp:print_suppressions=0"
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
  exit
fi
./scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
