#!/usr/bin/env bash
# The main job: installs what is missing, builds into build/, and opens the
# workbench (quelt-workbench) on the sample project: a fresh copy of
# samples/hello in build/run/hello/ (the shipped one stays as it is), whose
# compiler is MARKS.COM in a DOS session (on the DOS PATH from build/bin/).
# With a display (DISPLAY or WAYLAND_DISPLAY) the window opens there.
# Without one, the sample record is shown decoded, and the scripted session
# samples/workbench-session.txt runs on an X server of its own (xvfb-run):
# options changed and saved, the project built, its messages tagged, the
# first one's file shown at its line; its pictures land in build/run/
# (workbench-1-open.png ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# Only what the main job runs (quelt, the workbench, both libraries, the
# relay and its DOS side, MARKS.COM, the Qt presenter); scripts/test.sh
# builds the rest into the same tree.
"$root/scripts/build.sh" "$root/build" --target main-job
bin=$root/build/bin
run=$root/build/run
project=$run/hello
rm -rf "$project"
mkdir -p "$run"
cp -r "$root/samples/hello" "$project"
export VMGATE_DOS_PATH=$bin

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]] && [[ ${QUELT_UI:-} != headless ]]; then
    if [[ $(id -u) -eq 0 && -z ${XDG_RUNTIME_DIR:-} ]]; then
        export XDG_RUNTIME_DIR=$run/xdg
        mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
    fi
    echo "== quelt-workbench build/run/hello/hello.prj   (Build All, then pick a message)"
    cd "$project"
    exec "$bin/quelt-workbench" hello.prj
fi

echo "== quelt show samples/sample.rec"
QUELT_UI=headless "$bin/quelt" show "$root/samples/sample.rec"
echo
echo "== no display: quelt-workbench build/run/hello/hello.prj --script samples/workbench-session.txt"
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$run/xdg
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
rm -f "$run"/workbench-*.png
# The window works in the project's directory: the pictures are taken there.
(cd "$project" && env -u QT_QPA_PLATFORM QUELT_UI=qt xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$bin/quelt-workbench" hello.prj --script "$root/samples/workbench-session.txt")
mv "$project"/workbench-*.png "$run"/
echo "the session's pictures:"
ls "$run"/workbench-*.png
