# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# The sanitizers and the fuzzers' coverage, target by target: brelix_warnings links every target
# of the project's own code to the interface target brelix_instrumentation, which carries the
# flags that BRELIX_SANITIZE and BRELIX_FUZZ choose. GoogleTest, Qt and the system's libraries
# stay as they were built, and so do the fixtures that tests preload into a program.
#
# Sets BRELIX_INSTRUMENTED (any sanitizer or fuzzing at all: no hardening, which the
# instrumentation does the work of and which the fortified calls would bypass) and
# BRELIX_THREAD_SANITIZER, for the tests that cannot run under ThreadSanitizer to skip.

# An older build folder says ON or OFF, as the option did before it named its sanitizers.
string(TOUPPER "${BRELIX_SANITIZE}" brelix_sanitize_word)
if(brelix_sanitize_word MATCHES "^(ON|YES|TRUE|Y|1)$")
  set(brelix_sanitizers address undefined)
elseif(brelix_sanitize_word MATCHES "^(OFF|NO|FALSE|N|0|)$")
  set(brelix_sanitizers)
else()
  string(REPLACE "," ";" brelix_sanitizers "${BRELIX_SANITIZE}")
endif()
foreach(sanitizer IN LISTS brelix_sanitizers)
  if(NOT sanitizer MATCHES "^(address|undefined|thread)$")
    message(FATAL_ERROR "BRELIX_SANITIZE: '${sanitizer}' is none of address, undefined, thread")
  endif()
endforeach()
if("thread" IN_LIST brelix_sanitizers AND "address" IN_LIST brelix_sanitizers)
  message(FATAL_ERROR "BRELIX_SANITIZE: ThreadSanitizer and AddressSanitizer cannot share a build")
endif()

if(BRELIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRELIX_FUZZ needs clang for libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # A fuzzer's findings are memory errors and undefined behaviour as much as failed checks.
  if(NOT brelix_sanitizers)
    set(brelix_sanitizers address undefined)
  elseif("thread" IN_LIST brelix_sanitizers)
    message(FATAL_ERROR "BRELIX_FUZZ runs with AddressSanitizer: BRELIX_SANITIZE=thread cannot fuzz")
  endif()
endif()

add_library(brelix_instrumentation INTERFACE)
set(BRELIX_INSTRUMENTED OFF)
set(BRELIX_THREAD_SANITIZER OFF)
if(brelix_sanitizers)
  set(BRELIX_INSTRUMENTED ON)
  list(JOIN brelix_sanitizers "," brelix_sanitizer_list)
  target_compile_options(brelix_instrumentation INTERFACE -fsanitize=${brelix_sanitizer_list}
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(brelix_instrumentation INTERFACE -fsanitize=${brelix_sanitizer_list})
  if("thread" IN_LIST brelix_sanitizers)
    set(BRELIX_THREAD_SANITIZER ON)
  endif()
endif()
# Coverage for libFuzzer in every library and program, the ones a fuzz target links among them:
# what a target does not see it cannot steer towards. The fuzz targets themselves add the
# fuzzer's own run-time library (fuzz/CMakeLists.txt).
if(BRELIX_FUZZ)
  target_compile_options(brelix_instrumentation INTERFACE -fsanitize=fuzzer-no-link)
endif()
