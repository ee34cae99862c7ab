#!/usr/bin/env bash
# Calls that show no window, with an X display there (an Xvfb of its own)
# and without DISPLAY, in interleaved rounds (bench/interleave.py):
#   quelt cmdline RECORD x.c   (GETCOMPILEOPTS with bit 1: a build without dialog)
#   quelt show RECORD
#   quelt errors LOG           (samples/build.log, from samples/)
# Goal: with DISPLAY set each costs at most 1.05x its time without. Where
# strace is installed, also counts the connections each makes to the display
# (goal: none).
#   bench/host/windowless.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-31}
quelt=$build/bin/quelt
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
export XDG_RUNTIME_DIR=$work
unset QUELT_UI QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
cd "$root/samples"
rec=$root/samples/sample.rec
calls=("cmdline $rec x.c" "show $rec" "errors build.log")
names=(cmdline show errors)
pairs=() goals=()
for i in "${!calls[@]}"; do
    n=${names[$i]}
    pairs+=("$n, display" "env DISPLAY=$display $quelt ${calls[$i]}"
            "$n, no display" "unset DISPLAY -- $quelt ${calls[$i]}")
    goals+=(--goal "$n, display / $n, no display <= 1.05")
done
python3 "$root/bench/interleave.py" --runs "$runs" --warmup 3 "${goals[@]}" -- "${pairs[@]}" || true
if command -v strace >/dev/null; then
    for i in "${!calls[@]}"; do
        # shellcheck disable=SC2086
        n=$(DISPLAY=$display strace -f -e trace=connect "$quelt" ${calls[$i]} 2>&1 >/dev/null |
            grep -c 'X11-unix' || true)
        echo "${names[$i]}: $n connections to the display"
    done
fi
