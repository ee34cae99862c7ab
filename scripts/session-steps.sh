#!/usr/bin/env bash
# Pictures of a scripted quelt edit session, one per step: runs the script
# SCRIPT on a copy of samples/sample.rec with a "snapshot screen" line put
# before each of its action lines, through the Qt presenter on a 1280x1024
# X server (xvfb-run), and leaves step-NN.png (the screen before the
# script's NNth action) and final.txt (the invocation string printed) in OUTDIR.
#   scripts/session-steps.sh [SCRIPT] [OUTDIR] [BUILD_DIR]
#   (defaults: samples/edit-session.txt, build/run/steps, build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script=$(realpath "${1:-$root/samples/edit-session.txt}")
out=$(realpath -m "${2:-$root/build/run/steps}")
build=$(cd "${3:-$root/build}" && pwd)
quelt=$build/bin/quelt
[[ -x $quelt ]] || { echo "no $quelt: build first (scripts/build.sh build)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (scripts/setup.sh installs it)" >&2; exit 2; }

mkdir -p "$out"
rm -f "$out"/step-*.png "$out"/final.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$work/xdg
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi
cp "$root/samples/sample.rec" "$work/sample.prj"

# Every line that is not blank or a comment is an action: picture the
# screen before it.
n=0
while IFS= read -r line || [[ -n $line ]]; do
    if [[ $line =~ ^[[:space:]]*(#|$) ]]; then
        printf '%s\n' "$line"
        continue
    fi
    n=$((n + 1))
    printf 'snapshot screen %s/step-%02d.png\n%s\n' "$work" "$n" "$line"
done < "$script" > "$work/steps.txt"

(cd "$work" && QUELT_UI=qt xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$quelt" edit sample.prj hello.c --script steps.txt) > "$out/final.txt"
mv "$work"/step-*.png "$out"/
echo "$n pictures in $out (step-01.png ... step-$(printf %02d "$n").png); the string: $(cat "$out/final.txt")"
