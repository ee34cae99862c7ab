#!/usr/bin/env bash
# Times rc2ini and ini2rc on 1,000,000 entries over 1,000 applications beside
# their anchors, in interleaved rounds (bench/interleave.py):
#   rc2ini writing a new profile (its messages to /dev/null)  vs  cat of its input
#   the same job in Python's configparser                     vs  rc2ini
#   ini2rc listing that profile (to /dev/null)                vs  cat of the profile
#   and cp of the profile rc2ini writes, for scale.
# Goals: rc2ini at most 15x the cat, ini2rc at most 10x. Then the scaling
# from 10,000 to 100,000 entries, and 20 writers adding a key each to one
# profile, at once and in turn. Files live in DIR (default: a new directory
# in /tmp); rc2ini forces its profile to disk before the rename, so DIR's disk
# is part of the figure.
#   bench/profile/run.sh [BIN_DIR] [DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin}
bin=$(cd "$bin" && pwd)
work=$(mktemp -d "${2:-/tmp}/quelt-profile-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
t="python3 $here/../interleave.py"

python3 "$here/make_input.py" 10000 10k.rc
python3 "$here/make_input.py" 100000 100k.rc
python3 "$here/make_input.py" 1000000 1m.rc
"$bin/rc2ini" 1m.ini 1m.rc > /dev/null
echo "input: $(wc -l < 1m.rc) lines, $(stat -c %s 1m.rc) bytes;" \
     "profile: $(stat -c %s 1m.ini) bytes, file says: $(file -b 1m.ini)"

echo "== 1,000,000 entries"
$t --runs 11 --prepare "rm -f out.ini cp.ini" \
    --goal "rc2ini 1M / cat input <= 15" --goal "ini2rc 1M / cat profile <= 10" -- \
    "rc2ini 1M" "$bin/rc2ini out.ini 1m.rc > /dev/null" \
    "cat input" "cat 1m.rc > /dev/null" \
    "ini2rc 1M" "$bin/ini2rc 1m.ini > /dev/null" \
    "cat profile" "cat 1m.ini > /dev/null" \
    "cp profile" "cp 1m.ini cp.ini" || true
echo "== against Python's configparser (1,000,000 entries)"
$t --runs 3 --warmup 0 --prepare "rm -f out.ini cp.ini" \
    --goal "rc2ini 1M / configparser 1M <= 1" -- \
    "rc2ini 1M" "$bin/rc2ini out.ini 1m.rc > /dev/null" \
    "configparser 1M" "python3 $here/configparser_write.py 1m.rc cp.ini" || true
echo "== scaling"
$t --runs 7 --prepare "rm -f out.ini" --goal "rc2ini 100k / rc2ini 10k <= 12" -- \
    "rc2ini 10k" "$bin/rc2ini out.ini 10k.rc > /dev/null" \
    "rc2ini 100k" "$bin/rc2ini out.ini 100k.rc > /dev/null" || true

# 20 writers each adding one key to a 10k-entry profile: all at once (taking
# turns under the lock) and one after another; every key must land.
"$bin/rc2ini" shared.ini 10k.rc > /dev/null
for i in $(seq 20); do printf '"Writers" "Writer%02d" "v"\n' "$i" > "w$i.rc"; done
ms() { echo $(( $(date +%s%N) / 1000000 )); }
cp shared.ini base.ini
t0=$(ms)
for i in $(seq 20); do "$bin/rc2ini" shared.ini "w$i.rc" > /dev/null & done
wait
t1=$(ms)
landed=$("$bin/ini2rc" shared.ini | grep -c '^"Writers"')
cp base.ini shared.ini
t2=$(ms)
for i in $(seq 20); do "$bin/rc2ini" shared.ini "w$i.rc" > /dev/null; done
t3=$(ms)
echo "20 writers into a 10k profile: at once $((t1 - t0)) ms ($landed of 20 keys landed), one after another $((t3 - t2)) ms"

# Keys rewritten in one open: the peak resident size must not grow with the
# number of writes (10,000 against 1,000,000 and 5,000,000; never read:
# bounded once past a million records, 5,000,000 against 20,000,000).
echo "== keys rewritten in one open"
for kind in one turns unread; do
    for n in 10000 1000000 5000000 $([[ $kind == unread ]] && echo 20000000); do
        rm -f rewrite.ini
        "$bin/profile_rewrite_bench" rewrite.ini "$n" "$kind"
    done
done
