#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it runs apt-get; otherwise it
# prints the line to run and fails.
# Usage: tools/install-deps.sh [build|test]   (default build)
set -euo pipefail
case ${1:-build} in
    build | test) ;;
    --help | -h)
        echo "usage: tools/install-deps.sh [build|test]"
        echo "Installs the Debian packages for building (build, the default) or also for testing (test)."
        exit 0
        ;;
    *)
        echo "install-deps: unknown argument \"$1\"; it takes build or test" >&2
        echo "usage: tools/install-deps.sh [build|test]" >&2
        exit 2
        ;;
esac

packages=(cmake make g++ pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
          libx11-dev libgtest-dev libbenchmark-dev libstb-dev libpng-dev libjpeg62-turbo-dev
          nlohmann-json3-dev libsleef-dev libsqlite3-dev libgdal-dev)
if [ "${1:-build}" = test ]; then
    packages+=(xvfb xdotool openbox wmctrl x11-utils clang libclang-rt-14-dev clang-format
              python3 python3-pil xplanet-images assimp-utils strace
              imagemagick gdal-bin sqlite3 chromium firefox-esr f3d)
    # Blender (130 MB to fetch, 500 MB installed with what it pulls in) only for its export test,
    # which is skipped without it: CI installs it, a developer may.
    if [ "${CI:-}" = true ]; then
        packages+=(blender)
    fi
    # The glTF validator and the browser test (three.js in headless Chromium) run under Node.js; a
    # Node.js that brings its own npm needs no other.
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "install-deps: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
