#!/usr/bin/env bash
# Times rc2ini writing a new profile: 10,000 and 100,000 entries over 1,000
# applications (standard output to /dev/null), and a Python configparser
# script doing the same 100,000-entry job. Usage: run.sh [BIN_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin}
bin=$(cd "$bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_input.py" 10000 "$work/10k.rc"
python3 "$here/make_input.py" 100000 "$work/100k.rc"

hyperfine --style basic --warmup 2 --runs 10 --export-json "$work/times.json" \
    --prepare "rm -f $work/out.ini $work/cp.ini" \
    -n "rc2ini 10k" "$bin/rc2ini $work/out.ini $work/10k.rc > /dev/null" \
    -n "rc2ini 100k" "$bin/rc2ini $work/out.ini $work/100k.rc > /dev/null" \
    -n "configparser 100k" "python3 $here/configparser_write.py $work/100k.rc $work/cp.ini"

"$bin/rc2ini" "$work/out.ini" "$work/100k.rc" > /dev/null
echo "profile of 100k entries: $(stat -c %s "$work/out.ini") bytes, file says: $(file -b "$work/out.ini")"

python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
small, big, cp = r["rc2ini 10k"], r["rc2ini 100k"], r["configparser 100k"]
print(f"rc2ini 10k:        {small * 1000:8.1f} ms")
print(f"rc2ini 100k:       {big * 1000:8.1f} ms   ratio 100k/10k = {big / small:.1f} (goal < 12)")
print(f"configparser 100k: {cp * 1000:8.1f} ms   rc2ini is {cp / big:.1f}x faster (goal > 1)")
PY
