#!/usr/bin/env bash
# Starts the viewer on a virtual screen of its own, presses the given keys in its window and
# writes the window's picture as a PNG. The viewer runs in its build folder, beside its atlas
# picture; options after "--" go to the viewer (a relative --atlas or --from path from the
# current folder). With --viewer PROGRAM that program runs instead, in the current folder, as a
# user starts an installed viewer; BUILD_DIR still gives the screenshot tool.
# Usage: tools/screenshot.sh [--viewer PROGRAM] BUILD_DIR OUT.png [xdotool key names...]
#            [-- viewer options...]
# Example: tools/screenshot.sh build docs/viewer.png s space space space space space
set -euo pipefail
usage="usage: $0 [--viewer PROGRAM] BUILD_DIR OUT.png [key...] [-- viewer option...]"
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    echo "$usage"
    echo "Writes the viewer's window, after the given keys, to OUT.png."
    exit 0
fi
viewer=
if [ "${1:-}" = --viewer ] && [ $# -ge 2 ]; then
    viewer=$2
    shift 2
fi
if [ $# -lt 2 ]; then
    echo "$usage" >&2
    exit 2
fi
source "$(dirname "$0")/viewer-args.sh"
build=$(cd "$1" && pwd)
out=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
keys=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    keys+=("$1")
    shift
done
[ $# -gt 0 ] && shift
absolute_viewer_args "$@"

work=$(mktemp -d)
xvfb_pid=
viewer_pid=
cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

if [ -n "$viewer" ]; then
    "$viewer" ${viewer_args[@]+"${viewer_args[@]}"} >"$work/viewer.log" 2>&1 &
    title=$viewer
else
    (cd "$build/viewer" && exec ./polyorb ${viewer_args[@]+"${viewer_args[@]}"}) >"$work/viewer.log" 2>&1 &
    title=./polyorb
fi
viewer_pid=$!
# The window title is the program path as started. A viewer that has ended (a bad option, say)
# will show no window; its log says why.
pattern="^$(printf '%s' "$title" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$"
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "$pattern" | head -n1) || true
    [ -z "$window" ] && kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "the viewer window did not appear" >&2; cat "$work/viewer.log" >&2; exit 1; }
xdotool windowfocus --sync "$window"
"$build/tests/support/screenshot_grab" "$window" "$out" ${keys[@]+"${keys[@]}"}
echo "wrote $out"
