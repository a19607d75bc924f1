# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# cmake -DBUILD_DIR=... -DSTAGE=... -DFILES=... -DPROGRAMS=... -DAPP_ID=...
#       [-DAPPSTREAMCLI=... [-DAPPSTREAM_OVERRIDES=...]] [-DICON_SIZES=...] -P CheckInstallTree.cmake
#
# Installs the build into a scratch prefix and checks what a desktop and a package need from
# it: every expected file present, programs executable, each PNG icon of the size its folder
# claims (icon themes pick icons by folder, not by looking), and AppStream's view of the whole
# tree (the desktop entry the metadata launches, and its icon).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
# cmake --install overwrites the build's install_manifest.txt, which a user's own install left
# there for removing it again (see the README): keep theirs.
set(manifest ${BUILD_DIR}/install_manifest.txt)
if(EXISTS ${manifest})
  file(COPY_FILE ${manifest} ${STAGE}.manifest)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}/usr
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(EXISTS ${STAGE}.manifest)
  file(RENAME ${STAGE}.manifest ${manifest})
else()
  file(REMOVE ${manifest})
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${err}")
endif()

set(missing)
foreach(f ${FILES} ${PROGRAMS})
  if(NOT EXISTS ${STAGE}/usr/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

foreach(p ${PROGRAMS})
  file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${STAGE}/usr/${p}
    RESOLVED_DEPENDENCIES_VAR ignored UNRESOLVED_DEPENDENCIES_VAR unresolved)
  if(unresolved)
    message(FATAL_ERROR "${p} needs libraries that are not found: ${unresolved}")
  endif()
  execute_process(COMMAND test -x ${STAGE}/usr/${p} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${p} is installed without execute permission")
  endif()
endforeach()

foreach(size ${ICON_SIZES})
  set(png ${STAGE}/usr/share/icons/hicolor/${size}x${size}/apps/brelix.png)
  # A PNG starts with an 8-byte signature and the IHDR chunk: length, type, then width and
  # height as 4-byte big-endian numbers at bytes 16 and 20.
  file(READ ${png} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png} is not a ${size}x${size} PNG (signature ${signature}, ${width}x${height})")
  endif()
endforeach()

# A desktop finds the program and icon of an entry by name only, and AppStream finds the entry
# by its file name: all three names must match what is installed.
set(entry ${STAGE}/usr/share/applications/brelix.desktop)
file(STRINGS ${entry} icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(NOT EXISTS ${STAGE}/usr/share/icons/hicolor/scalable/apps/${icon}.svg)
  message(FATAL_ERROR "the desktop entry's icon '${icon}' is not installed in the hicolor theme")
endif()
file(STRINGS ${entry} exec_line REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec_line}")
if(NOT "bin/${exec}" IN_LIST PROGRAMS)
  if("bin/brelix" IN_LIST PROGRAMS)
    message(FATAL_ERROR "the desktop entry starts '${exec}', which is not an installed program")
  endif()
  message(STATUS "the window is not built; the desktop entry's Exec=${exec} is not checked")
endif()
set(metainfo ${STAGE}/usr/share/metainfo/${APP_ID}.metainfo.xml)
file(READ ${metainfo} metadata)
if(NOT metadata MATCHES "<launchable type=\"desktop-id\">brelix.desktop</launchable>")
  message(FATAL_ERROR "${metainfo} does not launch brelix.desktop")
endif()

if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${APPSTREAM_OVERRIDES} ${STAGE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree ${STAGE}:\n${out}${err}")
  endif()
endif()

# The README's way to remove an install from source: afterwards nothing of it is left, its own
# folders included, and the prefix itself stays.
execute_process(COMMAND ${CMAKE_COMMAND} -P ${STAGE}/usr/share/brelix/uninstall.cmake
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "uninstall.cmake failed:\n${err}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true ${STAGE}/usr/*)
if(left OR NOT IS_DIRECTORY ${STAGE}/usr)
  message(FATAL_ERROR "uninstall.cmake left behind: ${left}")
endif()
