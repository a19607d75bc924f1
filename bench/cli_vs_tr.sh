#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Times brelix-cli encrypt and decrypt against tr (a one-pass byte substitution, the yardstick)
# and openssl enc (AES-256-CTR, what users would otherwise pick), in runs that take turns with
# the yardstick's, and measures peak memory. The output goes to /dev/null, or into a pipe read by
# cat (whose own output goes to /dev/null), as `| gzip` or `| ssh` would read it. Every table has
# a floor: cat doing the same reading and writing with no work between, the fastest that any
# program could go that way; and the number of cores that each row may use.
#
#   bench/cli_vs_tr.sh [BUILD_DIR]      (default: $BUILD_DIR, else build)
#
# SIZE (bytes, default 64 MiB) is the size of the main message, BIG (default 1 GiB; 0 leaves it
# out) of the large one, HUGE (default 0, left out; 4294967296 for 4 GiB) of one more that is
# only piped in; RUNS (default 20) the runs per command. BEFORE=path/to/brelix-cli adds an
# earlier build beside this one for the 20-byte message. The files go into a new folder in
# $TMPDIR (else /tmp), removed at the end: BIG and HUGE need that room twice over.
#
# Each text of the set gets a column: the ordinary text in lines, random lower-case words (1 to 10
# letters, eleven and a full stop a line, 73 bytes), lines of about 100,000 characters, and text
# with accented letters and emoji.
#
# Targets, as ratios of medians, on every text: pinned to 2 cores (taskset -c 0,1) at most 0.4 x
# tr; on all cores at most 0.35 x on SIZE and 0.15 x on BIG; through a pipe at most 0.6 x
# cat | tr; into a pipe at most 0.5 x tr | cat, on SIZE and BIG; BIG and HUGE from a pipe at
# most 1.0 x cat | tr; peak memory at most 0.25 x the input from a file, 1.2 x from a pipe up to
# the memory budget (BRELIX_MEMORY, 256 MiB) and bounded by it beyond; a 20-byte message no
# slower than before. The script reports; it does not fail on a missed target.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)"
size="${SIZE:-$((64 << 20))}"
big="${BIG:-$((1 << 30))}"
huge="${HUGE:-0}"
runs="${RUNS:-20}"
cores="$(nproc)"
cli="$build_dir/cli/brelix-cli"
generate="$build_dir/bench/brelix-sample-text"
for tool in hyperfine python3 /usr/bin/time taskset openssl "$cli" "$generate"; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/cli_vs_tr.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The keys come from the shipped defaults: no settings file, no key variables.
export XDG_CONFIG_HOME="$work/config" HOME="$work"
unset BRELIX_GROK BRELIX_KOD
aes="openssl enc -aes-256-ctr -nosalt -K $(printf '%064d' 0) -iv $(printf '%032d' 0)"

"$generate" "$size" > "$work/message.txt"
"$generate" "$size" --accented > "$work/accented.txt"
"$generate" "$size" --words > "$work/words.txt"
"$generate" "$size" --long-lines > "$work/long.txt"
for text in message accented words long; do
  "$cli" encrypt < "$work/$text.txt" > "$work/$text-cipher.txt"
done
"$cli" encrypt < "$work/message.txt" > "$work/cipher.txt"
"$cli" decrypt < "$work/cipher.txt" | cmp -s - "$work/message.txt" ||
  { echo "the round trip changed the message" >&2; exit 1; }
printf 'Meet me at 7, Heron\n' > "$work/short.txt"  # 20 bytes
if [ "$big" -gt 0 ]; then
  "$generate" "$big" > "$work/big.txt"
  "$cli" encrypt < "$work/big.txt" > "$work/big-cipher.txt"
fi
if [ "$huge" -gt 0 ]; then
  "$generate" "$huge" --words > "$work/huge.txt"
fi
# On the disk before any timing: otherwise the files just made are written back during the first
# runs, and whatever else writes then (a long pipe's temporary files) waits for the disk.
sync

# compare TITLE YARDSTICK RUNS CORES NAME COMMAND [NAME COMMAND ...]: one hyperfine run of all
# the commands; a row per command with its median, its ratio to the yardstick's median and the
# cores it may use.
compare() {
  local title="$1" yardstick="$2" count="$3" used="$4" args=()
  shift 4
  while [ "$#" -gt 0 ]; do
    args+=(-n "$1" "$2")
    shift 2
  done
  hyperfine --style none --warmup 2 --runs "$count" --export-csv "$work/times.csv" "${args[@]}" \
    > /dev/null
  echo
  echo "$title"
  awk -F, -v yardstick="$yardstick" -v cores="$used" '
    NR > 1 { n[++rows] = $1; median[$1] = $4; mean[$1] = $2 }
    END {
      printf "  %-22s %10s %10s %12s %6s\n", "command", "median ms", "mean ms",
        "median / " yardstick, "cores"
      for (i = 1; i <= rows; ++i) {
        printf "  %-22s %10.1f %10.1f %12.2f %6d\n", n[i], median[n[i]] * 1000,
          mean[n[i]] * 1000, median[n[i]] / median[yardstick], cores
      }
    }' "$work/times.csv"
}

m="$work/message.txt" c="$work/cipher.txt"
echo "brelix-cli against tr and openssl enc on $((size >> 20)) MiB ($size bytes) of text in lines;"
echo "$cores cores; medians of $runs runs"

texts=(message words long accented)
fill() {  # fill WRAP COMMAND FILE
  local line="${1//@CMD@/$2}"
  echo "${line//@FILE@/$3}"
}
# by_text TITLE YARDSTICK CORES WRAP [RUNS]: for each text the yardstick, encrypt, decrypt and
# the floor (cat, which only reads and writes) taking turns run by run (bench/in_turn.py: a
# machine whose speed drifts then slows them all alike), each command given by WRAP (@CMD@ the
# tool's command line, @FILE@ the file), then one row per command with its ratio to the
# yardstick, a column per text, and the cores that the rows may use.
by_text() {
  local title="$1" yardstick="$2" used="$3" wrap="$4" count="${5:-$runs}" text row
  declare -A ratio
  for text in "${texts[@]}"; do
    local file="$work/$text.txt" cipher="$work/$text-cipher.txt"
    python3 "$root/bench/in_turn.py" "$count" "$work/times.csv" \
      yardstick "$(fill "$wrap" "tr 'a-z' 'b-za'" "$file")" \
      encrypt "$(fill "$wrap" "'$cli' encrypt" "$file")" \
      decrypt "$(fill "$wrap" "'$cli' decrypt" "$cipher")" \
      floor "$(fill "$wrap" "cat" "$file")"
    while IFS=, read -r name _ _ median _; do
      ratio[$name,$text]="$median"
    done < <(tail -n +2 "$work/times.csv")
  done
  echo
  echo "$title (median / $yardstick; $yardstick's median in ms on the first row; floor: cat)"
  printf "  %-10s" ""; printf " %10s" "${texts[@]}"; printf " %6s\n" cores
  for row in yardstick encrypt decrypt floor; do
    printf "  %-10s" "$row"
    for text in "${texts[@]}"; do
      awk -v m="${ratio[$row,$text]}" -v y="${ratio[yardstick,$text]}" -v row="$row" \
        'BEGIN { if (row == "yardstick") printf " %10.1f", m * 1000; else printf " %10.2f", m / y }'
    done
    printf " %6d\n" "$used"
  done
}

by_text "From a file, all cores:" tr "$cores" "@CMD@ < '@FILE@' > /dev/null"
by_text "From a file, pinned to 2 cores (taskset -c 0,1):" tr 2 \
  "taskset -c 0,1 @CMD@ < '@FILE@' > /dev/null"
# Twice the runs: on a virtual machine a pipe's transfer now and then takes several times as long
# (seen: 1 run in 6 at 1.5 to 6 x the median, for a reader that does nothing but read).
by_text "Through a pipe (cat FILE | ...):" 'cat|tr' "$cores" \
  "cat '@FILE@' | @CMD@ > /dev/null" "$((runs * 2))"
by_text "Into a pipe (... < FILE | cat > /dev/null):" 'tr|cat' "$cores" \
  "@CMD@ < '@FILE@' | cat > /dev/null" "$((runs * 2))"

m="$work/message.txt"
compare "Against openssl enc, from a file, all cores:" tr "$runs" "$cores" \
  tr "tr 'a-z' 'b-za' < '$m' > /dev/null" \
  openssl "$aes < '$m' > /dev/null" \
  encrypt "'$cli' encrypt < '$m' > /dev/null"

# one_path TITLE YARDSTICK WRAP FILE CIPHER RUNS: one large message on one path (WRAP, as for
# by_text): the yardstick, encrypt, decrypt (when CIPHER is not empty) and the floor taking turns,
# a row each with its ratio to the yardstick and the cores it may use.
one_path() {
  local title="$1" yardstick="$2" wrap="$3" file="$4" cipher="$5" count="$6"
  local -a commands=(yardstick "$(fill "$wrap" "tr 'a-z' 'b-za'" "$file")"
    encrypt "$(fill "$wrap" "'$cli' encrypt" "$file")")
  if [ -n "$cipher" ]; then
    commands+=(decrypt "$(fill "$wrap" "'$cli' decrypt" "$cipher")")
  fi
  commands+=(floor "$(fill "$wrap" "cat" "$file")")
  python3 "$root/bench/in_turn.py" "$count" "$work/times.csv" "${commands[@]}"
  echo
  echo "$title (median / $yardstick; floor: cat):"
  awk -F, -v yardstick="$yardstick" -v cores="$cores" '
    NR > 1 { n[++rows] = $1; median[$1] = $4 }
    END {
      printf "  %-10s %10s %12s %6s\n", "command", "median ms", "/ " yardstick, "cores"
      for (i = 1; i <= rows; ++i) {
        printf "  %-10s %10.1f %12.2f %6d\n", n[i], median[n[i]] * 1000,
          median[n[i]] / median["yardstick"], cores
      }
    }' "$work/times.csv"
}

if [ "$big" -gt 0 ]; then
  compare "$((big >> 20)) MiB from a file, all cores:" tr 3 "$cores" \
    tr "tr 'a-z' 'b-za' < '$work/big.txt' > /dev/null" \
    openssl "$aes < '$work/big.txt' > /dev/null" \
    encrypt "'$cli' encrypt < '$work/big.txt' > /dev/null" \
    decrypt "'$cli' decrypt < '$work/big-cipher.txt' > /dev/null"
  one_path "$((big >> 20)) MiB through a pipe (cat FILE | ...), all cores" 'cat|tr' \
    "cat '@FILE@' | @CMD@ > /dev/null" "$work/big.txt" "$work/big-cipher.txt" 5
  one_path "$((big >> 20)) MiB into a pipe (... < FILE | cat > /dev/null), all cores" 'tr|cat' \
    "@CMD@ < '@FILE@' | cat > /dev/null" "$work/big.txt" "$work/big-cipher.txt" 5
fi
if [ "$huge" -gt 0 ]; then
  one_path "$((huge >> 20)) MiB of random words through a pipe, all cores" 'cat|tr' \
    "cat '@FILE@' | @CMD@ > /dev/null" "$work/huge.txt" "" 3
fi

short=(tr "tr 'a-z' 'b-za' < '$work/short.txt' > /dev/null"
  encrypt "'$cli' encrypt < '$work/short.txt' > /dev/null")
if [ -n "${BEFORE:-}" ]; then
  short+=(encrypt-before "'$BEFORE' encrypt < '$work/short.txt' > /dev/null")
fi
compare "A 20-byte message:" encrypt "$((runs * 5))" "$cores" "${short[@]}"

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
peak_row "encrypt, words, from a file" "$size" "'$cli' encrypt < '$work/words.txt'"
peak_row "encrypt, long lines, file" "$size" "'$cli' encrypt < '$work/long.txt'"
peak_row "decrypt, through a pipe" "$size" "cat '$c' | '$cli' decrypt"
if [ "$big" -gt 0 ]; then
  peak_row "encrypt, $((big >> 20)) MiB from a file" "$big" "'$cli' encrypt < '$work/big.txt'"
  peak_row "encrypt, $((big >> 20)) MiB, pipe" "$big" "cat '$work/big.txt' | '$cli' encrypt"
  peak_row "the same, BRELIX_MEMORY=64M" "$big" \
    "cat '$work/big.txt' | BRELIX_MEMORY=64M '$cli' encrypt"
fi
