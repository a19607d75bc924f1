#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# skipped-tests.sh BUILD_DIR
#
# Prints "skipped: <test>: <reason>" for every test of the last ctest run in BUILD_DIR that was
# skipped (the "SKIP: <reason>" line that a test skipped for want of a tool prints, or
# GoogleTest's GTEST_SKIP reason), and exits 1 if there was any, 0 if none.
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "skipped-tests.sh: no test log in $1" >&2; exit 2; }
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3 }
  /^SKIP: / { sub(/^SKIP: /, ""); print "skipped: " name ": " $0; found = 1 }
  # GoogleTest'"'"'s GTEST_SKIP: "file.cpp:791: Skipped", then the reason.
  /: Skipped$/ { getline; print "skipped: " name ": " $0; found = 1 }
  END { exit found ? 1 : 0 }
' "$log"
