#!/usr/bin/env bash
# The run command builds only what it starts: no file of a test or benchmark target may be among the
# inputs of the program targets. Argument: the build folder.
set -euo pipefail
build="$1"
root="$(dirname "$0")/../.."
mapfile -t targets < <("$root/scripts/build.sh" --print-program-targets)
[ "${#targets[@]}" -gt 0 ] || { echo "no program targets listed"; exit 1; }
inputs=$(ninja -C "$build" -t inputs "${targets[@]}")
[ -n "$inputs" ] || { echo "ninja listed no inputs for: ${targets[*]}"; exit 1; }
if offending=$(grep -E '(^|/)(tests|bench)/' <<<"$inputs"); then
  echo "the run command's build would build test or benchmark files:"
  echo "$offending" | head -20
  exit 1
fi
echo "program targets (${targets[*]}) build no test or benchmark file"
