# SPDX-License-Identifier: Zlib
# Helpers for the module folders, tests/, bench/ and fuzz/.

# What a folder installs without naming a component (the programs, the data
# files) is the programs' package, "runtime"; install.cmake puts the
# library's files in "dev". package.cmake makes one .deb of each.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)

set(MORVIT_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz harness runs as a test")

# morvit_library(NAME n SOURCES ... [LINKS ...] [INTERNAL]): the static library
# of one module. Every module includes others by their path from the top
# ("lib/debug/debug.h"), so the top folder (installed: include/morvit) is on
# the include path of the library and of everything that links it. LINKS are
# the modules its sources include; they are public, so that linking a module
# brings what it needs, and must be defined before it, so that the order of
# definition is an order of linking (read backwards) for morvit.pc.
# A library is installed as libmorvit_<module>.a unless it is INTERNAL (the
# viewer's core, the tools' libraries).
function(morvit_library)
  cmake_parse_arguments(L "INTERNAL" "NAME" "SOURCES;LINKS" ${ARGN})
  foreach(link IN LISTS L_LINKS)
    if(NOT TARGET ${link})
      message(FATAL_ERROR "${L_NAME} links ${link}, which is not defined yet: define the lower layer first")
    endif()
  endforeach()
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/morvit>)
  target_link_libraries(${L_NAME} PUBLIC ${L_LINKS})
  # The sources are C++20; an installed library's headers are C++17 as well,
  # so a program using it needs only that.
  if(L_INTERNAL)
    target_compile_features(${L_NAME} PUBLIC cxx_std_20)
  else()
    target_compile_features(${L_NAME} PRIVATE cxx_std_20 INTERFACE cxx_std_17)
    string(REGEX REPLACE "^(lib|cutil)_" "" module ${L_NAME})
    set_target_properties(${L_NAME} PROPERTIES OUTPUT_NAME morvit_${module})
    set_property(GLOBAL APPEND PROPERTY MORVIT_INSTALLED_LIBRARIES ${L_NAME})
  endif()
endfunction()

# Adds every immediate subfolder of dir that has a CMakeLists.txt.
function(morvit_add_subfolders dir)
  file(GLOB children RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${dir}/${child} AND EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# morvit_test(NAME n SOURCES ... LIBS ... [BASELINE filter]): a GoogleTest
# program whose cases become CTest tests. Tests link the headless host only.
# BASELINE, for the suites of code with vector paths: the cases the GoogleTest
# filter selects ("*": all) are registered once more as baseline.<case>, run
# with MORVIT_CPU=baseline, so that each run of the tests checks the scalar
# paths as well as the ones the processor chooses.
function(morvit_test)
  cmake_parse_arguments(T "" "NAME;BASELINE" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    MORVIT_BUILD_DATA_DIR="${MORVIT_BUILD_DATA_DIR}"
    MORVIT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # One ENVIRONMENT pair a variable: the properties reach CTest as one flat
  # list, which splits a value of several variables, and CTest adds up pairs.
  set(environment ENVIRONMENT MORVIT_VIDEO=headless ENVIRONMENT MORVIT_DATA_DIR=${MORVIT_BUILD_DATA_DIR})
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${environment})
  if(T_BASELINE)
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST TEST_PREFIX baseline. TEST_FILTER ${T_BASELINE}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${environment} ENVIRONMENT MORVIT_CPU=baseline)
  endif()
endfunction()

# morvit_bench(NAME n SOURCES ... LIBS ...): a Google Benchmark program.
function(morvit_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# morvit_fuzz(NAME n SOURCES ... LIBS ...): a libFuzzer harness, run briefly as a test.
# New inputs go to n-corpus in the build folder; the committed corpus
# corpus/n beside the harness, when there is one, is read too.
function(morvit_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
  if(NOT IS_DIRECTORY ${seeds})
    set(seeds "")
  endif()
  add_test(NAME ${F_NAME}
    COMMAND ${F_NAME} -max_total_time=${MORVIT_FUZZ_SECONDS} -rss_limit_mb=2048 ${corpus} ${seeds}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${F_NAME} PROPERTIES ENVIRONMENT "MORVIT_VIDEO=headless\;MORVIT_DATA_DIR=${MORVIT_BUILD_DATA_DIR}")
endfunction()
