include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vyxkq)

install(TARGETS vyxkq vyxcore EXPORT vyxkq INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ TYPE INCLUDE)
install(EXPORT vyxkq NAMESPACE vyxkq:: FILE vyxkqConfig.cmake DESTINATION ${package_dir})

write_basic_package_version_file(vyxkqConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vyxkqConfigVersion.cmake DESTINATION ${package_dir})

# The pkg-config file finds the headers relative to itself, so the installed tree can be moved.
file(RELATIVE_PATH lib_to_include ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/vyxkq.pc.in vyxkq.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vyxkq.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
