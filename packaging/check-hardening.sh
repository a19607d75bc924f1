#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# check-hardening.sh [--no-fortify-check] PROGRAM...
#
# Checks that each program carries the hardening that Debian builds its own packages with, as
# far as it shows in the binary: a position-independent executable, full RELRO (read-only
# relocations, bound at start), the stack protector, fortified C library calls, control-flow
# protection on x86, and no run path. The build's flags for them are in cmake/Hardening.cmake.
# --no-fortify-check leaves out the fortified calls, which a clang build cannot show.
set -uo pipefail
fortify_check=yes
if [ "${1:-}" = --no-fortify-check ]; then
  fortify_check=no
  shift
fi
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for program in "$@"; do
  [ -f "$program" ] || { fail "$program does not exist"; continue; }
  header="$(readelf -hW "$program")"
  dynamic="$(readelf -dW "$program")"
  symbols="$(readelf --dyn-syms -W "$program")"
  grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" || fail "$program is not a position-independent executable"
  grep -q 'GNU_RELRO' < <(readelf -lW "$program") || fail "$program has no RELRO segment"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$program is not bound at start (-z now)"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program is built without the stack protector"
  # Libraries come from the system's folders alone: a run path (an empty entry in one is the
  # working folder) would let a library that lies elsewhere take their place.
  if grep -Eq '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
    fail "$program has a run path: $(grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic" | sed 's/.*: //')"
  fi
  # Only a program whose own code calls a function with a fortified form can show it; brelix-cli
  # does (fprintf), the window's code calls none.
  if [ "$fortify_check" = yes ] && [ "$(basename "$program")" = brelix-cli ]; then
    grep -Eq '__[a-z0-9_]+_chk@' < <(grep -v __stack_chk_fail <<<"$symbols") ||
      fail "$program calls no fortified function (_FORTIFY_SOURCE)"
  fi
  # With -fcf-protection every function starts with ENDBR64; without it only the few that the C
  # library links in do. The settings module (no interpreter) has fewer functions than a program.
  if grep -q 'X86-64' <<<"$header"; then
    least=50
    readelf -lW "$program" | grep -q INTERP || least=20
    marks="$(objdump -d --no-show-raw-insn -j .text "$program" | grep -c endbr64)"
    [ "$marks" -ge "$least" ] ||
      fail "$program has $marks ENDBR64 marks: built without -fcf-protection"
  fi
done

[ "$failures" -eq 0 ] && echo "PASS: hardened: $*"
exit $((failures > 0))
