# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Fails unless the newest entry of CHANGELOG (debian/changelog) is for VERSION, the project's
# version in CMake: the packages and the programs' --version must never disagree.
#   cmake -DCHANGELOG=debian/changelog -DVERSION=1.0.0 -P CheckChangelog.cmake
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^brelix \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: the first line is not a brelix entry: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at ${CMAKE_MATCH_1}, the project (CMakeLists.txt) at ${VERSION}")
endif()
message(STATUS "debian/changelog and the project agree on ${VERSION}")
