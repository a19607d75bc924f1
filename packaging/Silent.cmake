# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# cmake [-DIGNORE_STDOUT=ON] -P Silent.cmake -- COMMAND [ARGS...]
#
# Runs COMMAND and fails when it exits non-zero or says anything: validators that print
# warnings but still exit 0 must not let those warnings through.
cmake_minimum_required(VERSION 3.25)
set(command)
set(seen_separator OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(seen_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator ON)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "Silent.cmake: no command after --")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(IGNORE_STDOUT)
  set(out "")
endif()
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  list(JOIN command " " shown)
  message(FATAL_ERROR "${shown}\nexit status: ${rc}\n${out}${err}")
endif()
