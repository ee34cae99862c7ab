#!/usr/bin/env bash
# The picture of a DOS session in its DOSBox window (docs/screenshots/
# dos-session.png): vmgate runs a small DOS program on an X server of its own
# (xvfb-run); the program writes one line to the screen through the BIOS and
# one through DOS (relayed to vmgate), then waits for a key until vmgate is
# stopped. Needs xvfb-run, xwd and netpbm (xwdtopnm, pnmcut, pnmtopng), nasm
# and dosbox.
#   scripts/dos-screenshot.sh [BUILD_DIR]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# Each tool with the Debian package that has it (scripts/setup.sh installs
# only what the build and the tests need).
for tool in xvfb-run:xvfb xwd:x11-apps xwdtopnm:netpbm pnmcut:netpbm pnmtopng:netpbm nasm:nasm \
    dosbox:dosbox; do
    command -v "${tool%%:*}" >/dev/null ||
        { echo "needs ${tool%%:*} (apt-get install ${tool#*:})" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/show.asm" <<'ASM'
        org     100h
        mov     si, screen
.next:  lodsb
        test    al, al
        jz      .dos
        mov     ah, 0Eh
        xor     bx, bx
        int     10h
        jmp     .next
.dos:   mov     ah, 09h
        mov     dx, relayed
        int     21h
        mov     ah, 00h                 ; wait for a key
        int     16h
        mov     ax, 4C00h
        int     21h
screen  db      'SHOW.COM runs in the DOS session of vmgate.', 13, 10
        db      'What it writes through DOS goes to vmgate', 39, 's standard output.', 13, 10, 0
relayed db      'Hello from DOS', 13, 10, '$'
ASM
nasm -f bin -o "$scratch/SHOW.COM" "$scratch/show.asm"
cat >"$scratch/run.sh" <<RUN
#!/usr/bin/env bash
set -euo pipefail
cd "$scratch"
VMGATE_SESSION=dos HOME="$scratch" TMP="$scratch" "$build/bin/vmgate" SHOW >out.txt &
gate=\$!
sleep 2
xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut 0 0 640 400 | pnmtopng >shot.png
kill -TERM \$gate
wait \$gate || true
RUN
chmod +x "$scratch/run.sh"
xvfb-run -a -s "-screen 0 800x600x24" "$scratch/run.sh"
# The picture in the docs is replaced only by a whole new one.
[[ -s $scratch/shot.png ]] || { echo "no picture was taken" >&2; exit 1; }
mv "$scratch/shot.png" "$root/docs/screenshots/dos-session.png"
echo "docs/screenshots/dos-session.png; vmgate wrote:"
cat "$scratch/out.txt"
