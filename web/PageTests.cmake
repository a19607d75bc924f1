# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# The browser tests of the page BRELIX_WEB_PAGE, in the main build: Debian's headless chromium
# driven by Selenium, the page's cipher text checked against this build's brelix-cli. Included
# from the top-level CMakeLists.txt when a page is given.
#
# Debian's own Python, the one that python3-selenium is installed for (another python3 may come
# first on PATH).
find_program(BRELIX_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME web_page
  COMMAND ${BRELIX_DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/page_test.py
    --page ${BRELIX_WEB_PAGE} --cli $<TARGET_FILE:brelix-cli>
    --screenshot ${CMAKE_BINARY_DIR}/web/brelix-page.png -v)
set_tests_properties(web_page PROPERTIES LABELS web TIMEOUT 300 SKIP_RETURN_CODE 77)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web)
