#!/usr/bin/env bash
# Times vmgate against running the same command directly, output to /dev/null:
#   1. start-up: `vmgate true` against `sh -c true`
#   2. throughput: relaying 100 MB of output against `sh -c 'cat FILE'`, with
#      `cat FILE > NEWFILE` beside them: the cost of writing the output into
#      any file, which a relay through a file cannot go below
# Usage: bench/relay/relay_bench.sh [BIN_DIR] [SIZE_MB]   (BIN_DIR: build/bin)
# Needs hyperfine; the relay file goes to TMP (default: a fresh directory in /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
size_mb=${2:-100}
command -v hyperfine >/dev/null || { echo "relay_bench: hyperfine is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMP=${TMP:-$work}
data=$work/data
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$data"

hyperfine -N --warmup 20 --min-runs 200 --output=null \
    --export-markdown "$work/latency.md" \
    "$bin/vmgate true" "sh -c true"
hyperfine -N --warmup 2 --min-runs 15 --output=null \
    --prepare "rm -f $work/copy" --export-markdown "$work/throughput.md" \
    "$bin/vmgate cat $data" "sh -c 'cat $data'" "sh -c 'cat $data > $work/copy'"

echo
echo "start-up:"; cat "$work/latency.md"
echo "throughput (${size_mb} MB):"; cat "$work/throughput.md"
