# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# brelix_changelog_date(<debian/changelog> <out variable>)
#
# Sets the variable to the date of the changelog's newest entry as YYYY-MM-DD, read from its
# trailer line: " -- Name <mail>  Thu, 24 Dec 2026 12:00:00 +0000" gives 2026-12-24. The
# date is taken as written, in the entry's own time zone.
function(brelix_changelog_date changelog out)
  file(STRINGS ${changelog} trailers REGEX "^ -- .*  [A-Z][a-z][a-z], ")
  list(GET trailers 0 trailer)
  set(re ".*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) .*")
  if(NOT trailer MATCHES "${re}")
    message(FATAL_ERROR "${changelog}: no date in the newest entry's trailer line")
  endif()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  if(month LESS 10)
    set(month 0${month})
  endif()
  set(day ${CMAKE_MATCH_1})
  if(day LESS 10)
    set(day 0${day})
  endif()
  set(${out} ${CMAKE_MATCH_3}-${month}-${day} PARENT_SCOPE)
endfunction()
