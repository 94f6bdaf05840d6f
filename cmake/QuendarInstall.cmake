# Install rules: the public headers, libquendar.a, the tools, the language's compiler, a
# CMake package (find_package(Quendar) gives Quendar::quendar, Quendar::packmedia,
# Quendar::mapc, Quendar::qndc, quendar_add_program and qndc_add_program) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(QUENDAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quendar)
set(QUENDAR_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS quendar EXPORT QuendarTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS packmedia mapc qndc EXPORT QuendarTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/quendar.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quendar DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

install(EXPORT QuendarTargets NAMESPACE Quendar:: DESTINATION ${QUENDAR_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuendarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuendarConfig.cmake
  INSTALL_DESTINATION ${QUENDAR_CMAKE_DIR}
  PATH_VARS QUENDAR_PKGCONFIG_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuendarConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QuendarConfig.cmake
  ${PROJECT_BINARY_DIR}/QuendarConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/QuendarMediaLibraries.cmake
  ${PROJECT_SOURCE_DIR}/cmake/QuendarProgram.cmake
  ${PROJECT_SOURCE_DIR}/cmake/QndcProgram.cmake
  DESTINATION ${QUENDAR_CMAKE_DIR})

# The pkg-config file finds its prefix from where it lies, so the installed tree can move.
file(RELATIVE_PATH QUENDAR_PKGCONFIG_TO_PREFIX /prefix/${QUENDAR_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" QUENDAR_PKGCONFIG_TO_PREFIX "${QUENDAR_PKGCONFIG_TO_PREFIX}")
# libquendar is a static library, so every program that links it links its libraries
# too: they go into Libs themselves, and no Requires drags the private libraries of
# those libraries into a --static link (Debian ships few of them as archives).
pkg_check_modules(QUENDAR_PC_DEPS REQUIRED
  sdl2 SDL2_mixer libavformat libavcodec libswscale libswresample libavutil
  libpng libjpeg zlib lzo2 gl x11)
list(JOIN QUENDAR_PC_DEPS_LDFLAGS " " QUENDAR_PC_DEPS_LIBS)
if(QUENDAR_SANITIZE)
  string(APPEND QUENDAR_PC_DEPS_LIBS " -fsanitize=address,undefined")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quendar.pc.in ${PROJECT_BINARY_DIR}/quendar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quendar.pc DESTINATION ${QUENDAR_PKGCONFIG_DIR})
