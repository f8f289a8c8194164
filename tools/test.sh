#!/usr/bin/env bash
# Builds everything and runs every test: the whole suite (the viewer tests on their own Xvfb),
# then the atlas tests on the resampler's portable code, then the faults the accuracy tests must
# catch in a copy of the resampler, then the unit tests and the end-to-end run again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the end-to-end tests once more through
# "make test" in a build made with the Unix Makefiles generator (the run script's nested build
# under a make) and without the npm registry, then the unit tests of a build without OpenGL.
set -euo pipefail
if [ $# -gt 0 ]; then
    case $1 in
        --help | -h)
            echo "usage: tools/test.sh"
            echo "Builds build/, build-portable/, build-mutations/, build-sanitize/, build-make/ and build-nogl/"
            echo "and runs every test; takes no options."
            exit 0
            ;;
        *)
            echo "tools/test.sh: unknown argument \"$1\"; it takes none (--help for the usage)" >&2
            exit 2
            ;;
    esac
fi
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/install-deps.sh" test

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DPOLYORB_TESTS=ON -DPOLYORB_BENCH=ON
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j"$jobs"

# The resampler's portable code alone (no SSE2, no AVX2), as other processors build it: the atlas
# tests, whose recorded digests hold it to the vector code's bytes.
cmake -S "$root" -B "$root/build-portable" -DCMAKE_BUILD_TYPE=Release -DPOLYORB_PORTABLE=ON \
    -DPOLYORB_BENCH=OFF
cmake --build "$root/build-portable" -j"$jobs" --target atlas_tests
"$root/build-portable/tests/atlas/atlas_tests" --gtest_brief=1

# The accuracy tests' teeth: faults put into a copy of the resampler, each of which they must catch.
# Twice into the same folder: a checkout runs the test command any number of times.
"$root/tools/resampler-mutations.sh" "$root/build-mutations"
"$root/tools/resampler-mutations.sh" "$root/build-mutations"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DPOLYORB_SANITIZE=ON \
    -DPOLYORB_BENCH=OFF
cmake --build "$root/build-sanitize" -j"$jobs"
ctest --test-dir "$root/build-sanitize" -L 'unit|e2e' --output-on-failure --no-tests=error -j"$jobs"

# This build goes without the npm registry (one that cannot be reached): no build step needs it,
# and the Node.js tests are skipped, saying why in one line. CI=true would make that a failure.
offline=(env -u CI npm_config_registry=http://127.0.0.1:9)
"${offline[@]}" cmake -S "$root" -B "$root/build-make" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DPOLYORB_BENCH=OFF
"${offline[@]}" cmake --build "$root/build-make" -j"$jobs"
"${offline[@]}" make -C "$root/build-make" test \
    ARGS="-L e2e --output-on-failure --no-tests=error -j$jobs"
rm -rf "$root/build-make/tests/export/validator" "$root/build-make/tests/export/browser"
offlineLog=$root/build-make/offline-node-tests.log
if ! "${offline[@]}" ctest --test-dir "$root/build-make" --no-tests=error -V \
    -R '^(NodeTestModules|ExportInBrowser|GlobePageInChromium|GlbAndGltf/GltfValidator.*)$' \
    >"$offlineLog" ||
    ! grep -q 'cannot be reached: the glTF validator and browser tests are skipped' "$offlineLog" ||
    grep -q ' Passed ' "$offlineLog"; then
    echo "test.sh: without the npm registry the Node.js tests did not skip as they should" \
        "(see $offlineLog)" >&2
    exit 1
fi

# Without OpenGL, and without GDAL too: the tile pyramid's tests there hold a build that refuses
# GeoTIFF and .vrt pictures and reads the rest as before.
cmake -S "$root" -B "$root/build-nogl" -DCMAKE_BUILD_TYPE=Release -DPOLYORB_WITH_GL=OFF \
    -DPOLYORB_WITH_GDAL=OFF -DPOLYORB_TESTS=ON -DPOLYORB_BENCH=OFF
cmake --build "$root/build-nogl" -j"$jobs"
ctest --test-dir "$root/build-nogl" -L unit --output-on-failure --no-tests=error -j"$jobs"

