# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# The browser tests of the page BRELIX_WEB_PAGE and of the hosted site beside it, in the main
# build: the page's cipher text checked against this build's brelix-cli in chromium, Firefox and
# WebKit. Included from the top-level CMakeLists.txt when a page is given.
#
# Debian's own Python, the one that python3-selenium is installed for (another python3 may come
# first on PATH).
find_program(BRELIX_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# brelix_web_test(<name> <script> <args...>): web/<script> under that Python, with the web tests'
# label, time limit and skip code.
function(brelix_web_test name script)
  add_test(NAME ${name}
    COMMAND ${BRELIX_DEBIAN_PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS web TIMEOUT 300 SKIP_RETURN_CODE 77)
endfunction()

# The page as a file, as the package's own check and its installed test read it.
add_test(NAME web_page_file
  COMMAND ${BRELIX_DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/page_file_check.py ${BRELIX_WEB_PAGE})
set_tests_properties(web_page_file PROPERTIES LABELS web)

brelix_web_test(web_page page_test.py
    --page ${BRELIX_WEB_PAGE} --cli $<TARGET_FILE:brelix-cli>
    --screenshot ${CMAKE_BINARY_DIR}/web/brelix-page.png -v)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web)

# The same checks in each of the three browser engines, from the one table of cases
# web/cases.json (engines.py says what each engine needs to run here: chromium and WebKitGTK by
# Selenium, WebKit in an Xvfb of its own; Firefox ESR over WebDriver BiDi by puppeteer-core from
# web/node_modules). An engine that is not installed is skipped.
foreach(engine chromium firefox webkit)
  brelix_web_test(web_engine_${engine} engine_test.py --engine ${engine}
      --page ${BRELIX_WEB_PAGE} --cli $<TARGET_FILE:brelix-cli>
      --screenshot ${CMAKE_BINARY_DIR}/web/brelix-${engine}.png
      --phone-screenshot ${CMAKE_BINARY_DIR}/web/brelix-${engine}-phone.png -v)
endforeach()

# The choice between the window's form and the touch layout: with a mouse at every window size,
# then with a finger (a coarse pointer) on landscape and keyboard-shortened phones, with their
# screenshots. WebKitGTK's driver emulates no touch screen, so it has only the first.
foreach(engine chromium firefox webkit)
  brelix_web_test(web_layout_${engine} touch_layout_test.py
      --engine ${engine} --page ${BRELIX_WEB_PAGE} -v)
endforeach()
foreach(engine chromium firefox)
  brelix_web_test(web_touch_layout_${engine} touch_layout_test.py
      --engine ${engine} --page ${BRELIX_WEB_PAGE} --touch
      --landscape-screenshot ${CMAKE_BINARY_DIR}/web/brelix-${engine}-landscape.png
      --half-height-screenshot ${CMAKE_BINARY_DIR}/web/brelix-${engine}-half-height.png -v)
endforeach()

# Paste against each engine's own clipboard question, answered later than a user in a hurry
# would: chromium's permission prompt in a window of its own on Xvfb, Firefox's Paste menu,
# and WebKitGTK's bar (chromium's and WebKit's clicked with xdotool: no driver reaches them).
foreach(engine chromium firefox webkit)
  brelix_web_test(web_paste_prompt_${engine} paste_prompt_test.py
      --engine ${engine} --page ${BRELIX_WEB_PAGE} -v)
endforeach()

# The hosted site that the page's build writes beside it, behind a real nginx on a loopback
# port with the project's web/hosting/nginx.conf: its headers, a frame of another origin,
# installed, then offline, and the update from one version to the next; that update in the
# other two engines too.
get_filename_component(brelix_web_site ${BRELIX_WEB_PAGE} DIRECTORY)
brelix_web_test(web_site site_test.py
    --site ${brelix_web_site}/site --page ${BRELIX_WEB_PAGE} --cli $<TARGET_FILE:brelix-cli> -v)
foreach(engine firefox webkit)
  brelix_web_test(web_site_update_${engine} site_test.py --engine ${engine}
      --site ${brelix_web_site}/site --page ${BRELIX_WEB_PAGE} --cli $<TARGET_FILE:brelix-cli> -v)
endforeach()

# The page as a screen-reader or keyboard user meets it: axe-core (web/node_modules, from the
# committed lockfile), chromium's accessibility tree, and the main job by keyboard alone.
brelix_web_test(web_page_a11y a11y_test.py
    --page ${BRELIX_WEB_PAGE} -v)
