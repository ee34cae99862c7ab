#!/usr/bin/env bash
# Times rc2ini writing a new profile: 10,000 and 100,000 entries over 1,000
# applications (standard output to /dev/null), and a Python configparser
# script doing the same 100,000-entry job; then 20 writers adding a key each
# to one profile, at once and in turn. Usage: run.sh [BIN_DIR]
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

# 20 writers each adding one key to a 10k-entry profile: all at once (taking
# turns under the lock) and one after another; every key must land.
"$bin/rc2ini" "$work/shared.ini" "$work/10k.rc" > /dev/null
for i in $(seq 20); do printf '"Writers" "Writer%02d" "v"\n' "$i" > "$work/w$i.rc"; done
ms() { echo $(( $(date +%s%N) / 1000000 )); }
cp "$work/shared.ini" "$work/base.ini"
t0=$(ms)
for i in $(seq 20); do "$bin/rc2ini" "$work/shared.ini" "$work/w$i.rc" > /dev/null & done
wait
t1=$(ms)
landed=$("$bin/ini2rc" "$work/shared.ini" | grep -c '^"Writers"')
cp "$work/base.ini" "$work/shared.ini"
t2=$(ms)
for i in $(seq 20); do "$bin/rc2ini" "$work/shared.ini" "$work/w$i.rc" > /dev/null; done
t3=$(ms)
echo "20 writers into a 10k profile: at once $((t1 - t0)) ms ($landed of 20 keys landed), one after another $((t3 - t2)) ms"

python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
small, big, cp = r["rc2ini 10k"], r["rc2ini 100k"], r["configparser 100k"]
print(f"rc2ini 10k:        {small * 1000:8.1f} ms")
print(f"rc2ini 100k:       {big * 1000:8.1f} ms   ratio 100k/10k = {big / small:.1f} (goal < 12)")
print(f"configparser 100k: {cp * 1000:8.1f} ms   rc2ini is {cp / big:.1f}x faster (goal > 1)")
PY
