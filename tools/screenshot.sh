#!/usr/bin/env bash
# Starts the viewer on a virtual screen of its own, presses the given keys in its window and
# writes the window's picture as a PNG. The viewer runs beside its atlas picture, as installed;
# options after "--" go to the viewer (a relative --atlas path from the current folder).
# Usage: tools/screenshot.sh BUILD_DIR OUT.png [xdotool key names...] [-- viewer options...]
# Example: tools/screenshot.sh build docs/viewer.png s space space space space space
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR OUT.png [key...] [-- viewer option...]" >&2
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

(cd "$build/viewer" && exec ./polyorb ${viewer_args[@]+"${viewer_args[@]}"}) >"$work/viewer.log" 2>&1 &
viewer_pid=$!
# The window title is the program path as started: ./polyorb. A viewer that has ended (a bad
# option, say) will show no window; its log says why.
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^\./polyorb$' | head -n1) || true
    [ -z "$window" ] && kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "the viewer window did not appear" >&2; cat "$work/viewer.log" >&2; exit 1; }
xdotool windowfocus --sync "$window"
"$build/tools/screenshot_grab" "$window" "$out" ${keys[@]+"${keys[@]}"}
echo "wrote $out"
