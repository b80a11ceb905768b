include(CMakePackageConfigHelpers)

set_target_properties(mcnr PROPERTIES INSTALL_RPATH $ORIGIN)
set_target_properties(mcnr_platform PROPERTIES EXPORT_NAME platform)
install(TARGETS mcnr mcnr_platform EXPORT mcnr)
install(DIRECTORY include/ platform/include/ TYPE INCLUDE)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/mcnr)
install(EXPORT mcnr NAMESPACE mcnr:: FILE mcnrConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(mcnrConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mcnrConfigVersion.cmake DESTINATION ${package_dir})

# The paths in mcnr.pc are relative to the file, so that `cmake --install --prefix` holds.
file(RELATIVE_PATH libdir_to_includedir
  ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/mcnr.pc.in mcnr.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mcnr.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
