#!/usr/bin/env bash
# The configure step must fail when two KOVRA libraries link each other through a third, and pass
# when the same three libraries form a line. Argument: the folder of KovraTargets.cmake.
set -uo pipefail
cmake_dir="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# configure <name> <deps of a> <deps of b> <deps of c>: a small tree of three libraries.
configure() {
  local tree="$work/$1"
  mkdir -p "$tree/src/core/a" "$tree/src/core/b" "$tree/src/core/c"
  cat >"$tree/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(cycle LANGUAGES CXX)
include("$cmake_dir/KovraTargets.cmake")
add_subdirectory(src/core/a)
add_subdirectory(src/core/b)
add_subdirectory(src/core/c)
kovra_check_layering()
CMAKE
  local lib deps
  for lib in a b c; do
    case $lib in a) deps=$2 ;; b) deps=$3 ;; c) deps=$4 ;; esac
    echo "void $lib() {}" >"$tree/src/core/$lib/$lib.cpp"
    echo "kovra_library(kovra_core_$lib DEPS $deps)" >"$tree/src/core/$lib/CMakeLists.txt"
  done
  cmake -S "$tree" -B "$tree/build" -G Ninja 2>&1
}

if ! out=$(configure line "" kovra_core_a kovra_core_b); then
  echo "$out"
  echo "a line of libraries was rejected"
  exit 1
fi
if out=$(configure cycle kovra_core_c kovra_core_a kovra_core_b); then
  echo "$out"
  echo "expected the configure step to fail on the cycle a -> c -> b -> a"
  exit 1
fi
echo "$out"
grep -q 'link each other' <<<"$out" || { echo "the configure step failed for another reason"; exit 1; }
echo "the library cycle is rejected"
