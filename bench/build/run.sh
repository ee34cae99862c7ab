#!/usr/bin/env bash
# Times a fresh build of a source tree as scripts/build.sh makes it (a new
# build directory, every target): wall time, CPU time (user + system, what a
# 2-core machine feels), and the ten slowest units from ninja's log.
#   bench/build/run.sh [SOURCE_DIR] [JOBS]
# SOURCE_DIR defaults to this tree; give another checkout (git worktree or
# git archive) to compare. JOBS defaults to every core.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
src=$(cd "${1:-$here}" && pwd)
jobs=${2:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "source $src, $jobs jobs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
TIMEFORMAT='wall %R s, CPU %U s user + %S s system'
time CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$src/scripts/build.sh" "$work/build" >/dev/null
echo "slowest units (ms):"
awk 'NR > 1 {print $2 - $1, $4}' "$work/build/.ninja_log" | sort -rn | head -10
