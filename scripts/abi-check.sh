#!/usr/bin/env bash
# Checks the kit's shared libraries against the ABI of this version, kept in
# abi/ (one abidw file per soname), with abidiff (abigail-tools):
#   scripts/abi-check.sh [LIBRARY...]            compare (default: the libraries of build/)
#   scripts/abi-check.sh --update [LIBRARY...]   write the baseline from them
# A library passes when every export of its baseline is still there with the
# same version node, the same signature and the same types; exports may be
# added. It fails when one is removed or changed, when its soname has no
# baseline (a new soname is a new ABI: --update, with the major version
# raised), or when it carries no debug information to compare types by.
# The window system's private interface (version node QUELT_PRIVATE) is left
# out (abi/suppressions.ini). Exit status: 0 all pass, 1 a library fails.
# QUELT_ABI_DIR names another folder for the baseline files (the tests' own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
abi=${QUELT_ABI_DIR:-$root/abi}
suppressions=$root/abi/suppressions.ini
update=false
if [[ ${1:-} == --update ]]; then update=true; shift; fi
libraries=("$@")
if ((${#libraries[@]} == 0)); then
    for name in libqueltopt libqueltopt-basic libpmwin; do
        libraries+=("$root/build/bin/$name.so.0")
    done
fi
# Only the public headers' types count; private types stay out of the files.
headers=(--hf "$root/QUELTOPT/queltopt.h" --hf "$root/platform/pmwin/pmwin.h")

soname_of() { # a file readelf can read
    local dynamic
    dynamic=$(readelf -d -W "$1")
    sed -n 's/.*Library soname: \[\(.*\)\]/\1/p' <<< "$dynamic"
}

status=0
for lib in "${libraries[@]}"; do
    [[ -f $lib ]] || { echo "abi-check: $lib: no such library" >&2; status=1; continue; }
    # The section list is read whole and looked at without a pipe: nothing
    # here can stop readelf early, so the answer does not depend on timing.
    if ! sections=$(readelf -S -W "$lib" 2>&1); then
        echo "abi-check: $lib: readelf cannot read it: $sections" >&2
        status=1; continue
    fi
    soname=$(soname_of "$lib")
    if [[ -z $soname ]]; then
        echo "abi-check: $lib: no soname" >&2; status=1; continue
    fi
    if [[ $sections != *debug_info* ]]; then
        echo "abi-check: $lib: no debug information (build with -g, e.g. RelWithDebInfo)" >&2
        status=1; continue
    fi
    baseline=$abi/$soname.abi
    if $update; then
        # Paths of the sources relative to the tree, so the file is the same in every clone.
        # Written whole or not at all: a failed abidw leaves the old baseline.
        if ! dump=$(abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types \
                          "${headers[@]}" --suppressions "$suppressions" "$lib"); then
            echo "abi-check: $lib: abidw failed" >&2; status=1; continue
        fi
        from="path='$root/" to="path='"
        printf '%s\n' "${dump//"$from"/"$to"}" > "$baseline.new"
        mv "$baseline.new" "$baseline"
        echo "abi-check: wrote $(basename "$baseline")"
        continue
    fi
    if [[ ! -f $baseline ]]; then
        echo "abi-check: $lib: no baseline for soname $soname in abi/ (a changed soname is a new" \
             "ABI: raise the major version and write it with --update)" >&2
        status=1; continue
    fi
    rc=0
    report=$(abidiff --suppressions "$suppressions" --hd2 "$root/QUELTOPT" \
                     --hd2 "$root/platform/pmwin" --drop-private-types "$baseline" "$lib" 2>&1) || rc=$?
    # abidiff's status: 1 error, 2 usage, 4 a change, 8 an incompatible change.
    # A change that only adds exports keeps the promise.
    bad=false
    if ((rc & 3)); then
        bad=true
    elif ((rc & 8)); then
        bad=true
    elif ((rc & 4)); then
        grep -Eq '[1-9][0-9]* (Removed|Changed)|SONAME changed|architecture changed' <<< "$report" &&
            bad=true
    fi
    if $bad; then
        echo "abi-check: $lib breaks the ABI of $soname:" >&2
        echo "$report" >&2
        status=1
    else
        echo "abi-check: $lib keeps the ABI of $soname"
    fi
done
exit $status
