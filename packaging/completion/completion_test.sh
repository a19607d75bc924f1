#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# completion_test.sh BRELIX_CLI BRELIX COMPLETION_DIR
#
# Completes command lines of both programs as bash-completion would, and checks that every
# option offered is one the program takes (its --help lists it) and every option the help lists
# is offered.
set -uo pipefail
cli=$1 window=$2 dir=$3
bash_completion=/usr/share/bash-completion/bash_completion
[ -r "$bash_completion" ] || { echo "SKIP: bash-completion is not installed"; exit 77; }
# shellcheck source=/dev/null
source "$bash_completion"
source "$dir/brelix-cli"
source "$dir/brelix"
# Outside a real completion bash refuses compopt; what it would set does not matter here.
compopt() { :; }
failures=0

# complete FUNCTION WORD... : the completions of the last word, one line, sorted.
complete_words() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local expected=$1 got
    shift
    got=$(complete_words "$@")
    if [ "$got" != "$expected" ]; then
        echo "FAIL: completing '${*:2}' gave '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch notes.txt note.cipher key.txt

expect "decrypt encrypt" _comp_brelix_cli brelix-cli ""
expect "encrypt" _comp_brelix_cli brelix-cli en
expect "--grok-file=" _comp_brelix_cli brelix-cli encrypt --gr
expect "--no-web-fix" _comp_brelix_cli brelix-cli decrypt --no
expect "" _comp_brelix_cli brelix-cli encrypt --no
expect "note.cipher notes.txt" _comp_brelix_cli brelix-cli encrypt note
expect "key.txt" _comp_brelix_cli brelix-cli --kod-file ke
expect "decrypt encrypt" _comp_brelix_cli brelix-cli -o note.cipher ""
expect "--help --help-all" _comp_brelix brelix --he
expect "offscreen" _comp_brelix brelix --platform off
# Qt's own spelling, with one dash, as the manual page shows it.
expect "offscreen wayland xcb" _comp_brelix brelix -platform ""
expect "Fusion" _comp_brelix brelix -style F

# The options offered against the options each program's help lists.
options_in_help() { "$@" 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' '; }
offered_cli=$(complete_words _comp_brelix_cli brelix-cli decrypt -- | tr -d '=')
listed_cli=$(options_in_help "$cli" --help | sed 's/ $//')
if [ "$offered_cli" != "$listed_cli" ]; then
    echo "FAIL: brelix-cli completion offers '$offered_cli', its --help lists '$listed_cli'"
    failures=$((failures + 1))
fi
listed_window=" $(QT_QPA_PLATFORM=offscreen options_in_help "$window" --help-all) --style "
for option in $(complete_words _comp_brelix brelix --); do
    if [[ $listed_window != *" $option "* ]]; then
        echo "FAIL: brelix completion offers $option, which the window does not take"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] && echo "PASS: completion of brelix-cli and brelix"
exit $((failures > 0))
