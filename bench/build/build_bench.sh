#!/usr/bin/env bash
# Times the build road on a project of 20 small sources in a DOS session,
# beside one vmgate run of one of them, in the same run (all headless):
#   1. VMGATE_SESSION=dos vmgate MARKS ... SRC/FILE01.C   one compile, one session
#   2. quelt build -j 1                                    20 compiles
#   3. quelt build -j 4                                    20 compiles, 4 sessions
# and, where sessions start at once, the same 20 sources in POSIX sessions
# with a compiler that takes 50 ms (-j 1 against -j 4).
# Goal: the 20-source DOS build in at most 3 times the single run; -j 4
# faster than -j 1 where the machine has 4 cores.
# Usage: bench/build/build_bench.sh [BIN_DIR]   (BIN_DIR: build/bin)
# Needs hyperfine, dosbox, and MARKS.COM in BIN_DIR (the build makes it with nasm).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for tool in hyperfine dosbox python3; do
    command -v $tool >/dev/null || { echo "build_bench: $tool is needed" >&2; exit 1; }
done
[[ -f $bin/MARKS.COM ]] || { echo "build_bench: $bin/MARKS.COM is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/tmp"
sources=
for i in $(seq -w 1 20); do
    printf 'int f%s;\n#warning file %s\nint g%s;\n' "$i" "$i" "$i" > "$work/src/file$i.c"
    sources+="${sources:+;}src/file$i.c"
done
cat > "$work/dos.rc" <<RC
"Build" "Sources" "$sources"
"Build" "Compiler" "MARKS"
"Build" "Session" "dos"
"Build" "DosPath" "$bin"
RC
cat > "$work/posix.rc" <<RC
"Build" "Sources" "$sources"
"Build" "Compiler" "./cc.sh"
"Build" "Session" "posix"
RC
printf '#!/bin/sh\nsleep 0.05\nfor a; do s=$a; done\necho "$s(2) : warning C4000: x"\n' > "$work/cc.sh"
chmod +x "$work/cc.sh"
"$bin/rc2ini" "$work/dos.prj.ini" "$work/dos.rc" > /dev/null
"$bin/rc2ini" "$work/posix.prj.ini" "$work/posix.rc" > /dev/null

export TMP=$work/tmp TMPDIR=$work/tmp HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export VMGATE_DOS_WINDOW=0
unset DISPLAY
cd "$work"
hyperfine -N --warmup 2 --min-runs 10 --output=null --export-json "$work/dos.json" \
    --export-markdown "$work/dos.md" \
    -n "one vmgate run (1 source)" \
    "env VMGATE_SESSION=dos VMGATE_DOS_PATH=$bin $bin/vmgate MARKS /Ot /G2 SRC/FILE01.C" \
    -n "quelt build, 20 sources, -j 1" "$bin/quelt build dos.prj -j 1" \
    -n "quelt build, 20 sources, -j 4" "$bin/quelt build dos.prj -j 4"
hyperfine -N --warmup 1 --min-runs 5 --output=null --export-json "$work/posix.json" \
    --export-markdown "$work/posix.md" \
    -n "POSIX, 20 sources of 50 ms, -j 1" "$bin/quelt build posix.prj -j 1" \
    -n "POSIX, 20 sources of 50 ms, -j 4" "$bin/quelt build posix.prj -j 4"
echo
echo "DOS session ($(nproc) cores):"; cat "$work/dos.md"
echo; echo "POSIX sessions:"; cat "$work/posix.md"
python3 - "$work/dos.json" "$work/posix.json" <<'PY'
import json, sys
d = [r["mean"] for r in json.load(open(sys.argv[1]))["results"]]
p = [r["mean"] for r in json.load(open(sys.argv[2]))["results"]]
print()
print("20-source DOS build, -j 1: %.2f x one vmgate run (goal: at most 3)" % (d[1] / d[0]))
print("20-source DOS build, -j 4: %.2f x one vmgate run" % (d[2] / d[0]))
print("DOS -j 4 against -j 1: %.2f x the time" % (d[2] / d[1]))
print("POSIX -j 4 against -j 1: %.2f x the time" % (p[1] / p[0]))
PY
[[ -z $(ls -A "$work/tmp") ]] || { echo "build_bench: TMP is not empty" >&2; exit 1; }
