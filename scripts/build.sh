#!/usr/bin/env bash
# Configures and builds one build tree:
#   scripts/build.sh DIR [cmake options...] [--target TARGET...]
# (without --target everything is built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
options=() targets=()
while (($#)); do
    if [[ $1 == --target ]]; then targets+=("$2"); shift 2; else options+=("$1"); shift; fi
done
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$dir" ${targets[@]:+--target "${targets[@]}"}
