#!/usr/bin/env bash
# Runs the shell commands of the README and of the pages in docs/ from the project folder, after
# tools/test.sh has built build/, so that none of them goes stale. The two set-up commands are
# left to CI itself and to the end-to-end test, and the viewer started through run.sh, which runs
# until it is closed, to the user (the option tests cover how run.sh hands its arguments on).
# The README runs first: the pages use the files its commands write.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    echo "usage: tools/check-readme.sh"
    echo "Runs the shell commands of README.md and docs/*.md from the project folder, after tools/test.sh."
    exit 0
fi
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" my_atlas.bmp earth.bmp' EXIT

counts=()
for page in README.md docs/*.md; do
    count=0
    while IFS= read -r line; do
        command=${line%%#*}
        command=${command%"${command##*[![:space:]]}"}
        case "$command" in
            "" | tools/run.sh | tools/run.sh\ * | tools/test.sh) continue ;;
        esac
        echo "+ $command"
        (cd "$root" && bash -euo pipefail -c "$command") >"$scratch/out" 2>&1 || {
            cat "$scratch/out"
            echo "$page command failed: $command" >&2
            exit 1
        }
        count=$((count + 1))
    done < <(awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$page")
    counts+=("$page $count")
done
summary=$(printf '%s, ' "${counts[@]}")
echo "commands ran: ${summary%, }"
