#!/usr/bin/env bash
# A stress run of DOS sessions: RUNS sessions of vmgate, PARALLEL at a time,
# each running a DOS program in a headless DOSBox while LOAD busy loops keep
# every core busy. Half the sessions run BIG.COM (1 MiB of output, exit 0),
# the other half HELLO.COM N (its greeting, exit N); every output and exit
# status is checked against what the program gives. Prints the figures: runs,
# wrong outputs, wrong statuses, starts that were retried, and the time per
# session; every wrong run is listed with vmgate's messages.
# Usage: bench/relay/dos_stress.sh [BIN_DIR] [RUNS] [PARALLEL] [LOAD]
#        (defaults: build/bin, 500, 20, the number of cores; DOS_STRESS_WINDOW=1
#        with DISPLAY set runs the sessions in windows on that display)
# Needs dosbox and nasm. Not run by the tests (it takes minutes).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
runs=${2:-500}
parallel=${3:-20}
load=${4:-$(nproc)}
for tool in dosbox nasm; do
    command -v $tool >/dev/null || { echo "dos_stress: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
loaders=()
cleanup() {
    for p in "${loaders[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
for name in hello big; do
    nasm -f bin -i "$root/tests/vmgate/dos/" -o "$work/${name^^}.COM" "$root/tests/vmgate/dos/$name.asm"
done
# What BIG.COM prints: byte i is i mod 251.
python3 -c "import sys; sys.stdout.buffer.write(bytes(i % 251 for i in range(1 << 20)))" \
    >"$work/big.expected"
mkdir "$work/tmp" "$work/results"

for ((i = 0; i < load; i++)); do
    (while :; do :; done) &
    loaders+=($!)
done

# One session: writes "RUN STATUS-OK OUTPUT-OK MILLISECONDS EXIT" to results/RUN.res, and
# vmgate's messages to results/RUN.err.
one() {
    local k=$1 code want out start end
    cd "$work"
    start=$(date +%s%N)
    if ((k % 2 == 0)); then
        want=0
        set +e
        env TMP="$work/tmp" VMGATE_SESSION=dos VMGATE_DOS_WINDOW="$window" "$bin/vmgate" BIG \
            >"results/$k.out" 2>"results/$k.err"
        code=$?
        set -e
        cmp -s "results/$k.out" big.expected && out=1 || out=0
    else
        want=$((k % 200))
        set +e
        env TMP="$work/tmp" VMGATE_SESSION=dos VMGATE_DOS_WINDOW="$window" "$bin/vmgate" HELLO "$want" \
            >"results/$k.out" 2>"results/$k.err"
        code=$?
        set -e
        [[ $(cat "results/$k.out") == $'Hello from DOS\r\n[ '"$want"$' ]\r' ]] && out=1 || out=0
    fi
    end=$(date +%s%N)
    [[ $code == "$want" ]] && ok=1 || ok=0
    echo "$k $ok $out $(((end - start) / 1000000)) $code" >"results/$k.res"
    rm -f "results/$k.out"
}
export -f one
# Headless unless DOS_STRESS_WINDOW=1 and a display is there: then each
# session is a DOSBox window on DISPLAY.
window=0
[[ ${DOS_STRESS_WINDOW:-} == 1 && -n ${DISPLAY:-} ]] && window=1
export work bin window

t0=$(date +%s)
seq 1 "$runs" | xargs -P "$parallel" -I{} bash -c 'one {}'
t1=$(date +%s)

cat "$work"/results/*.res | sort -n >"$work/all"
read -r n bad_status bad_out mean < <(awk '{ n++; if (!$2) s++; if (!$3) o++; sum += $4 }
    END { printf "%d %d %d %.0f\n", n, s, o, sum / n }' "$work/all")
median=$(awk '{ print $4 }' "$work/all" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
slowest=$(awk '{ print $4 }' "$work/all" | sort -n | tail -1)
echo "$n DOS sessions, $parallel at a time, $load busy loops: $bad_status wrong statuses, $bad_out wrong outputs"
echo "per session: mean $mean ms, median $median ms, slowest $slowest ms; $((t1 - t0)) s in all"
retried=$(cat "$work"/results/*.err | grep -c "started once more" || true)
echo "starts retried: $retried"
cat "$work"/results/*.err | grep "started once more" | sed 's/^vmgate: //' | sort | uniq -c |
    sort -rn | head -5 || true
awk '!$2 || !$3 { print $1 }' "$work/all" | while read -r k; do
    echo "run $k: exit $(awk '{print $5}' "$work/results/$k.res"), $(tr '\n' ' ' <"$work/results/$k.err")"
done
leftover=$(find "$work/tmp" -mindepth 1 | wc -l || true)
echo "left in TMP: $leftover"
