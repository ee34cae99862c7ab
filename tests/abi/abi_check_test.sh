#!/usr/bin/env bash
# scripts/abi-check.sh against libraries built here, outside the kit's build
# (standin.c, each with soname libqueltopt.so.0), held to the baseline of the
# first of them, written here: the one that keeps every export passes, and
# so does one that adds an export; one that lacks an export, changes one's
# signature or drops the version node fails. The libraries just built pass
# against the kit's own baseline, abi/.
#   abi_check_test.sh SOURCE-TREE BUILD-TREE
set -euo pipefail
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "abi check test: $*" >&2; exit 1; }

standin() { # NAME NODE DEFINE...
    local name=$1 node=$2; shift 2
    local exports="GETCOMPILEOPTS; PARSEERROREX;"
    [[ " $* " == *" -DLACKING "* ]] || exports+=" PARSEERROR;"
    [[ " $* " == *" -DADDED "* ]] && exports+=" QUELTNEWCALL;"
    if [[ -n $node ]]; then
        echo "$node { global: $exports local: *; };" > "$work/$name.map"
    else
        echo "{ global: $exports local: *; };" > "$work/$name.map"
    fi
    mkdir -p "$work/$name"
    cc -std=c99 -g -O0 -fPIC -shared -Wall -Wextra -Werror "$@" -I"$src/QUELTOPT" \
       -Wl,-soname,libqueltopt.so.0 -Wl,--version-script="$work/$name.map" \
       -o "$work/$name/libqueltopt.so.0" "$src/tests/abi/standin.c"
    echo "$work/$name/libqueltopt.so.0"
}

check() { # EXPECTED-STATUS LIBRARY WHAT [BASELINE-DIR]
    local want=$1 lib=$2 what=$3 got=0
    QUELT_ABI_DIR=${4:-} "$src/scripts/abi-check.sh" "$lib" > "$work/out" 2>&1 || got=$?
    [[ $got == "$want" ]] || { cat "$work/out"; fail "$what: status $got, expected $want"; }
    echo "$what: status $got"
}

mkdir "$work/abi"
QUELT_ABI_DIR=$work/abi "$src/scripts/abi-check.sh" --update "$(standin baseline QUELT_0)" > /dev/null
check 0 "$(standin same QUELT_0)" "the same exports" "$work/abi"
check 0 "$(standin added QUELT_0 -DADDED)" "an export added" "$work/abi"
check 1 "$(standin lacking QUELT_0 -DLACKING)" "PARSEERROR missing" "$work/abi"
check 1 "$(standin changed QUELT_0 -DCHANGED)" "PARSEERROR with a parameter less" "$work/abi"
check 1 "$(standin unversioned "")" "the exports without their version node" "$work/abi"
grep -q "PARSEERROR" "$work/out" || fail "the report does not name the export"
for lib in libqueltopt libqueltopt-basic libpmwin; do
    check 0 "$build/bin/$lib.so.0" "$lib of this build"
done
