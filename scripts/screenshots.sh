#!/usr/bin/env bash
# Screenshots of every dialog in a non-default state, and of the workbench
# (workbench-*.png, below): runs `quelt edit`
# through the Qt presenter with each script of docs/screenshots/sessions/
# (their snapshot lines write session-*.png, moved to docs/screenshots/). The dialogs
# are taken on Qt's offscreen platform; the whole-screen session runs on a
# 1280x1024 X server (xvfb-run) so that the windows stand where they stand
# on a real screen; the same session runs once more with a window manager
# (icewm) drawing the frames, so that their buttons show
# (session-screen-wm.png), and so do the help-*.txt sessions, whose
# pictures show the help window beside a dialog. Each session starts from a fresh project,
# hello.prj, in a scratch directory.
#   scripts/screenshots.sh [BUILD_DIR]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
quelt=$build/bin/quelt
shots=$root/docs/screenshots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$scratch/xdg
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi
export QUELT_UI=qt

session() { # NAME, then the command that runs quelt
    local name=$1; shift
    echo "== $name"
    mkdir "$scratch/$name"
    (cd "$scratch/$name" && "$@" "$quelt" edit hello.prj hello.c \
        --script "$shots/sessions/$name.txt")
    mv "$scratch/$name"/*.png "$shots"/
}

for script in "$shots"/sessions/*.txt; do
    name=$(basename "$script" .txt)
    [[ $name == screen || $name == help-* ]] && continue
    session "$name" env QT_QPA_PLATFORM=offscreen
done
session screen env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24"

# The workbench on the sample project (a fresh copy of samples/hello for
# each session of docs/screenshots/sessions/workbench/, MARKS.COM on the DOS
# PATH); the dialog session runs on the X server, to show the whole screen.
workbench() { # NAME, then the command that runs quelt-workbench
    local name=$1; shift
    echo "== workbench-$name"
    cp -r "$root/samples/hello" "$scratch/workbench-$name"
    (cd "$scratch/workbench-$name" && VMGATE_DOS_PATH=$build/bin "$@" \
        "$build/bin/quelt-workbench" hello.prj --script "$shots/sessions/workbench/$name.txt")
    mv "$scratch/workbench-$name"/*.png "$shots"/
}
workbench idle env QT_QPA_PLATFORM=offscreen
workbench messages env QT_QPA_PLATFORM=offscreen
workbench file env QT_QPA_PLATFORM=offscreen
workbench dialog env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24"

# A session on a 1280x1024 X server with a window manager drawing the
# frames (icewm, which follows the frame hints: no sizing border and no
# maximize button on a dialog of fixed size) and its task bar at the foot
# of the screen, which the dialogs stay clear of (clock and workspace
# buttons off, so that the picture is the same at every run):
#   wm_session NAME SCRIPT
wm_session() {
    local name=$1 script=$2
    echo "== $name"
    mkdir -p "$scratch/$name" "$scratch/icewm"
    printf 'TaskBarShowClock=0\nTaskBarShowWorkspaces=0\nTaskBarShowCPUStatus=0\nTaskBarShowNetStatus=0\nTaskBarShowMEMStatus=0\n' \
        >"$scratch/icewm/preferences"
    cat >"$scratch/$name.sh" <<EOF
#!/bin/sh
ICEWM_PRIVCFG="$scratch/icewm" icewm >/dev/null 2>&1 &
sleep 1 # the manager takes over the screen
cd "$scratch/$name" && "$quelt" edit hello.prj hello.c --script "$script"
kill \$!
EOF
    chmod +x "$scratch/$name.sh"
    env -u QT_QPA_PLATFORM timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$scratch/$name.sh"
    mv "$scratch/$name"/*.png "$shots"/
}

if command -v icewm >/dev/null; then
    # The screen of the session above, with the manager's frames.
    sed 's/session-screen\.png/session-screen-wm.png/' "$shots/sessions/screen.txt" \
        >"$scratch/screen-wm.txt"
    wm_session screen-wm "$scratch/screen-wm.txt"
    # The help window beside the dialog that asked (help-*.png).
    for script in "$shots"/sessions/help-*.txt; do
        wm_session "$(basename "$script" .txt)" "$script"
    done
else
    echo "== screen-wm and help-* skipped: icewm is not installed (scripts/setup.sh installs it)"
fi
