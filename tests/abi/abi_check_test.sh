#!/usr/bin/env bash
# scripts/abi-check.sh against libraries built here, outside the kit's build
# (standin.c, each with soname libqueltopt.so.0): the one that keeps every
# export passes, and so does one that adds an export; one that lacks an
# export, changes one's signature or drops the version node fails. The
# libraries just built pass too.
#   abi_check_test.sh SOURCE-TREE BUILD-TREE
set -euo pipefail
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "abi check test: $*" >&2; exit 1; }

standin() { # NAME NODE DEFINE...
    local name=$1 node=$2; shift 2
    local exports="GETCOMPILEOPTS;"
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

check() { # EXPECTED-STATUS LIBRARY WHAT
    local want=$1 lib=$2 what=$3 got=0
    "$src/scripts/abi-check.sh" "$lib" > "$work/out" 2>&1 || got=$?
    [[ $got == "$want" ]] || { cat "$work/out"; fail "$what: status $got, expected $want"; }
    echo "$what: status $got"
}

check 0 "$(standin same QUELT_0)" "the same exports"
check 0 "$(standin added QUELT_0 -DADDED)" "an export added"
check 1 "$(standin lacking QUELT_0 -DLACKING)" "PARSEERROR missing"
check 1 "$(standin changed QUELT_0 -DCHANGED)" "PARSEERROR with a parameter less"
check 1 "$(standin unversioned "")" "the exports without their version node"
grep -q "PARSEERROR" "$work/out" || fail "the report does not name the export"
for lib in libqueltopt libqueltopt-basic libpmwin; do
    check 0 "$build/bin/$lib.so.0" "$lib of this build"
done
