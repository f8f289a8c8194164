#!/usr/bin/env bash
# Builds the picture decoding's libFuzzer target (PNG through libpng, JPEG through libjpeg-turbo,
# BMP through the project's reader) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# on, seeds a temporary corpus with the hostile pictures and a few BMP Suite files, and runs the
# fuzzer for a bounded time. Exits non-zero on any crash, leak, timeout or failed check, keeping
# the failing input and printing its path.
# Usage: tests/fuzz/run_picture_fuzzer.sh [seconds, default 60]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/tools/install-deps.sh" test

compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
    echo "clang++ not found" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/picture_fuzz.XXXXXX")
mkdir "$work/corpus" "$work/artifacts"

sources=("$root"/picture/load_picture.cpp "$root"/picture/picture_limits.cpp
         "$root"/picture/png_decode.cpp "$root"/picture/jpeg_decode.cpp
         "$root"/picture/bmp_decode.cpp)
for source in "$root"/image/*.cpp; do
    [ "$(basename "$source")" = load_texture.cpp ] || sources+=("$source")
done
"$compiler" -std=c++17 -g -O1 -Wall -Wextra -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    -I"$root/picture" -I"$root/image/include" "${sources[@]}" \
    "$root/tests/fuzz/picture_fuzzer.cpp" -lpng -ljpeg -o "$work/picture_fuzzer"

cp "$root"/tests/data/hostile-pictures/*.png "$root"/tests/data/hostile-pictures/*.jpg \
    "$root"/tests/data/hostile-pictures/*.bmp "$work/corpus/"
for name in pal1 pal4 pal4rle pal8 rgb16-565 rgb24 rgb32bf; do
    file="$root/tests/data/bmpsuite/g/$name.bmp"
    [ -f "$file" ] && cp "$file" "$work/corpus/"
done

status=0
TMPDIR="$work" "$work/picture_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" \
    >"$work/fuzzer.log" 2>&1 || status=$?
tail -n 25 "$work/fuzzer.log"
if [ "$status" -ne 0 ]; then
    echo "Picture fuzzer failed with status $status; log and inputs kept in $work" >&2
    ls -l "$work/artifacts" >&2
    exit "$status"
fi
rm -rf "$work"
echo "Picture fuzzer: no failure in ${seconds} s"
