#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Times brelix-cli encrypt and decrypt against tr (a one-pass byte substitution, the yardstick)
# and openssl enc (AES-256-CTR, what users would otherwise pick), in paired hyperfine runs, and
# measures peak memory. Output goes to /dev/null.
#
#   bench/cli_vs_tr.sh [BUILD_DIR]      (default: $BUILD_DIR, else build)
#
# SIZE (bytes, default 64 MiB) is the size of the main message, BIG (default 1 GiB; 0 leaves it
# out) of the large one; RUNS (default 10) the runs per command. BEFORE=path/to/brelix-cli adds
# an earlier build beside this one for the 20-byte message.
#
# Targets, as ratios of medians: from a file, encrypt and decrypt at most 0.4 x tr on all cores
# and 0.8 x pinned to 2 cores, at most 0.3 x on BIG; through a pipe at most 1.0 x cat | tr; text
# with accented letters and emoji at most 1.0 x tr; peak memory at most 0.5 x the input from a
# file and 1.3 x from a pipe. The script reports; it does not fail on a missed target.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)"
size="${SIZE:-$((64 << 20))}"
big="${BIG:-$((1 << 30))}"
runs="${RUNS:-10}"
cli="$build_dir/cli/brelix-cli"
generate="$build_dir/bench/brelix-sample-text"
for tool in hyperfine /usr/bin/time taskset openssl "$cli" "$generate"; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The keys come from the shipped defaults: no settings file, no key variables.
export XDG_CONFIG_HOME="$work/config" HOME="$work"
unset BRELIX_GROK BRELIX_KOD
aes="openssl enc -aes-256-ctr -nosalt -K $(printf '%064d' 0) -iv $(printf '%032d' 0)"

"$generate" "$size" > "$work/message.txt"
"$generate" "$size" --accented > "$work/accented.txt"
"$cli" encrypt < "$work/message.txt" > "$work/cipher.txt"
"$cli" decrypt < "$work/cipher.txt" | cmp -s - "$work/message.txt" ||
  { echo "the round trip changed the message" >&2; exit 1; }
printf 'Meet me at 7, Heron\n' > "$work/short.txt"  # 20 bytes
if [ "$big" -gt 0 ]; then
  "$generate" "$big" > "$work/big.txt"
  "$cli" encrypt < "$work/big.txt" > "$work/big-cipher.txt"
fi

# compare TITLE YARDSTICK RUNS NAME COMMAND [NAME COMMAND ...]: one hyperfine run of all the
# commands; a row per command with its median and its ratio to the yardstick's median.
compare() {
  local title="$1" yardstick="$2" count="$3" args=()
  shift 3
  while [ "$#" -gt 0 ]; do
    args+=(-n "$1" "$2")
    shift 2
  done
  hyperfine --style none --warmup 2 --runs "$count" --export-csv "$work/times.csv" "${args[@]}" \
    > /dev/null
  echo
  echo "$title"
  awk -F, -v yardstick="$yardstick" '
    NR > 1 { n[++rows] = $1; median[$1] = $4; mean[$1] = $2 }
    END {
      printf "  %-22s %10s %10s %12s\n", "command", "median ms", "mean ms", "median / " yardstick
      for (i = 1; i <= rows; ++i) {
        printf "  %-22s %10.1f %10.1f %12.2f\n", n[i], median[n[i]] * 1000, mean[n[i]] * 1000,
          median[n[i]] / median[yardstick]
      }
    }' "$work/times.csv"
}

m="$work/message.txt" c="$work/cipher.txt" a="$work/accented.txt"
echo "brelix-cli against tr and openssl enc on $((size >> 20)) MiB ($size bytes) of text in lines;"
echo "$(nproc) cores; medians of $runs runs"

compare "From a file, all cores:" tr "$runs" \
  tr "tr 'a-z' 'b-za' < '$m' > /dev/null" \
  openssl "$aes < '$m' > /dev/null" \
  encrypt "'$cli' encrypt < '$m' > /dev/null" \
  decrypt "'$cli' decrypt < '$c' > /dev/null"

compare "From a file, pinned to 2 cores (taskset -c 0,1):" tr "$runs" \
  tr "taskset -c 0,1 tr 'a-z' 'b-za' < '$m' > /dev/null" \
  openssl "taskset -c 0,1 $aes < '$m' > /dev/null" \
  encrypt "taskset -c 0,1 '$cli' encrypt < '$m' > /dev/null" \
  decrypt "taskset -c 0,1 '$cli' decrypt < '$c' > /dev/null"

compare "Through a pipe (cat FILE | ...):" 'cat|tr' "$runs" \
  'cat|tr' "cat '$m' | tr 'a-z' 'b-za' > /dev/null" \
  'cat|openssl' "cat '$m' | $aes > /dev/null" \
  'cat|encrypt' "cat '$m' | '$cli' encrypt > /dev/null" \
  'cat|decrypt' "cat '$c' | '$cli' decrypt > /dev/null"

compare "Text with 20 % of its letters accented and 2 % emoji, from a file:" tr "$runs" \
  tr "tr 'a-z' 'b-za' < '$a' > /dev/null" \
  openssl "$aes < '$a' > /dev/null" \
  encrypt "'$cli' encrypt < '$a' > /dev/null"

if [ "$big" -gt 0 ]; then
  compare "$((big >> 20)) MiB from a file, all cores:" tr 3 \
    tr "tr 'a-z' 'b-za' < '$work/big.txt' > /dev/null" \
    openssl "$aes < '$work/big.txt' > /dev/null" \
    encrypt "'$cli' encrypt < '$work/big.txt' > /dev/null" \
    decrypt "'$cli' decrypt < '$work/big-cipher.txt' > /dev/null"
fi

short=(tr "tr 'a-z' 'b-za' < '$work/short.txt' > /dev/null"
  encrypt "'$cli' encrypt < '$work/short.txt' > /dev/null")
if [ -n "${BEFORE:-}" ]; then
  short+=(encrypt-before "'$BEFORE' encrypt < '$work/short.txt' > /dev/null")
fi
compare "A 20-byte message:" encrypt "$((runs * 5))" "${short[@]}"

peak() {  # the maximum resident set size of a shell command, in KiB
  /usr/bin/time -f '%M' bash -c "$1 > /dev/null" 2>&1 | tail -n 1
}
# peak_row NAME INPUT_BYTES COMMAND
peak_row() {
  local kib
  kib="$(peak "$3")"
  awk -v name="$1" -v kib="$kib" -v bytes="$2" \
    'BEGIN { printf "  %-26s %10d %10.2f\n", name, kib / 1024, kib * 1024 / bytes }'
}
echo
echo "Peak memory (resident set; for a pipe, of the whole pipeline):"
printf "  %-26s %10s %10s\n" command "MiB" "/ input"
peak_row "tr, from a file" "$size" "tr 'a-z' 'b-za' < '$m'"
peak_row "openssl, from a file" "$size" "$aes < '$m'"
peak_row "encrypt, from a file" "$size" "'$cli' encrypt < '$m'"
peak_row "decrypt, from a file" "$size" "'$cli' decrypt < '$c'"
peak_row "encrypt, 2 cores" "$size" "taskset -c 0,1 '$cli' encrypt < '$m'"
peak_row "encrypt, through a pipe" "$size" "cat '$m' | '$cli' encrypt"
peak_row "decrypt, through a pipe" "$size" "cat '$c' | '$cli' decrypt"
if [ "$big" -gt 0 ]; then
  peak_row "encrypt, $((big >> 20)) MiB from a file" "$big" "'$cli' encrypt < '$work/big.txt'"
  peak_row "encrypt, $((big >> 20)) MiB, pipe" "$big" "cat '$work/big.txt' | '$cli' encrypt"
fi
