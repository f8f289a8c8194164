# Installs the mesh library and the BMP reader as the package Polyorb: find_package(Polyorb)
# gives Polyorb::mesh and Polyorb::bmp, which need no OpenGL, and Polyorb::mesh_gl (draw),
# which does. mesh_gl has an export file of its own, so that only its users look for OpenGL.
# pkg-config users get the mesh and the BMP reader from polyorb.pc.
include(CMakePackageConfigHelpers)

set(polyorbPackageDir ${CMAKE_INSTALL_LIBDIR}/cmake/Polyorb)

install(TARGETS polyorb_version polyorb_mesh polyorb_bmp EXPORT PolyorbTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT PolyorbTargets NAMESPACE Polyorb:: DESTINATION ${polyorbPackageDir})
# Every header in the public folders, so that a new one cannot be left out.
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/mesh/include/polyorb
    ${PROJECT_SOURCE_DIR}/image/include/polyorb
    ${PROJECT_BINARY_DIR}/include/polyorb
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")

# The programs a user runs, the viewer, the atlas generator and the exporter, go to bin; they are
# not part of the package's targets. Built with shared libraries, they find them in lib beside.
# The exporter is left out of a build that has no JSON library, the viewer of one without OpenGL.
# The viewer's atlas goes to share/polyorb, where the viewer looks for it relative to itself.
if(POLYORB_PROGRAMS)
    set(polyorbTools make_atlas)
    if(TARGET polyorb_export_tool)
        list(APPEND polyorbTools polyorb_export_tool)
    endif()
    if(TARGET polyorb)
        list(APPEND polyorbTools polyorb)
        install(FILES ${POLYORB_ATLAS_PICTURE} DESTINATION ${CMAKE_INSTALL_DATADIR}/polyorb)
    endif()
    file(RELATIVE_PATH polyorbLibFromBin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(${polyorbTools} PROPERTIES INSTALL_RPATH "$ORIGIN/${polyorbLibFromBin}")
    install(TARGETS ${polyorbTools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The GDAL reader module, where the programs look for it relative to themselves.
    if(TARGET polyorb_gdal)
        install(TARGETS polyorb_gdal LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/polyorb)
    endif()
endif()

if(TARGET polyorb_mesh_gl)
    install(TARGETS polyorb_mesh_gl EXPORT PolyorbGlTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(EXPORT PolyorbGlTargets NAMESPACE Polyorb:: DESTINATION ${polyorbPackageDir})
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PolyorbConfig.cmake.in
    ${PROJECT_BINARY_DIR}/PolyorbConfig.cmake
    INSTALL_DESTINATION ${polyorbPackageDir})
# 0.x releases may break their interface at every minor step, so 0.2 accepts only 0.2.x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PolyorbConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/PolyorbConfig.cmake
    ${PROJECT_BINARY_DIR}/PolyorbConfigVersion.cmake
    DESTINATION ${polyorbPackageDir})

# The .pc file finds its prefix from where it lies (pkg-config's pcfiledir), so a moved prefix
# works as the CMake package does.
file(RELATIVE_PATH polyorbIncludeFromPc ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
    ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/polyorb.pc.in ${PROJECT_BINARY_DIR}/polyorb.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/polyorb.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
