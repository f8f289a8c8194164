#!/usr/bin/env bash
# The mesh library as its users take it: installs a built Polyorb into a temporary prefix, builds
# the consumer project in this folder against it with find_package (once where OpenGL cannot be
# found, once with the draw call) and with pkg-config, then builds the same consumer with
# Polyorb's source tree added by add_subdirectory (with the programs and OpenGL; without OpenGL,
# with shared libraries and installed too; and as a library user takes it by default, where no
# third-party library can be found at all), runs its programs and checks what they print. Each
# install with the programs also carries the tools make_atlas and polyorb-export, which must run
# from it, and the viewer with its atlas, which must show the textured sphere from any folder (on
# a virtual screen, through tools/screenshot.sh).
# Usage: tests/consumer/run.sh [BUILD_DIR, default build]   (a built, top-level Polyorb build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/polyorb_consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "consumer: $*" >&2
    exit 1
}

# Configures and builds the consumer into $work/NAME; the remaining arguments go to cmake.
build_consumer() {
    local name=$1
    shift
    cmake -S "$here" -B "$work/$name" "$@" >"$work/$name.log" 2>&1 &&
        cmake --build "$work/$name" -j"$jobs" >>"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; fail "$name: the consumer did not build"; }
}

# Runs a program and compares its whole output with the expected text.
expect_output() {
    local program=$1 expected=$2 actual
    actual=$("$program") || fail "$program failed"
    [ "$actual" = "$expected" ] ||
        fail "$program printed:"$'\n'"$actual"$'\n'"instead of:"$'\n'"$expected"
}

# Whether the tools named after the prefix run from its bin folder.
check_tools() {
    local prefix=$1 tool
    shift
    for tool in "$@"; do
        [ "$("$prefix/bin/$tool" --version)" = "$tool $version" ] ||
            fail "the tool $tool under $prefix does not run as version $version"
    done
}

# Whether the program's dynamic section names an OpenGL library.
links_opengl() {
    readelf -d "$1" | grep -q 'NEEDED.*lib\(GL\|OpenGL\)\.so'
}

# Builds mesh_app and bmp_app with the flags pkg-config gives for polyorb from the prefix, and
# runs them.
check_pkg_config() {
    local prefix=$1 name=$2 flags libdir app
    export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=
    [ "$(pkg-config --modversion polyorb)" = "$version" ] ||
        fail "pkg-config does not find polyorb $version under $prefix"
    flags=$(pkg-config --cflags --libs polyorb)
    libdir=$(pkg-config --variable=libdir polyorb)
    unset PKG_CONFIG_LIBDIR PKG_CONFIG_PATH
    mkdir "$work/$name"
    for app in mesh_app bmp_app; do
        # shellcheck disable=SC2086 # the flags are words
        c++ -std=c++17 "$here/$app.cpp" -o "$work/$name/$app" $flags -Wl,-rpath,"$libdir" ||
            fail "$app does not build with pkg-config's flags under $prefix: $flags"
    done
    expect_output "$work/$name/mesh_app" "$mesh_output"
    expect_output "$work/$name/bmp_app" "$bmp_output"
}

version=$(sed -n 's/^project(Polyorb VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $root/CMakeLists.txt"
# Level 3 has 9 triangles on each of the 20 faces and 4 wire indices per triangle; flat gives
# each triangle its own 3 vertices, smooth shares them down to 128.
mesh_output="Polyorb $version
flat level 3: 180 triangles, 540 vertices, 720 wire indices
smooth level 3: 180 triangles, 128 vertices, 720 wire indices"
bmp_output="bmp: 3 x 2, 24 bits, pixels read back"

echo "consumer: installing $build into $work/prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "install failed"; }
for file in include/polyorb/polyorb.h include/polyorb/bmp_image.h include/polyorb/version.h \
    lib/cmake/Polyorb/PolyorbConfig.cmake lib/cmake/Polyorb/PolyorbConfigVersion.cmake; do
    [ -f "$work/prefix/$file" ] || fail "the install has no $file"
done
check_tools "$work/prefix" make_atlas polyorb-export

# The installed viewer from a folder of its own, in a copy of the prefix moved elsewhere: it finds
# the atlas in share/polyorb beside its bin and shows the very frame the built viewer shows
# beside its atlas, not the grey sphere it shows without one.
echo "consumer: the installed viewer, moved, started from another folder"
[ -s "$work/prefix/share/polyorb/icosahedron_template3b.bmp" ] || fail "the install has no atlas"
cp -a "$work/prefix" "$work/moved"
mkdir "$work/elsewhere"
"$root/tools/screenshot.sh" "$build" "$work/built.png" >/dev/null
(cd "$work/elsewhere" &&
    "$root/tools/screenshot.sh" --viewer "$work/moved/bin/polyorb" "$build" "$work/installed.png" &&
    "$root/tools/screenshot.sh" --viewer "$work/moved/bin/polyorb" "$build" "$work/grey.png" \
        -- --atlas "$work/elsewhere/none.bmp") >/dev/null
cmp -s "$work/installed.png" "$work/built.png" ||
    fail "the installed viewer does not show the textured sphere from another folder"
! cmp -s "$work/installed.png" "$work/grey.png" || fail "the textured and the grey sphere look alike"

# The GDAL reader module, where the build has it: the moved install's make_atlas finds it beside
# its bin and makes from a GeoTIFF the very tiles it makes from the PNG the GeoTIFF holds; with
# the module gone, the GeoTIFF is one line naming it and the PNG is read as before.
if [ -n "$(find "$build" -name polyorb_gdal.so -print -quit)" ]; then
    echo "consumer: the moved install's make_atlas reads a GeoTIFF through its module"
    module=$(find "$work/moved" -name polyorb_gdal.so -print -quit)
    [ -n "$module" ] || fail "the install has no polyorb_gdal.so"
    mkdir "$work/geotiff"
    (cd "$work/geotiff" &&
        "$work/moved/bin/make_atlas" --size 64x32 small.png >/dev/null &&
        gdal_translate -q -of GTiff small.png small.tif &&
        "$work/moved/bin/make_atlas" --png --from small.tif tif.orbtiles &&
        "$work/moved/bin/make_atlas" --png --from small.png png.orbtiles) ||
        fail "the moved install's make_atlas did not make both pyramids"
    tiles_of() {
        sqlite3 "$1" "SELECT zoom_level, tile_column, tile_row, hex(tile_data) FROM tiles
            ORDER BY zoom_level, tile_column, tile_row"
    }
    [ "$(tiles_of "$work/geotiff/tif.orbtiles")" = "$(tiles_of "$work/geotiff/png.orbtiles")" ] ||
        fail "the GeoTIFF's pyramid differs from the PNG's"
    rm "$module"
    refusal=$("$work/moved/bin/make_atlas" --from "$work/geotiff/small.tif" \
        "$work/geotiff/none.orbtiles" 2>&1) && fail "a GeoTIFF was read without the module"
    case $refusal in
        "make_atlas: cannot read $work/geotiff/small.tif: a GeoTIFF or GDAL mosaic, whose reader cannot be loaded: "*) ;;
        *) fail "without the module the GeoTIFF is refused so: $refusal" ;;
    esac
    [ "$(printf '%s\n' "$refusal" | wc -l)" = 1 ] || fail "the refusal is not one line: $refusal"
    "$work/moved/bin/make_atlas" --png --from "$work/geotiff/small.png" "$work/geotiff/again.orbtiles" ||
        fail "without the module the PNG is not read"
fi

echo "consumer: find_package, OpenGL not to be found"
build_consumer installed -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON
expect_output "$work/installed/mesh_app" "$mesh_output"
expect_output "$work/installed/bmp_app" "$bmp_output"
! links_opengl "$work/installed/mesh_app" || fail "mesh_app links OpenGL"

echo "consumer: find_package with the component mesh_gl"
build_consumer installed_gl -DCMAKE_PREFIX_PATH="$work/prefix" -DCONSUMER_WITH_GL=ON
expect_output "$work/installed_gl/mesh_app" "$mesh_output"
expect_output "$work/installed_gl/draw_app" "draw linked: 80 triangles"
links_opengl "$work/installed_gl/draw_app" || fail "draw_app does not link OpenGL"

echo "consumer: find_package with mesh_gl optional, OpenGL not to be found"
build_consumer optional_gl -DCMAKE_PREFIX_PATH="$work/prefix" -DCONSUMER_MAYBE_GL=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON
expect_output "$work/optional_gl/mesh_app" "$mesh_output"
[ ! -e "$work/optional_gl/draw_app" ] || fail "draw_app was built without OpenGL"

echo "consumer: pkg-config"
check_pkg_config "$work/prefix" pkg_config

# 0.x versions are compatible only within their minor version.
for wanted in 0.1 0.3 1.0; do
    if cmake -S "$here" -B "$work/version_$wanted" -DCMAKE_PREFIX_PATH="$work/prefix" \
        -DPOLYORB_VERSION_WANTED="$wanted" >"$work/version_$wanted.log" 2>&1; then
        fail "find_package(Polyorb $wanted) accepted version $version"
    fi
done

echo "consumer: add_subdirectory, the viewer in a folder of the consumer's choosing"
build_consumer subdirectory -DPOLYORB_SOURCE_DIR="$root" -DPOLYORB_PROGRAMS=ON \
    -DPOLYORB_WITH_GL=ON -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$work/subdirectory/bin"
expect_output "$work/subdirectory/bin/mesh_app" "$mesh_output"
expect_output "$work/subdirectory/bin/bmp_app" "$bmp_output"
[ -x "$work/subdirectory/bin/polyorb" ] || fail "no viewer in the consumer's bin folder"
[ -s "$work/subdirectory/bin/icosahedron_template3b.bmp" ] || fail "no atlas beside the viewer"
rm "$work/subdirectory/bin/icosahedron_template3b.bmp"
cmake --build "$work/subdirectory" >>"$work/subdirectory.log" 2>&1 || fail "the rebuild failed"
[ -s "$work/subdirectory/bin/icosahedron_template3b.bmp" ] || fail "a deleted atlas was not redrawn"
for option in POLYORB_TESTS POLYORB_BENCH POLYORB_WARNINGS_AS_ERRORS POLYORB_INSTALL; do
    grep -qx "$option:BOOL=OFF" "$work/subdirectory/CMakeCache.txt" ||
        fail "$option is not OFF inside another project"
done
[ -z "$(find "$work/subdirectory" -name '*_tests' -type f)" ] || fail "tests were built"

# Without a JSON library polyorb-export is left out, and the install goes on without it.
echo "consumer: add_subdirectory without OpenGL or JSON, shared libraries, installed"
build_consumer subdirectory_nogl -DPOLYORB_SOURCE_DIR="$root" -DPOLYORB_PROGRAMS=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DBUILD_SHARED_LIBS=ON -DPOLYORB_INSTALL=ON
expect_output "$work/subdirectory_nogl/mesh_app" "$mesh_output"
expect_output "$work/subdirectory_nogl/bmp_app" "$bmp_output"
cmake --install "$work/subdirectory_nogl" --prefix "$work/prefix_shared" >"$work/install_shared.log" 2>&1 ||
    { cat "$work/install_shared.log" >&2; fail "the shared install failed"; }
[ -f "$work/prefix_shared/lib/libpolyorb_mesh.so" ] || fail "the shared install has no libpolyorb_mesh.so"
check_tools "$work/prefix_shared" make_atlas
[ ! -e "$work/prefix_shared/bin/polyorb-export" ] || fail "polyorb-export built without JSON"

# Shared libraries carry the version; their ABI name, the soname, changes with the minor version.
soversion=${version%.*}
for library in polyorb_mesh polyorb_bmp; do
    [ -f "$work/prefix_shared/lib/lib$library.so.$version" ] ||
        fail "the shared install has no lib$library.so.$version"
    readelf -d "$work/prefix_shared/lib/lib$library.so" |
        grep -q "SONAME.*\[lib$library\.so\.$soversion\]" ||
        fail "lib$library.so does not have the soname lib$library.so.$soversion"
done

# A library user's build, with nothing asked: only the mesh and the BMP reader. The find root is
# an empty folder, searched alone (CMAKE_FIND_ROOT_PATH_MODE_* ONLY), so no find_package,
# find_library or find_path can see SLEEF, libpng, libjpeg, OpenGL, GLUT, X11 or the JSON
# library: find_probe reaches them all without it and none with it. Then the cache holds no entry
# a search for them would leave, the compiler's dependency files name none of their headers, and
# nothing built links them.
echo "consumer: add_subdirectory with nothing asked, no third-party library to be found"
mkdir "$work/nothing"
no_libraries=(-DCMAKE_FIND_ROOT_PATH="$work/nothing" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER)
probe() {
    cmake -S "$here/find_probe" -B "$work/$1" "${@:2}" 2>&1 | sed -n 's/^-- reached: *//p'
}
reached=$(probe probe_reach)
[ "$reached" = "PNG JPEG OpenGL GLUT X11 nlohmann_json SLEEF" ] ||
    fail "the find probe reaches only \"$reached\" of the libraries installed here"
reached=$(probe probe_nothing "${no_libraries[@]}")
[ -z "$reached" ] || fail "the empty find root still reaches $reached"
build_consumer minimal -DPOLYORB_SOURCE_DIR="$root" "${no_libraries[@]}" -DBUILD_SHARED_LIBS=ON \
    -DPOLYORB_INSTALL=ON
expect_output "$work/minimal/mesh_app" "$mesh_output"
expect_output "$work/minimal/bmp_app" "$bmp_output"
for option in POLYORB_PROGRAMS POLYORB_WITH_GL POLYORB_TESTS POLYORB_BENCH; do
    grep -qx "$option:BOOL=OFF" "$work/minimal/CMakeCache.txt" ||
        fail "$option is not OFF inside another project"
done
third_party='png|jpeg|sleef|opengl|glut|glu|glx|x11|nlohmann|gtest|benchmark|stb'
! grep -iE "^[a-z0-9_]*($third_party)[a-z0-9_]*:" "$work/minimal/CMakeCache.txt" ||
    fail "the configure looked for a third-party library"
mapfile -t depfiles < <(find "$work/minimal" -name '*.o.d')
[ ${#depfiles[@]} -gt 0 ] && grep -q 'polyorb/polyorb\.h' "${depfiles[@]}" ||
    fail "no dependency file of the compiler names polyorb.h: the header check sees nothing"
! grep -E '(png|jpeglib|sleef)\.h|/(GL|X11|nlohmann)/' "${depfiles[@]}" ||
    fail "the build read a third-party header"
for file in "$work/minimal/mesh_app" "$work/minimal/bmp_app" "$work/minimal"/polyorb/*/libpolyorb_*.so; do
    ! readelf -d "$file" | grep -iE "NEEDED.*lib($third_party|gl|glu|x11)[^a-z]" ||
        fail "$file links a third-party library"
done
[ -z "$(find "$work/minimal" -type f \( -name make_atlas -o -name polyorb -o -name '*_tests' \))" ] ||
    fail "programs or tests were built"
cmake --install "$work/minimal" --prefix "$work/prefix_minimal" >"$work/install_minimal.log" 2>&1 ||
    { cat "$work/install_minimal.log" >&2; fail "the minimal install failed"; }
[ ! -e "$work/prefix_minimal/bin" ] || fail "the minimal install has programs"

echo "consumer: find_package and pkg-config on the minimal install, moved"
mv "$work/prefix_minimal" "$work/minimal_moved"
build_consumer installed_minimal -DCMAKE_PREFIX_PATH="$work/minimal_moved" \
    -DCMAKE_FIND_ROOT_PATH="$work/minimal_moved" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
expect_output "$work/installed_minimal/mesh_app" "$mesh_output"
expect_output "$work/installed_minimal/bmp_app" "$bmp_output"
check_pkg_config "$work/minimal_moved" pkg_config_minimal

echo "consumer: all checks passed"
