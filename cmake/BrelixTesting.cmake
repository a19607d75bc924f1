# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# brelix_add_test(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value...>]
#                 [ALSO_WITHOUT_AVX2] [QTEST])
#
# Builds one test program from the test files that stand beside the code they test and
# registers it with CTest; with BRELIX_BUILD_TESTS off it does nothing, so a packager's build
# needs no test library.
#
# By default the program is a GoogleTest one whose cases are registered one by one.
# ALSO_WITHOUT_AVX2 registers every case a second time, named noavx2.<case>, with
# BRELIX_KERNELS=plain: the code's plain loops, which processors without AVX2 run, are then
# checked as well.
#
# QTEST builds a Qt Test program instead (linked with Qt6::Test), registered as one test
# named ui_<name> that runs on Qt's offscreen platform, so it needs no display.
include(GoogleTest)

function(brelix_add_test name)
  if(NOT BRELIX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ALSO_WITHOUT_AVX2;QTEST" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  brelix_warnings(${name})
  if(ARG_QTEST)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    add_test(NAME ui_${name} COMMAND ${name})
    set_tests_properties(ui_${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  if(ARG_ALSO_WITHOUT_AVX2)
    set(environment ${ARG_ENVIRONMENT} BRELIX_KERNELS=plain)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX noavx2.
      PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# brelix_skip_test(<name> <reason>)
#
# Registers <name> as a test that is skipped, with CTest's skip code 77 and a one-line reason,
# where the tool it needs is not on this machine: a build with fewer tools at hand (a Debian
# build with only its Build-Depends) lists it as skipped instead of failing it or leaving it out.
function(brelix_skip_test name reason)
  if(NOT BRELIX_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND sh -c "echo \"SKIP: $0\"; exit 77" "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
