#!/usr/bin/env bash
# Times a DOS session: what vmgate adds to a DOS program's own run, beside
# DOSBox's bare start (all headless, output to /dev/null):
#   1. dosbox -c exit                           DOSBox starting and quitting
#   2. dosbox -c HELLO -c exit                  the program run in DOSBox directly
#   3. VMGATE_SESSION=dos vmgate HELLO          the same through vmgate and VMEXEC.COM
# Every DOSBox runs with the same private configuration as vmgate's.
# Usage: bench/relay/dos_bench.sh [BIN_DIR]   (BIN_DIR: build/bin)
# Needs hyperfine, dosbox and nasm.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for tool in hyperfine dosbox nasm; do
    command -v $tool >/dev/null || { echo "dos_bench: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nasm -f bin -o "$work/HELLO.COM" "$root/tests/vmgate/dos/hello.asm"
cat >"$work/bench.cnf" <<'CNF'
[sdl]
output=surface
waitonerror=false
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
[dos]
keyboardlayout=none
CNF
export TMP=$work HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VMGATE_DOS_WINDOW=0
unset DISPLAY
cd "$work"
hyperfine -N --warmup 2 --min-runs 15 --output=null --export-markdown "$work/dos.md" \
    -n "dosbox bare start" "dosbox -conf bench.cnf -c exit" \
    -n "HELLO.COM in dosbox" "dosbox -conf bench.cnf -c 'mount c .' -c c: -c HELLO -c exit" \
    -n "HELLO.COM through vmgate" "env VMGATE_SESSION=dos $bin/vmgate HELLO"
echo
echo "DOS session:"; cat "$work/dos.md"
