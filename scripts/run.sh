#!/usr/bin/env bash
# The main job: installs what is missing, builds into build/, and shows the
# compile-options dialog on a sample project: a copy of samples/sample.rec
# as build/run/sample.prj (the shipped sample stays as it is), source
# hello.c. With a display (DISPLAY or WAYLAND_DISPLAY) the dialogs open as
# real windows and the invocation string of their OK is printed. Without
# one, the sample record is shown decoded, and a scripted session
# (samples/edit-session.txt) walks the same dialogs headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# Only what the main job runs (quelt, both libraries, the Qt presenter);
# scripts/test.sh builds the rest into the same tree.
"$root/scripts/build.sh" "$root/build" --target main-job
quelt=$root/build/bin/quelt
project=$root/build/run/sample.prj
mkdir -p "$(dirname "$project")"
cp "$root/samples/sample.rec" "$project"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]] && [[ ${QUELT_UI:-} != headless ]]; then
    if [[ $(id -u) -eq 0 && -z ${XDG_RUNTIME_DIR:-} ]]; then
        export XDG_RUNTIME_DIR=$root/build/run/xdg
        mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
    fi
    echo "== quelt edit build/run/sample.prj hello.c   (OK prints the invocation string)"
    status=0
    line=$("$quelt" edit "$project" hello.c) || status=$?
    case $status in
    0) echo "invocation string: $line" ;;
    1) echo "(not confirmed: nothing printed, the project is unchanged)" ;;
    *) exit "$status" ;; # quelt has said why (a display it cannot open: 4)
    esac
    exit 0
fi

export QUELT_UI=headless
echo "== quelt show samples/sample.rec"
"$quelt" show "$root/samples/sample.rec"
echo
echo "== no display: quelt edit build/run/sample.prj hello.c --script samples/edit-session.txt"
line=$("$quelt" edit "$project" hello.c --script "$root/samples/edit-session.txt")
echo "invocation string: $line"
