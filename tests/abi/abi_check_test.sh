#!/usr/bin/env bash
# scripts/abi-check.sh against libraries built here, outside the kit's build
# (standin.c), held to a baseline written here from the first of them: the
# one that keeps every export passes, and so does one that adds an export;
# one that lacks an export, changes one's signature or a parameter's type,
# drops the version node or moves the exports to another fails, and so do
# one without debug information and one with another soname. Each refusal
# must give its own reason, so that a library refused for the wrong one (a
# stand-in that failed to build, a check that failed by itself) does not
# pass for a broken one.
#   abi_check_test.sh SOURCE-TREE [C-COMPILER]
# The stand-ins are built with -g and -O0 whatever the build's flags, one
# after the other; nothing here waits for or races anything.
#   abi_check_test.sh --build SOURCE-TREE BUILD-TREE
# The libraries of BUILD-TREE against the kit's baseline, abi/; skipped
# (status 77) when the build carries no debug information to compare by
# (a build without -g: no CMAKE_BUILD_TYPE, or Release).
set -euo pipefail
fail() { echo "abi check test: $*" >&2; exit 1; }

if [[ ${1:-} == --build ]]; then
    src=$2 build=$3
    libraries=()
    for name in libqueltopt libqueltopt-basic libpmwin; do
        lib=$build/bin/$name.so.0
        [[ -f $lib ]] || fail "$lib was not built"
        sections=$(readelf -S -W "$lib")
        if [[ $sections != *debug_info* ]]; then
            echo "skipped: $lib carries no debug information (build with -g, e.g. RelWithDebInfo)"
            exit 77
        fi
        libraries+=("$lib")
    done
    exec "$src/scripts/abi-check.sh" "${libraries[@]}"
fi

src=$1 cc=${2:-cc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in libqueltopt: standin NAME NODE SONAME DEBUG DEFINE...
# NODE "-" for exports without a version node; DEBUG -g or -g0.
standin() {
    local name=$1 node=$2 soname=$3 debug=$4; shift 4
    local exports="GETCOMPILEOPTS; PARSEERROREX;"
    [[ " $* " == *" -DLACKING "* ]] || exports+=" PARSEERROR;"
    [[ " $* " == *" -DADDED "* ]] && exports+=" QUELTNEWCALL;"
    [[ $node == - ]] && node=""
    echo "$node { global: $exports local: *; };" > "$work/$name.map"
    mkdir -p "$work/$name"
    # The compiler's output goes to standard error: standard output is the
    # library's path.
    "$cc" -std=c99 "$debug" -O0 -fPIC -shared -Wall -Wextra -Werror "$@" -I"$src/QUELTOPT" \
          -Wl,-soname,"$soname" -Wl,--version-script="$work/$name.map" \
          -o "$work/$name/$soname" "$src/tests/abi/standin.c" >&2 ||
        fail "$name: the stand-in does not build"
    echo "$work/$name/$soname"
}

mkdir "$work/abi"
QUELT_ABI_DIR=$work/abi "$src/scripts/abi-check.sh" --update \
    "$(standin baseline QUELT_0 libqueltopt.so.0 -g)" > "$work/out" 2>&1 ||
    { cat "$work/out"; fail "the baseline cannot be written"; }

# STATUS | WHAT abi-check.sh says | NODE | SONAME | DEBUG | DEFINES | the case
cases='
0|keeps the ABI of libqueltopt.so.0|QUELT_0|libqueltopt.so.0|-g||the same exports
0|keeps the ABI of libqueltopt.so.0|QUELT_0|libqueltopt.so.0|-g|-DADDED|an export added
1|breaks the ABI of libqueltopt.so.0|QUELT_0|libqueltopt.so.0|-g|-DLACKING|PARSEERROR missing
1|breaks the ABI of libqueltopt.so.0|QUELT_0|libqueltopt.so.0|-g|-DCHANGED|PARSEERROR with a parameter less
1|breaks the ABI of libqueltopt.so.0|QUELT_0|libqueltopt.so.0|-g|-DWIDER|PARSEERROR with a 32-bit usStartline
1|breaks the ABI of libqueltopt.so.0|-|libqueltopt.so.0|-g||the exports without their version node
1|breaks the ABI of libqueltopt.so.0|QUELT_1|libqueltopt.so.0|-g||the exports in another version node
1|no debug information|QUELT_0|libqueltopt.so.0|-g0||the same exports without debug information
1|no baseline for soname libqueltopt.so.1|QUELT_0|libqueltopt.so.1|-g||the same exports under another soname
'
n=0
while IFS='|' read -r want says node soname debug defines what; do
    [[ -n $want ]] || continue
    n=$((n + 1))
    # shellcheck disable=SC2086 # the defines are words
    lib=$(standin "case$n" "$node" "$soname" "$debug" $defines)
    got=0
    QUELT_ABI_DIR=$work/abi "$src/scripts/abi-check.sh" "$lib" > "$work/out" 2>&1 || got=$?
    [[ $got == "$want" ]] || { cat "$work/out"; fail "$what: status $got, expected $want"; }
    grep -qF -- "$says" "$work/out" || { cat "$work/out"; fail "$what: abi-check does not say: $says"; }
    # A refused change names the export it is about.
    if [[ $says == breaks* && $defines == -D* ]]; then
        grep -q "PARSEERROR\b" "$work/out" || { cat "$work/out"; fail "$what: the report does not name PARSEERROR"; }
    fi
    echo "$what: status $got ($says)"
done <<< "$cases"
