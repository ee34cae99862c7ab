#!/usr/bin/env bash
# Runs both first-paint programs RUNS times (default 20) in fresh processes
# on the offscreen platform and prints each one's median in milliseconds.
#   bench/pmwin-qt/run.sh BUILD_DIR [RUNS]
set -euo pipefail
bin=${1:?build directory}/bin
runs=${2:-20}
export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f ms\n", m/1000}'; }
for prog in bench_qt_first_paint bench_qt_bare_dialog; do
    "$bin/$prog" >/dev/null 2>&1 || true # warm the file cache
    printf '%-22s ' "$prog"
    for ((i = 0; i < runs; i++)); do "$bin/$prog" 2>/dev/null; done | median
done
