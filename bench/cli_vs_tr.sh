#!/usr/bin/env bash
# Times brelix-cli encrypt and decrypt of a generated message against tr doing a byte
# substitution of the same file, in one hyperfine run, and measures their peak memory.
#
#   bench/cli_vs_tr.sh [BUILD_DIR]      (default: $BUILD_DIR, else build)
#
# SIZE (bytes, default 64 MiB) sets the message size, RUNS (default 20) the runs per command.
# Targets: each brelix-cli command at most 1.5 times the time of tr, and a peak resident set
# at most 6 times the input's size. The script reports; it does not fail on a missed target.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)"
size="${SIZE:-$((64 << 20))}"
runs="${RUNS:-20}"
cli="$build_dir/cli/brelix-cli"
generate="$build_dir/bench/brelix-sample-text"
for tool in hyperfine /usr/bin/time "$cli" "$generate"; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The keys come from the shipped defaults: no settings file, no key variables.
export XDG_CONFIG_HOME="$work/config" HOME="$work"
unset BRELIX_GROK BRELIX_KOD

"$generate" "$size" > "$work/message.txt"
"$cli" encrypt < "$work/message.txt" > "$work/cipher.txt"
"$cli" decrypt < "$work/cipher.txt" | cmp -s - "$work/message.txt" ||
  { echo "the round trip changed the message" >&2; exit 1; }

echo "brelix-cli against tr on $((size >> 20)) MiB ($size bytes) of text in lines:"
hyperfine --style basic --warmup 3 --runs "$runs" --export-csv "$work/times.csv" \
  -n tr "tr 'a-z' 'b-za' < '$work/message.txt' > /dev/null" \
  -n encrypt "'$cli' encrypt < '$work/message.txt' > /dev/null" \
  -n decrypt "'$cli' decrypt < '$work/cipher.txt' > /dev/null"

peak() {  # the maximum resident set size of a command, in KiB
  /usr/bin/time -f '%M' "$@" 2>&1 > /dev/null | tail -n 1
}
tr_kib="$(peak tr 'a-z' 'b-za' < "$work/message.txt")"
encrypt_kib="$(peak "$cli" encrypt < "$work/message.txt")"
decrypt_kib="$(peak "$cli" decrypt < "$work/cipher.txt")"

echo
awk -F, -v size="$size" -v tr_kib="$tr_kib" -v encrypt_kib="$encrypt_kib" \
  -v decrypt_kib="$decrypt_kib" '
  NR > 1 { mean[$1] = $2; median[$1] = $4 }
  END {
    printf "%-8s %10s %10s %14s %14s %10s\n", "command", "mean ms", "median ms",
      "mean / tr", "median / tr", "peak / input"
    kib["tr"] = tr_kib; kib["encrypt"] = encrypt_kib; kib["decrypt"] = decrypt_kib
    split("tr encrypt decrypt", names, " ")
    for (i = 1; i <= 3; ++i) {
      n = names[i]
      printf "%-8s %10.1f %10.1f %14.2f %14.2f %10.2f\n", n, mean[n] * 1000, median[n] * 1000,
        mean[n] / mean["tr"], median[n] / median["tr"], kib[n] * 1024 / size
    }
    for (i = 2; i <= 3; ++i) {
      n = names[i]
      printf "%s: time %s (target 1.5 x tr), memory %s (target 6 x input)\n", n,
        mean[n] / mean["tr"] <= 1.5 ? "within target" : "OVER target",
        kib[n] * 1024 / size <= 6 ? "within target" : "OVER target"
    }
  }' "$work/times.csv"
