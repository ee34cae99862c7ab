#!/usr/bin/env bash
# The main job: installs what is missing, builds into build/, and shows the
# sample options record (its decoded fields and its invocation string) the
# way the workbench would get them from the library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
export QUELT_UI=${QUELT_UI:-headless}
echo "== quelt show samples/sample.rec"
"$root/build/bin/quelt" show "$root/samples/sample.rec"
