# Every third-party library, found once and used through one imported target each: OpenGL::GL for
# draw; OpenGL::GLU, OpenGL::GLX, GLUT::GLUT and X11::X11 for the viewer; Threads::Threads,
# PNG::PNG and JPEG::JPEG for the pictures; SQLite::SQLite3 for the tile pyramid and GDAL::GDAL
# (where installed) for its GeoTIFF pictures; Sleef::sleef (vector arc functions) for the
# resampling; nlohmann_json::nlohmann_json for polyorb-export; GTest::gtest,
# benchmark::benchmark and Stb::image (stb_image, a second decoder to check ours against) for the
# tests and benchmarks. The mesh and the BMP reader need none of them: each is looked for only
# when the part that uses it is built.
if(POLYORB_WITH_GL)
    find_package(OpenGL REQUIRED)
    if(POLYORB_PROGRAMS)
        find_package(GLUT REQUIRED)
        find_package(X11 REQUIRED)
    endif()
endif()
if(POLYORB_PROGRAMS)
    find_package(Threads REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    # The tile pyramid's file (tiles/), through Debian's libsqlite3; GeoTIFF and .vrt mosaics
    # for it through GDAL's reader module, where libgdal-dev is installed: without it those
    # pictures are refused and the rest builds as before.
    find_package(SQLite3 REQUIRED)
    if(POLYORB_WITH_GDAL)
        find_package(GDAL QUIET)
        if(NOT GDAL_FOUND)
            message(STATUS "GDAL not found: GeoTIFF and .vrt pictures will be refused "
                "(install libgdal-dev, tools/install-deps.sh)")
        endif()
    endif()

    # SLEEF has no CMake package in Debian: its header and library are found by name.
    find_path(POLYORB_SLEEF_INCLUDE_DIR sleef.h)
    find_library(POLYORB_SLEEF_LIBRARY sleef)
    if(NOT POLYORB_SLEEF_INCLUDE_DIR OR NOT POLYORB_SLEEF_LIBRARY)
        message(FATAL_ERROR "SLEEF not found: install libsleef-dev (tools/install-deps.sh), or "
            "build the libraries alone with -DPOLYORB_PROGRAMS=OFF")
    endif()
    add_library(Sleef::sleef UNKNOWN IMPORTED)
    set_target_properties(Sleef::sleef PROPERTIES
        IMPORTED_LOCATION ${POLYORB_SLEEF_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${POLYORB_SLEEF_INCLUDE_DIR})

    # Inside another project's build a missing JSON library leaves polyorb-export and the viewer
    # (its GeoJSON layers) out rather than failing.
    find_package(nlohmann_json 3 QUIET)
    if(NOT nlohmann_json_FOUND)
        if(polyorbIsTopLevel)
            message(FATAL_ERROR "nlohmann_json not found: install nlohmann-json3-dev (tools/install-deps.sh)")
        endif()
        message(STATUS "polyorb-export and the viewer left out: nlohmann_json not found")
    endif()
endif()

if(POLYORB_TESTS OR POLYORB_BENCH)
    find_path(POLYORB_STB_INCLUDE_DIR stb/stb_image.h)
    if(NOT POLYORB_STB_INCLUDE_DIR)
        message(FATAL_ERROR "stb/stb_image.h not found: install libstb-dev (tools/install-deps.sh test)")
    endif()
    add_library(Stb::image INTERFACE IMPORTED)
    set_target_properties(Stb::image PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${POLYORB_STB_INCLUDE_DIR})
endif()
if(POLYORB_TESTS)
    find_package(GTest REQUIRED)
endif()
if(POLYORB_BENCH)
    find_package(benchmark REQUIRED)
endif()
