# SPDX-License-Identifier: Zlib
# The library as others use it: its headers, static libraries and umbrella
# targets, the CMake package, the pkg-config files (install component "dev")
# and the man pages ("man"). The programs and the data files are installed by their
# own folders, in the default component "runtime" (morvit.cmake).
include(CMakePackageConfigHelpers)

get_property(MORVIT_LIBRARIES GLOBAL PROPERTY MORVIT_INSTALLED_LIBRARIES)
set(MORVIT_HOSTS host_headless host_window)
set(MORVIT_MODULES ${MORVIT_LIBRARIES})
list(REMOVE_ITEM MORVIT_MODULES ${MORVIT_HOSTS})

# Morvit::morvit (the window host) and Morvit::headless: every module and one host.
function(morvit_umbrella name export_name host)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${MORVIT_MODULES} ${host})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${export_name})
  add_library(Morvit::${export_name} ALIAS ${name})
endfunction()
morvit_umbrella(morvit_umbrella_window morvit host_window)
morvit_umbrella(morvit_umbrella_headless headless host_headless)

# Headers keep their paths from the top: -I<prefix>/include/morvit, then
# #include "lib/sprite/sprite.h". A module's private header stays behind.
# They compile as C++17 as well (the consumer test checks each one).
install(DIRECTORY
  ${PROJECT_SOURCE_DIR}/pc ${PROJECT_SOURCE_DIR}/kit ${PROJECT_SOURCE_DIR}/host
  ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR}/cutil
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvit COMPONENT dev
  FILES_MATCHING PATTERN "*.h" PATTERN "*_private.h" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/include/morvit_version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvit
  COMPONENT dev)

# Two export sets, so that the package reads the window host's targets, and
# looks for SDL2, only when they are asked for.
set(MORVIT_HEADLESS_LIBRARIES ${MORVIT_LIBRARIES})
list(REMOVE_ITEM MORVIT_HEADLESS_LIBRARIES host_window)
install(TARGETS ${MORVIT_HEADLESS_LIBRARIES} morvit_umbrella_headless
  EXPORT MorvitTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(TARGETS host_window morvit_umbrella_window
  EXPORT MorvitWindowTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

# The CMake package: find_package(Morvit [COMPONENTS headless window]).
set(MORVIT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvit)
install(EXPORT MorvitTargets NAMESPACE Morvit:: DESTINATION ${MORVIT_PACKAGE_DIR} COMPONENT dev)
install(EXPORT MorvitWindowTargets NAMESPACE Morvit:: DESTINATION ${MORVIT_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/MorvitConfig.cmake.in
  ${PROJECT_BINARY_DIR}/MorvitConfig.cmake
  INSTALL_DESTINATION ${MORVIT_PACKAGE_DIR} PATH_VARS MORVIT_INSTALL_DATA_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MorvitConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorvitConfig.cmake ${PROJECT_BINARY_DIR}/MorvitConfigVersion.cmake
  DESTINATION ${MORVIT_PACKAGE_DIR} COMPONENT dev)

# pkg-config: morvit.pc (the window host) and morvit-headless.pc. The
# libraries are static, so their own dependencies are plain Requires, and
# they are listed users first: the reverse of the order they were defined in.
# The prefix is found from the file's own place, so a moved install works.
set(MORVIT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH MORVIT_PC_TO_PREFIX "/${MORVIT_PC_DIR}" "/")
string(REGEX REPLACE "/$" "" MORVIT_PC_TO_PREFIX "${MORVIT_PC_TO_PREFIX}")
function(morvit_pkg_config name host requires description)
  set(libraries ${MORVIT_MODULES} ${host})
  set(links "")
  foreach(library IN LISTS MORVIT_LIBRARIES)
    if(library IN_LIST libraries)
      get_target_property(output_name ${library} OUTPUT_NAME)
      string(PREPEND links "-l${output_name} ")
    endif()
  endforeach()
  string(STRIP "${links}" MORVIT_PC_LIBS)
  set(MORVIT_PC_NAME ${name})
  set(MORVIT_PC_HOST_SYMBOL morvit_${host})
  string(STRIP "${requires}" MORVIT_PC_REQUIRES)
  set(MORVIT_PC_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/morvit.pc.in ${PROJECT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${MORVIT_PC_DIR} COMPONENT dev)
endfunction()
morvit_pkg_config(morvit host_window "sdl2 zlib" "256-colour game library, with the SDL2 window host")
morvit_pkg_config(morvit-headless host_headless "zlib" "256-colour game library, with the headless host")

# Man pages: each docs/man/NAME.SECTION.in with the version filled in
# (component "man"; the Debian package has them compressed, package.cmake).
file(GLOB MORVIT_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.in)
set(MORVIT_MAN_PAGE_FILES "")
foreach(source IN LISTS MORVIT_MAN_PAGES)
  get_filename_component(page ${source} NAME_WLE)
  string(REGEX MATCH "[0-9]$" section ${page})
  configure_file(${source} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT man)
  list(APPEND MORVIT_MAN_PAGE_FILES ${PROJECT_BINARY_DIR}/man/${page})
endforeach()
