#!/usr/bin/env bash
# Times `quelt cmdline --defaults a.c` RUNS times (default 20) in fresh
# processes with an X display there (an Xvfb of its own) and prints the
# medians in milliseconds:
#   display         the build-only call as it runs now: no Qt is started
#   display, Qt     the same call with QT_SCALE_FACTOR=1, which makes the
#                   screen query start the Qt presenter (what every call with
#                   a display paid before the presenter started on need)
#   headless        QUELT_UI=headless, for reference
# A build-only call reads no screen now, so the three rows time the same
# work; bench/host/windowless.sh compares the calls that show no window with
# and without DISPLAY, interleaved.
#   bench/pmwin-qt/cmdline.sh BUILD_DIR [RUNS]
set -euo pipefail
quelt=$(cd "${1:?build directory}" && pwd)/bin/quelt
runs=${2:-20}
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
work=$(mktemp -d)
chmod 700 "$work"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null &
xvfb=$!
exec 3>&-
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for ((i = 0; i < 50; i++)); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(tr -d '\n' <"$work/display")
cd "$work"
export XDG_RUNTIME_DIR=$work
unset QUELT_UI QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f ms\n", m}'; }
timed() {
    "$@" >/dev/null 2>&1 # warm the file cache
    for ((i = 0; i < runs; i++)); do
        local t0=$EPOCHREALTIME
        "$@" >/dev/null
        awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.3f\n", (b - a) * 1000}'
    done | median
}
printf '%-14s ' "display"; timed env DISPLAY="$display" "$quelt" cmdline --defaults a.c
printf '%-14s ' "display, Qt"; timed env DISPLAY="$display" QT_SCALE_FACTOR=1 "$quelt" cmdline --defaults a.c
printf '%-14s ' "headless"; timed env QUELT_UI=headless "$quelt" cmdline --defaults a.c
