#!/usr/bin/env bash
# Makes the workbench's sample project in DIR (made if missing): the
# sources of samples/src in DIR/src, the sample record as DIR/sample.prj,
# and its build settings DIR/sample.prj.ini written by rc2ini: sources
# src/hello.c and src/util.c, a POSIX session, and as the compiler
# DIR/cl.sh, which prints for each source the lines samples/build.log holds
# for it (a compiler's own output) and ends with 2 after an error.
#   scripts/workbench-sample.sh DIR [BUILD_DIR]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
build=$(cd "${2:-$root/build}" && pwd)
mkdir -p "$dir/src"
cp "$root"/samples/src/* "$dir/src/"
cp "$root/samples/sample.rec" "$dir/sample.prj"
cp "$root/samples/build.log" "$dir/build.log"
cat > "$dir/cl.sh" <<'CL'
#!/bin/sh
# cl.sh SWITCHES... SOURCE: the messages build.log holds for SOURCE.
for arg; do src=$arg; done
here=$(dirname "$0")
printf 'cl %s\n' "$*"
awk -v src="$src" '
    { sub(/\r$/, "") }
    /^cl / { on = ($NF == src); next }
    /^$/ { on = 0 }
    on { print; if ($0 ~ /: error /) bad = 1 }
    END { exit bad ? 2 : 0 }' "$here/build.log"
CL
chmod +x "$dir/cl.sh"
printf '%s\n' '"Build" "Sources" "src/hello.c;src/util.c"' '"Build" "Compiler" "./cl.sh"' \
    '"Build" "Session" "posix"' > "$dir/settings.rc"
rm -f "$dir/sample.prj.ini"
"$build/bin/rc2ini" "$dir/sample.prj.ini" "$dir/settings.rc" > /dev/null
rm "$dir/settings.rc"
