# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Run by `cmake --install` after every other install rule: writes the list of what this install
# put under the prefix to share/brelix/installed-files, beside uninstall.cmake, which reads it.
# The build's own install_manifest.txt would not do: every later install from that build
# folder, to any prefix, writes it again.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(list "${root}/share/brelix/installed-files")
set(lines "share/brelix/installed-files\n")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  file(RELATIVE_PATH relative "${root}" "${file}")
  string(APPEND lines "${relative}\n")
endforeach()
file(WRITE "${list}" "${lines}")
message(STATUS "Installing: ${list}")
