# SPDX-License-Identifier: Zlib
# Debian packages, made by `cpack -G DEB` in the build folder:
#   morvit      the programs with their data files and manual pages
#               (install component "runtime");
#   morvit-dev  the headers, static libraries, CMake package and pkg-config
#               files (component "dev").
# What Debian asks of a package beyond the install is added here for the
# packages only (EXCLUDE_FROM_ALL keeps it out of a plain install): the
# manual pages compressed, and in each package's doc folder the copyright
# file and a changelog.

# Only a build of morvit itself makes them (CPack's files go to the top of
# the build tree, which is another project's inside add_subdirectory).
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
find_program(MORVIT_GZIP gzip)
if(NOT MORVIT_GZIP)
  message(STATUS "gzip not found: no Debian packages")
  return()
endif()

set(MORVIT_PACKAGE_MAINTAINER "morvit developers <morvit@example.org>"
  CACHE STRING "The Maintainer field of the Debian packages")
set(MORVIT_PACKAGE_FILES_DIR ${PROJECT_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${MORVIT_PACKAGE_FILES_DIR}/man)

# gzip -9n: no name or time stamp in the file, so that a rebuild makes the
# same bytes.
function(morvit_gzip source destination)
  execute_process(COMMAND ${MORVIT_GZIP} -9nc ${source} OUTPUT_FILE ${destination} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${source}")
  endif()
endfunction()

foreach(page IN LISTS MORVIT_MAN_PAGE_FILES)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[0-9]$" section ${name})
  morvit_gzip(${page} ${MORVIT_PACKAGE_FILES_DIR}/man/${name}.gz)
  install(FILES ${MORVIT_PACKAGE_FILES_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
    COMPONENT runtime EXCLUDE_FROM_ALL)
endforeach()

# The copyright file in Debian's machine-readable form: LICENSE's first line
# holds the copyright, the rest is the zlib licence's text.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "^Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE does not start with its copyright line")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: morvit

Files: *
Copyright: ${copyright_holder}
License: Zlib
 ${license_text}
")
file(WRITE ${MORVIT_PACKAGE_FILES_DIR}/copyright "${copyright}")

# A native package's changelog: one entry for this version, dated now (or
# at SOURCE_DATE_EPOCH); the changes themselves are in CHANGELOG.md.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${MORVIT_PACKAGE_FILES_DIR}/changelog
  "morvit (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Version ${PROJECT_VERSION}; its changes are listed in CHANGELOG.md in the sources.\n\n"
  " -- ${MORVIT_PACKAGE_MAINTAINER}  ${changelog_date}\n")
morvit_gzip(${MORVIT_PACKAGE_FILES_DIR}/changelog ${MORVIT_PACKAGE_FILES_DIR}/changelog.gz)

set(MORVIT_PACKAGES runtime morvit dev morvit-dev)
while(MORVIT_PACKAGES)
  list(POP_FRONT MORVIT_PACKAGES component package)
  install(FILES ${MORVIT_PACKAGE_FILES_DIR}/copyright ${MORVIT_PACKAGE_FILES_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MORVIT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The programs' libraries are found by dpkg-shlibdeps from what they link.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "viewer and tools for 256-colour run-length sprites
A viewer of the frames, rotations and hot spots of run-length sprite
files in the colours of a palette file, on an emulated VESA PC shown in
an SDL2 window or run headless from an input script, and tools that take
sprites, palettes and tile sets to and from PNG, GIF and JSON files.")

# The library is static: its users link what it links.
set(dev_depends "morvit (= ${PROJECT_VERSION}), libsdl2-dev, zlib1g-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS ${dev_depends})
set(CPACK_DEBIAN_DEV_DESCRIPTION "256-colour game library for an emulated VESA PC (development files)
Sprites, palettes with lighting tables, tile sets, off-screen bitmaps,
keyboard and mouse on an emulated PC, with an SDL2 window host and a
headless one. This package holds the headers, the static libraries, the
CMake package (find_package(Morvit)) and the pkg-config files.")

include(CPack)
