#!/usr/bin/env bash
# Times `quelt errors` on a compiler log of 1,000,000 lines (70 % messages
# naming 1,000 existing source files, 30 % other output) against
# `grep -c '('` and against Vim's quickfix reading the same log; with
# --dos-names on the same log with every name in DOS spelling; and on a
# log of LINES / 5 lines that all name existing files but none of which has
# the message form (every line is looked at for the default selection).
#   bench/parser/run.sh [BUILD_DIR] [LINES]
# Needs hyperfine and vim (Debian: hyperfine, vim-nox or vim). Not run in CI.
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

hyperfine --warmup 2 --runs 10 --export-markdown "$work/fast.md" \
    -n "quelt errors" "'$quelt' errors build.log > out-quelt.txt" \
    -n "grep -c" "grep -c '(' build.log > out-grep.txt" \
    -n "quelt errors, no message" -i "'$quelt' errors names.log > out-names.txt 2>&1" \
    -n "quelt errors --dos-names, DOS spellings" "'$quelt' errors --dos-names dos.log > out-dos.txt"
# Vim takes seconds a run: fewer runs.
hyperfine --warmup 1 --runs 3 --export-markdown "$work/vim.md" \
    -n "vim quickfix" "vim -Es -u NONE -c 'set efm=%f(%l)\ :\ %m' -c 'cgetfile build.log' -c q"
cat "$work/fast.md"
tail -n 1 "$work/vim.md"
echo "quelt printed $(wc -l < out-quelt.txt) locations; grep counted $(cat out-grep.txt) lines"
