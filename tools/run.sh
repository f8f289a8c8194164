#!/usr/bin/env bash
# Builds the three programs (the viewer, make_atlas, polyorb-export; not the tests) and starts the
# viewer beside its atlas picture. Arguments go to the viewer (its own and GLUT's), and one that
# is neither is refused before anything is built; a relative --atlas or --from path is taken from
# the folder run.sh is started in.
# POLYORB_BUILD_DIR chooses the build folder (default: build). The install and build progress
# goes to standard error, so that standard output carries only the viewer's own lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLYORB_BUILD_DIR:-$root/build}
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    echo "usage: tools/run.sh [viewer option...]"
    echo "Builds the viewer, make_atlas and polyorb-export in $build"
    echo "(POLYORB_BUILD_DIR chooses another folder) and starts the viewer with the options given;"
    echo "$build/viewer/polyorb --help lists them."
    exit 0
fi
source "$root/tools/viewer-args.sh"
# A mistyped option is said at once, not after the build.
if ! unknown=$(unknown_viewer_argument "$@"); then
    echo "run.sh: \"$unknown\" is not an option of the viewer (tools/run.sh --help)" >&2
    exit 2
fi
absolute_viewer_args "$@"
# Started from a make (make test, say), the nested build would take the outer make's job server
# and settings and print its "Entering/Leaving directory" lines; it is a build of its own.
unset MAKEFLAGS MFLAGS MAKELEVEL
"$root/tools/install-deps.sh" build >&2
echo "run.sh: configuring and building the viewer, make_atlas and polyorb-export in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
# The viewer last, so that its build line is the last before its own.
cmake --build "$build" -j"$(nproc)" --target make_atlas polyorb_export_tool polyorb >&2
cd "$build/viewer"
exec ./polyorb ${viewer_args[@]+"${viewer_args[@]}"}
