# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Fails when a C++ file of the project is not formatted as .clang-format says.
#   cmake -DSOURCE_DIR=<root> -DCLANG_FORMAT=<clang-format> -P FormatCheck.cmake
file(GLOB_RECURSE files
  ${SOURCE_DIR}/cipher/*.cpp ${SOURCE_DIR}/cipher/*.h
  ${SOURCE_DIR}/speed/*.cpp ${SOURCE_DIR}/speed/*.h
  ${SOURCE_DIR}/message/*.cpp ${SOURCE_DIR}/message/*.h
  ${SOURCE_DIR}/form/*.cpp ${SOURCE_DIR}/form/*.h
  ${SOURCE_DIR}/settings/*.cpp ${SOURCE_DIR}/settings/*.h
  ${SOURCE_DIR}/testing/*.cpp ${SOURCE_DIR}/testing/*.h
  ${SOURCE_DIR}/web/*.cpp ${SOURCE_DIR}/web/*.h
  ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/cli/*.h
  ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/ui/*.h
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h
  ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/*.h
  ${SOURCE_DIR}/stress/*.cpp ${SOURCE_DIR}/stress/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang-format: files above are not formatted; run clang-format -i on them")
endif()
