# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# cmake -DCOMMAND=... -DVERSION=... -P CheckVersion.cmake
#
# The version a program shows must be the project's one version number, the same that names
# the package and its metadata.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${COMMAND} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${COMMAND} --version exited with ${rc}:\n${out}${err}")
endif()
string(REPLACE "." "\\." pattern "${VERSION}")
if(NOT out MATCHES "(^|[ \t])${pattern}(\n|$)")
  message(FATAL_ERROR "${COMMAND} --version shows '${out}', not version ${VERSION}")
endif()
