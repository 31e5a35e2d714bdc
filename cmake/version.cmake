# SPDX-License-Identifier: Zlib
# morvit_version.h: the project's version for the tools' --version, written
# from project(VERSION) and installed beside the other headers.
set(MORVIT_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/morvit_version.h.in ${PROJECT_BINARY_DIR}/include/morvit_version.h @ONLY)
add_library(morvit_version INTERFACE)
target_include_directories(morvit_version INTERFACE $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
