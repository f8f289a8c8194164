#!/usr/bin/env bash
# Builds everything and runs every test: the whole suite (the viewer tests on their own Xvfb),
# then the unit tests and the end-to-end run again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/install-deps.sh" test

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DPOLYORB_TESTS=ON -DPOLYORB_BENCH=ON
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j"$jobs"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DPOLYORB_SANITIZE=ON \
    -DPOLYORB_BENCH=OFF
cmake --build "$root/build-sanitize" -j"$jobs"
ctest --test-dir "$root/build-sanitize" -L 'unit|e2e' --output-on-failure --no-tests=error -j"$jobs"
