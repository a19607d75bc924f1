# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# The Debian package, built by `cpack` in the build folder (see package-test.sh).
# Included last from packaging/CMakeLists.txt, after every install rule of the project.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Brelix developers")
set(CPACK_PACKAGE_CONTACT "${BRELIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyed cipher for short text messages")
if(BRELIX_WEB_PAGE)
  set(BRELIX_PAGE_DESCRIPTION
    "It also holds /usr/share/brelix/brelix.html, the same window as one\n"
    "self-contained page that opens from disk in any current browser.\n")
  string(CONCAT BRELIX_PAGE_DESCRIPTION ${BRELIX_PAGE_DESCRIPTION})
endif()
set(CPACK_PACKAGE_DESCRIPTION
  "Brelix turns a short text message into printable cipher text and back, for\n"
  "correspondents who share two keys, a group key and a key of the day. The\n"
  "cipher text is plain printable text that travels through the clipboard,\n"
  "mail or web forms.\n"
  "\n"
  "This package holds the desktop program brelix and its command-line front\n"
  "end brelix-cli.\n"
  "${BRELIX_PAGE_DESCRIPTION}"
  "\n"
  "The cipher is a keyed substitution cipher for casual privacy. It has no\n"
  "integrity check and is no substitute for modern authenticated encryption.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories in the package must be 0755 whatever the umask of the machine that builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRELIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform, image and icon back ends at run time, out of sight of shlibdeps: the
# X11 plugin ships with libqt6gui6 (found by shlibdeps). Without the others the window still
# works, so they are recommended: Wayland's plugin, the SVG plugins for the scalable icon (the
# PNG icons need none), and the fonts that stand in for the window's named faces.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, libqt6svg6, fonts-liberation")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
