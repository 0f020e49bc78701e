#!/usr/bin/env bash
# Configures a test flavour, builds it with warnings as errors and runs every test.
#   scripts/test.sh [PRESET]
# PRESET is one of CMakePresets.json's: test (default: GCC, Debug, AddressSanitizer and
# UndefinedBehaviorSanitizer), clang-test (the same under clang), clang-libcxx-release (clang
# with libc++, Release, no sanitizers), tsan (clang, RelWithDebInfo, ThreadSanitizer with the
# suppressions of tests/tsan.supp; the java launcher test is skipped). JOBS sets the parallel
# jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-test}
jobs=${JOBS:-$(nproc)}
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
