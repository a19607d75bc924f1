#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# skipped-tests.sh BUILD_DIR
#
# Prints "skipped: <test>: <reason>" for every test of the last ctest run in BUILD_DIR that was
# skipped for want of a tool (the "SKIP: <reason>" line such a test prints), and exits 1 if there
# was any, 0 if none.
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "skipped-tests.sh: no test log in $1" >&2; exit 2; }
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3 }
  /^SKIP: / { sub(/^SKIP: /, ""); print "skipped: " name ": " $0; found = 1 }
  END { exit found ? 1 : 0 }
' "$log"
