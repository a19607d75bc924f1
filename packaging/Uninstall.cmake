# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Removes an install of Brelix built from source, with the folders it made:
#
#   cmake -P <prefix>/share/brelix/uninstall.cmake      (for one user: ~/.local/share/brelix/...)
#
# The install put this script and the list of its files (installed-files, paths under the
# prefix) beside each other; every listed file goes, then every folder that is left empty on
# the way up to the prefix, which itself stays. For example, ~/.local/share/brelix/brelix.html
# goes, then ~/.local/share/brelix when nothing else is in it.
cmake_minimum_required(VERSION 3.25)
get_filename_component(prefix "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(list "${CMAKE_CURRENT_LIST_DIR}/installed-files")
if(NOT EXISTS "${list}")
  message(FATAL_ERROR "${list} is missing: this is not an install of Brelix from source")
endif()
file(STRINGS "${list}" files)
set(folders)
foreach(file IN LISTS files)
  if(IS_ABSOLUTE "${file}" OR file MATCHES "(^|/)\\.\\.(/|$)")
    message(FATAL_ERROR "${list} names ${file}, which is not a path under ${prefix}")
  endif()
  file(REMOVE "${prefix}/${file}")
  get_filename_component(folder "${prefix}/${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
file(REMOVE "${list}")
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  string(FIND "${folder}" "${prefix}/" at)
  while(at EQUAL 0 AND IS_DIRECTORY "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(left)
      break()
    endif()
    # Empty, as just checked: removing it cannot take anything with it.
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
    string(FIND "${folder}" "${prefix}/" at)
  endwhile()
endforeach()
message(STATUS "Brelix is removed from ${prefix}")
