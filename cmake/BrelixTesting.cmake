# brelix_add_test(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value...>]
#                 [ALSO_WITHOUT_AVX2])
#
# Builds one GoogleTest program from the test files that stand beside the code they test and
# registers its cases with CTest. ALSO_WITHOUT_AVX2 registers every case a second time, named
# noavx2.<case>, with BRELIX_NO_AVX2 set: the code's plain loops, which processors without AVX2
# run, are then checked as well.
include(GoogleTest)

function(brelix_add_test name)
  cmake_parse_arguments(ARG "ALSO_WITHOUT_AVX2" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  brelix_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  if(ARG_ALSO_WITHOUT_AVX2)
    set(environment ${ARG_ENVIRONMENT} BRELIX_NO_AVX2=1)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX noavx2.
      PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
