#!/usr/bin/env bash
# Configures the test flavour (Debug, AddressSanitizer, UndefinedBehaviorSanitizer), builds it
# with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j "$(nproc)"
