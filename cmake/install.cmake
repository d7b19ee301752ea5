# Installation: the shared library with its SONAME links, the public headers, a CMake package
# (find_package(Tintrate CONFIG) gives Tintrate::tintrate), a pkg-config file and the tintrate
# tool.
include(CMakePackageConfigHelpers)

set(TINTRATE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tintrate")

install(TARGETS tintrate EXPORT TintrateTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/tintrate"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  FILES_MATCHING PATTERN "*.h")

install(EXPORT TintrateTargets
  NAMESPACE Tintrate::
  FILE TintrateTargets.cmake
  DESTINATION "${TINTRATE_CMAKE_DIR}")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/TintrateConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TintrateConfig.cmake"
  INSTALL_DESTINATION "${TINTRATE_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TintrateConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/TintrateConfig.cmake"
  "${PROJECT_BINARY_DIR}/TintrateConfigVersion.cmake"
  DESTINATION "${TINTRATE_CMAKE_DIR}")

# pkg-config: with a relative libdir the file finds its prefix from its own place
# (${pcfiledir}), so the installed tree can be moved; an absolute libdir or includedir is
# written as it is.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TINTRATE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TINTRATE_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(TINTRATE_PC_PREFIX "\${pcfiledir}")
  string(REPLACE "/" ";" libdir_parts "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  foreach(part IN LISTS libdir_parts)
    string(APPEND TINTRATE_PC_PREFIX "/..")
  endforeach()
  set(TINTRATE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TINTRATE_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(TINTRATE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/tintrate.pc.in" "${PROJECT_BINARY_DIR}/tintrate.pc"
  @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/tintrate.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# The tool finds the library relative to itself.
if(TARGET tintrate_cli)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(tintrate_rpath "${CMAKE_INSTALL_LIBDIR}")
  else()
    file(RELATIVE_PATH tintrate_bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}"
      "/prefix/${CMAKE_INSTALL_LIBDIR}")
    set(tintrate_rpath "$ORIGIN/${tintrate_bin_to_lib}")
  endif()
  set_target_properties(tintrate_cli PROPERTIES INSTALL_RPATH "${tintrate_rpath}")
  install(TARGETS tintrate_cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
