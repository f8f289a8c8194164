#!/usr/bin/env bash
# Shows that the resampler's accuracy tests have teeth: each fault below (a wrong pyramid level, a
# wrong weight, a missing part of the footprint, too few or too narrow reads) is put into a copy
# of the tree, and the tests that hold the resampler to its plain reference (the bound, band by
# band, and the footprint reads against their definition) must fail on it. The recorded digests
# fail on any change, so they are left out here. A fault whose line is no longer in the code
# fails the script too: after a change to the resampler, mend the line here.
#
#   tools/resampler-mutations.sh [FOLDER]   (default build-mutations/: the copy and its build)
set -euo pipefail
case ${1:-} in
    --help | -h)
        echo "usage: tools/resampler-mutations.sh [FOLDER]"
        echo "Builds the atlas tests once for each fault put into a copy of the tree (FOLDER/source,"
        echo "built in FOLDER/build; default build-mutations/), and fails unless the accuracy tests"
        echo "catch every one."
        exit 0
        ;;
    -*)
        echo "resampler-mutations: unknown argument \"$1\"; it takes a folder (--help for the usage)" >&2
        exit 2
        ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$root/build-mutations}
# The copy of the tree stays in one place, FOLDER/source, built in FOLDER/build, so that every run
# reuses the build of the last. Each run brings the copy to the tree's files, rewriting only those
# that differ (a fault left in by an interrupted run included), so that the build sees what changed.
source=$folder/source
build=$folder/build
scratch=$(mktemp -d "${TMPDIR:-/tmp}/polyorb_mutations.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree" "$source"
tar -C "$root" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$scratch/tree" -xf -
(cd "$scratch/tree" && find . -type f) | while IFS= read -r file; do
    if ! cmp -s "$scratch/tree/$file" "$source/$file"; then
        mkdir -p "$(dirname "$source/$file")"
        cp --preserve=mode "$scratch/tree/$file" "$source/$file"
    fi
done
(cd "$source" && find . -type f) | while IFS= read -r file; do
    [ -e "$scratch/tree/$file" ] || rm -f "$source/$file"
done
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPOLYORB_BENCH=OFF >/dev/null

tests='*StaysWithinItsBound*:*ReadsTheMeanOfEachLevel*'
missed=0
# mutate NAME FILE OLD NEW: OLD, a fixed string, becomes NEW in FILE for one build and run.
mutate() {
    local name=$1 file=$source/$2 old=$3 new=$4
    cp "$file" "$scratch/original"
    if ! grep -qF -- "$old" "$file"; then
        echo "$name: its line is no longer in $2" >&2
        missed=1
        return
    fi
    OLD=$old NEW=$new perl -0pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/' "$file"
    cmake --build "$build" -j"$(nproc)" --target atlas_tests >"$scratch/build.log" 2>&1 || {
        cat "$scratch/build.log" >&2
        exit 1
    }
    local failing
    failing=$("$build/tests/atlas/atlas_tests" --gtest_filter="$tests" --gtest_brief=1 2>&1 |
        grep -c '^\[  FAILED  \].*ms)$' || true)
    if [ "$failing" -eq 0 ]; then
        echo "$name: not caught" >&2
        missed=1
    else
        echo "$name: caught by $failing tests"
    fi
    cp "$scratch/original" "$file"
}

mutate "block level one coarser" atlas/sampling_plan.h \
    'inline constexpr double blockSpan = 4.0;' 'inline constexpr double blockSpan = 2.0;'
mutate "column level one coarser" atlas/sampling_plan.h \
    'pixelsAcross > widestFootprint * std::max(pixelsDown, 1.0)' \
    'pixelsAcross > 0.5 * widestFootprint * std::max(pixelsDown, 1.0)'
mutate "column means scaled wrong" atlas/longitude_pyramid.cpp \
    'return sum * (1.0f / static_cast<float>(size_t{1} << level));' \
    'return sum * (1.0f / static_cast<float>(size_t{2} << level));'
mutate "samples weighed 1/(n^2 + 1)" atlas/sampling_plan.cpp \
    '1.0f / static_cast<float>(n * n);' '1.0f / static_cast<float>(n * n + 1);'
mutate "box weights 3 % light" atlas/box_read.h \
    'static_cast<float>(1.0 / extent);' 'static_cast<float>(0.97 / extent);'
mutate "trapezoid weights 3 % light" atlas/box_read.h \
    'static_cast<float>(0.5 / (wide * narrow));' 'static_cast<float>(0.485 / (wide * narrow));'
mutate "footprint's narrow part left out" atlas/box_read.h \
    'inline constexpr double narrowShare = 1.0 / 16.0;' 'inline constexpr double narrowShare = 1.1;'
mutate "one bilinear read a sample" atlas/sampling_plan.h \
    'return {block, level, n, box};' 'return {block, level, n, {{0.0, 0.0}, {0.0, 0.0}}};'
mutate "half as many reads a side" atlas/sampling_plan.h \
    'std::ceil(span / widestFootprint)' 'std::ceil(span / (2.0 * widestFootprint))'

if [ "$missed" -ne 0 ]; then
    echo "resampler-mutations: a fault went uncaught or could not be put in" >&2
    exit 1
fi
echo "resampler-mutations: every fault caught"
