#!/usr/bin/env bash
# Times vmgate against running the same command directly:
#   1. start-up: `vmgate true` against `sh -c true`, output to /dev/null
#   2. throughput: relaying SIZE_MB of output, `vmgate cat FILE` against
#      `sh -c 'cat FILE'`, side by side, once into a pipe and once into a
#      file; the relay's share of the direct throughput is printed for each
#      (the goal is 80 % or more). Into a file, `cat` copies in the kernel
#      when it runs directly, which its output pipe rules out under vmgate;
#      the same with `dd`, which reads and writes like most programs, shows
#      what the relay itself costs.
#   3. a floor for the relay into a file: `sh -c 'cat FILE | cat'` into a
#      file, a command whose output goes through one pipe, as it does under
#      vmgate.
# Usage: bench/relay/relay_bench.sh [BIN_DIR] [SIZE_MB] [RUNS]  (BIN_DIR: build/bin)
# Needs hyperfine; the relay file goes to TMP (default: a fresh directory in /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
size_mb=${2:-100}
runs=${3:-40}
command -v hyperfine >/dev/null || { echo "relay_bench: hyperfine is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMP=${TMP:-$work}
data=$work/data
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$data"

hyperfine -N --warmup 20 --min-runs 200 --output=null \
    --export-markdown "$work/latency.md" \
    "$bin/vmgate true" "sh -c true"

# Mean seconds of the two commands, relay first, from hyperfine's CSV.
share() {
    awk -F, 'NR == 2 { relay = $2 } NR == 3 { direct = $2 }
        END { printf "%.1f ms relayed, %.1f ms direct: %.0f %% of direct throughput\n",
              relay * 1000, direct * 1000, 100 * direct / relay }' "$1"
}

# name, output, command
cases=(
    "cat-pipe" pipe "cat $data"
    "cat-file" "$work/out" "cat $data"
    "dd-file" "$work/out" "dd if=$data bs=128K status=none"
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
    name=${cases[i]} output=${cases[i + 1]} command=${cases[i + 2]}
    hyperfine -N --warmup 3 --runs "$runs" --output="$output" \
        --export-csv "$work/$name.csv" --export-markdown "$work/$name.md" \
        "$bin/vmgate $command" "sh -c '$command'" >/dev/null
done
hyperfine -N --warmup 3 --runs "$runs" --output="$work/out" \
    --export-csv "$work/floor.csv" "sh -c 'cat $data | cat'" >/dev/null

echo
echo "start-up:"; cat "$work/latency.md"
for ((i = 0; i < ${#cases[@]}; i += 3)); do
    name=${cases[i]}
    echo "throughput, ${name%-*} into a ${name#*-} (${size_mb} MB):"; cat "$work/$name.md"
    share "$work/$name.csv"
done
awk -F, 'NR == 2 { printf "floor, cat through one pipe into a file: %.1f ms\n", $2 * 1000 }' \
    "$work/floor.csv"
