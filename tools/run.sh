#!/usr/bin/env bash
# Builds the viewer and starts it beside its atlas picture. Arguments go to the viewer (GLUT's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)" --target polyorb
cd "$root/build/viewer"
exec ./polyorb "$@"
