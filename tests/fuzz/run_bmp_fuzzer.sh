#!/usr/bin/env bash
# Builds the BMP decoder's libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on), seeds a temporary corpus from the BMP Suite and runs the fuzzer
# for a bounded time. Exits non-zero on any crash, leak, timeout or failed check, keeping the
# failing input and printing its path.
# Usage: tests/fuzz/run_bmp_fuzzer.sh [seconds, default 60]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
suite="$root/tests/data/bmpsuite"
"$root/tools/install-deps.sh" test

if [ ! -d "$suite/g" ]; then
    echo "BMP Suite not found at $suite" >&2
    exit 1
fi
compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
    echo "clang++ not found" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bmp_fuzz.XXXXXX")
mkdir "$work/corpus" "$work/artifacts"

# Every source of the image library but loadTexture, which needs OpenGL.
sources=()
for source in "$root"/image/*.cpp; do
    [ "$(basename "$source")" = load_texture.cpp ] || sources+=("$source")
done
"$compiler" -std=c++17 -g -O1 -Wall -Wextra -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    -I"$root/image/include" "${sources[@]}" "$root/tests/fuzz/bmp_fuzzer.cpp" -o "$work/bmp_fuzzer"

for group in g q b; do
    for file in "$suite/$group"/*.bmp; do
        cp "$file" "$work/corpus/${group}_$(basename "$file")"
    done
done

status=0
"$work/bmp_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" \
    >"$work/fuzzer.log" 2>&1 || status=$?
tail -n 25 "$work/fuzzer.log"
if [ "$status" -ne 0 ]; then
    echo "BMP fuzzer failed with status $status; log and inputs kept in $work" >&2
    ls -l "$work/artifacts" >&2
    exit "$status"
fi
rm -rf "$work"
echo "BMP fuzzer: no failure in ${seconds} s"
