#!/usr/bin/env bash
# Times `quelt errors` on a compiler log of 1,000,000 lines (70 % messages
# naming 1,000 existing source files, 30 % other output) beside
# `grep -F '(' LOG > FILE` (goal: at most 2x, median of interleaved rounds)
# and `grep -c '('`, and checks that it printed every message (the count of
# an independent extraction with awk); then on a log of LINES / 5 lines that
# all name existing files but none of which has the message form (every line
# is looked at for the default selection); --dos-names on the big log with
# every file in DOS spelling; and Vim's quickfix reading the big log, when
# vim is there.
#   bench/parser/run.sh [BUILD_DIR] [LINES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
lines=${2:-1000000}
quelt=$build/bin/quelt
[[ -x $quelt ]] || { echo "no $quelt: build first (scripts/build.sh build)" >&2; exit 2; }
work=$(mktemp -d /tmp/quelt-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$lines" <<'PY'
import os, random, sys
random.seed(1)
n = int(sys.argv[1])
files = [f"src/mod{i:04d}.c" for i in range(1000)]
os.makedirs("src")
for f in files:
    open(f, "w").write("int x;\n")
msgs = ["error C2065: 'count' : undeclared identifier",
        "warning C4101: 'i' : unreferenced local variable",
        "error C2143: syntax error : missing ';' before 'type'",
        "warning C4018: '<' : signed/unsigned mismatch"]
other = ["Quelt C Compiler Version 1.00 (16-bit)",
         "Part of the Quelt compiler kit.",
         "cl -c -AL -Ox -W3 src/mod0001.c",
         "", "mod0001.c",
         "LINK : warning L4021: no stack segment"]
with open("build.log", "w") as log, open("dos.log", "w") as dos:
    for _ in range(n):
        if random.random() < 0.7:
            f, l, m = random.choice(files), random.randint(1, 5000), random.choice(msgs)
            log.write(f"{f}({l}) : {m}\n")
            # the same message as a DOS compiler names the file: SRC\MOD0001.C
            dos.write(f"{f.upper().replace('/', chr(92))}({l}) : {m}\n")
        else:
            o = random.choice(other)
            log.write(o + "\n")
            dos.write(o + "\n")
with open("names.log", "w") as log:
    for _ in range(n // 5):
        log.write(f"{random.choice(files)}({random.randint(1, 5000)}) no message here\n")
PY
echo "log: $(wc -l < build.log) lines, $(du -h build.log | cut -f1)"

python3 "$root/bench/interleave.py" --runs 11 --goal "quelt errors / grep -F <= 2" -- \
    "quelt errors" "$quelt errors build.log > out-quelt.txt" \
    "grep -F" "grep -F ( build.log > out-grep.txt" \
    "grep -c" "grep -c ( build.log > out-count.txt" || true
# An independent extraction: FILE(LINE) ... : lines whose FILE exists.
expected=$(awk -F'(' '/^src\/mod[0-9]+\.c\([0-9]+\) : / {n++} END {print n + 0}' build.log)
echo "quelt printed $(wc -l < out-quelt.txt) locations; the awk extraction finds $expected"
python3 "$root/bench/interleave.py" --runs 5 -- \
    "quelt errors, no message" "$quelt errors names.log > out-names.txt"
# The same log with every file named as a DOS compiler names it.
python3 "$root/bench/interleave.py" --runs 5 -- \
    "quelt errors" "$quelt errors build.log > out-quelt.txt" \
    "quelt errors --dos-names, DOS spellings" "$quelt errors --dos-names dos.log > out-dos.txt"
cmp -s out-quelt.txt out-dos.txt && echo "--dos-names printed the same locations"
if command -v vim >/dev/null; then
    python3 "$root/bench/interleave.py" --runs 3 --warmup 0 -- \
        "vim quickfix" "vim -Es -u NONE -c 'set efm=%f(%l)\ :\ %m' -c 'cgetfile build.log' -c q"
fi
