#!/usr/bin/env bash
# The kit as a user gets it: installs the build tree BUILD into a temporary
# prefix and moves that prefix elsewhere; runs the programs there; builds
# examples/workbench against it with CMake and with pkg-config and checks
# what it prints, and examples/qt-host (run under Xvfb); makes the Debian
# packages, checks that every installed file is in one of them, in the
# package it belongs to, runs lintian on them, and runs the programs from
# the unpacked packages.
#   scripts/package-check.sh [BUILD]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QUELT_UI=headless
fail() { echo "package check: $*" >&2; exit 1; }
# The library folder below the prefix (lib/<multiarch triplet> on Debian).
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[[ -n $libdir ]] || fail "$build/CMakeCache.txt names no CMAKE_INSTALL_LIBDIR"
expect() { # WHAT EXPECTED ACTUAL
    [[ $2 == "$3" ]] || fail "$1: expected [$2], got [$3]"
}

# Programs of a prefix P, run from there: the libraries, the plug-in and
# vmexec are found relative to the programs, not by any path into the build.
check_programs() {
    local p=$1
    expect "$p quelt cmdline" "/Ot /G2 hello.c" "$("$p/bin/quelt" cmdline --defaults hello.c)"
    expect "$p quelt --basic" "/Ot /G2  hello.c" "$("$p/bin/quelt" --basic cmdline --defaults hello.c)"
    expect "$p vmgate" $'a b\n|3' "$("$p/bin/vmgate" 'echo a b; exit 3'; echo "|$?")"
    printf '"App" "Key" "Value"\n' > "$scratch/in.rc"
    "$p/bin/rc2ini" "$scratch/out.ini" "$scratch/in.rc" > /dev/null
    expect "$p ini2rc" '"App" "Key" "Value"' "$("$p/bin/ini2rc" "$scratch/out.ini")"
    if [[ -e $p/$libdir/quelt/libpmwin-qt.so ]]; then
        local prj=$scratch/qt-$RANDOM.prj err
        # The scripted session through the Qt presenter: the window system
        # says "pmwin: ..." when it falls back to headless.
        err=$(QUELT_UI=qt QT_QPA_PLATFORM=offscreen "$p/bin/quelt" edit "$prj" hello.c \
                  --script "$p/share/doc/quelt/samples/edit-session.txt" 2>&1 > /dev/null) ||
            fail "$p quelt edit (Qt): $err"
        [[ $err != *pmwin:* ]] || fail "$p: the Qt presenter did not run: $err"
        # The workbench finds the library, the plug-in and vmgate from its place.
        printf 'expect 3000 3010 contains /Ot /G2\nescape 3000\n' > "$scratch/wb.txt"
        err=$(cd "$scratch" && QUELT_UI=qt QT_QPA_PLATFORM=offscreen "$p/bin/quelt-workbench" \
                  "wb-$RANDOM.prj" --script "$scratch/wb.txt" 2>&1) ||
            fail "$p quelt-workbench (Qt): $err"
        [[ $err != *pmwin:* ]] || fail "$p: the workbench ran without the Qt presenter: $err"
    fi
}

# examples/workbench built against prefix P, run in its samples folder: the
# string quelt gives for the sample record, then quelt errors' lines.
check_workbench() {
    local p=$1 exe=$2 samples=$1/share/doc/quelt/samples
    local want
    want=$(cd "$samples" && printf 'invocation string: %s\nrecord: %s bytes\n%s' \
        "$("$p/bin/quelt" cmdline sample.rec hello.c)" "$(stat -c %s sample.rec)" \
        "$("$p/bin/quelt" errors build.log)")
    expect "workbench ($exe)" "$want" "$(cd "$samples" && "$exe" sample.rec hello.c build.log)"
}

echo "== a build for users: no tests, no benchmarks, neither GoogleTest nor Google Benchmark"
cmake -S "$root" -B "$scratch/users" -G Ninja --no-warn-unused-cli -DBUILD_TESTING=OFF -DQUELT_BENCH=OFF \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > /dev/null
targets=$(ninja -C "$scratch/users" -t targets all | cut -d: -f1)
grep -qx 'bin/quelt' <<< "$targets" || fail "the build for users makes no bin/quelt"
# Test programs end in _test or _tests, benchmarks in _bench or begin with bench_.
! grep -E '(^|/)([^/]*_tests?|[^/]*_bench|bench_[^/]*)$' <<< "$targets" ||
    fail "the build for users makes tests or benchmarks"

echo "== install into a prefix, moved elsewhere"
cmake --install "$build" --prefix "$scratch/installed" > /dev/null
mv "$scratch/installed" "$scratch/moved"
prefix=$scratch/moved
check_programs "$prefix"

echo "== examples/workbench with find_package(Quelt)"
cmake -S "$prefix/share/doc/quelt/examples/workbench" -B "$scratch/wb-cmake" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$scratch/wb-cmake" > /dev/null
check_workbench "$prefix" "$scratch/wb-cmake/workbench"

echo "== examples/workbench with pkg-config"
cp -r "$prefix/share/doc/quelt/examples/workbench" "$scratch/wb-make"
PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig make -s -C "$scratch/wb-make" > /dev/null
check_workbench "$prefix" "$scratch/wb-make/workbench"
expect "queltopt-basic.pc" "-lqueltopt-basic -lpmwin" \
    "$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --libs-only-l queltopt-basic | sed "s/ *$//")"

if [[ -e $prefix/$libdir/quelt/libpmwin-qt.so ]]; then
    echo "== examples/qt-host with find_package(Quelt) and Qt 6, run under Xvfb"
    qthost=$prefix/share/doc/quelt/examples/qt-host
    cmake -S "$qthost" -B "$scratch/qt-host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
    cmake --build "$scratch/qt-host" > /dev/null
    expect "qt-host" $'invocation string: /Ot /G2 /W3 hello.c\npresenter: qt; application objects: one, this program\'s' \
        "$(cd "$qthost" && env -u QT_QPA_PLATFORM QUELT_UI=qt timeout 120 \
               xvfb-run -a -s '-screen 0 1280x1024x24' "$scratch/qt-host/qt-host" --script session.txt)"
fi

echo "== the example of docs/api.md"
sed -n '/^<!-- example -->$/,/^<!-- end of example -->$/p' "$root/docs/api.md" | sed '1,2d;$d' | sed '$d' \
    > "$scratch/example.c"
mkdir "$scratch/example" && touch "$scratch/example/hello.c"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -Wall -Wextra -Werror -o "$scratch/example/example" "$scratch/example.c" \
    $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs queltopt) -Wl,-rpath,"$prefix/$libdir"
expect "the example of docs/api.md" "$(sed -n '/^It prints$/,/^`examples/{/^    /s/^    //p}' "$root/docs/api.md")" \
    "$(cd "$scratch/example" && ./example)"

echo "== Debian packages"
(cd "$build" && cpack -G DEB -B "$scratch/deb" > "$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
version=$(sed -n 's/^#define QUELT_VERSION "\(.*\)"$/\1/p' "$build/generated/quelt_version.h")
so=${version%%.*}
lib=libqueltopt$so
packages=("$lib" libqueltopt-dev quelt)
[[ -e $build/bin/libpmwin-qt.so || -e $build/bin/quelt-workbench ]] && packages+=(quelt-qt)
declare -A deb
for pkg in "${packages[@]}"; do
    deb[$pkg]=$scratch/deb/${pkg}_${version}_amd64.deb
    [[ -e ${deb[$pkg]} ]] || fail "cpack made no $(basename "${deb[$pkg]}")"
done
made=$(cd "$scratch/deb" && ls ./*.deb | wc -l)
[[ $made -eq ${#packages[@]} ]] || fail "cpack made $made packages, not ${#packages[@]}: $(ls "$scratch/deb")"
# PACKAGE<TAB>FILE for every file and link of every package.
for pkg in "${packages[@]}"; do
    dpkg-deb -c "${deb[$pkg]}" | awk -v p="$pkg" '$6 !~ /\/$/ {print p "\t" substr($6, 3)}'
done | sort -t$'\t' -k2 > "$scratch/contents"
package_of() { awk -F'\t' -v f="$1" '$2 == f {print $1}' "$scratch/contents"; }
# Every installed file is in exactly one package.
dups=$(cut -f2 "$scratch/contents" | uniq -d)
[[ -z $dups ]] || fail "in two packages: $dups"
(cd "$prefix" && find . ! -type d | sed 's|^\./|usr/|' | sort) > "$scratch/installed"
missing=$(cut -f2 "$scratch/contents" | comm -23 "$scratch/installed" -)
[[ -z $missing ]] || fail "installed but in no package: $missing"
extra=$(cut -f2 "$scratch/contents" | comm -13 "$scratch/installed" -)
[[ -z $extra ]] || fail "packaged but not installed: $extra"
# Each file in the package it belongs to: the run-time libraries (by their
# sonames) in $lib, what a workbench builds with in libqueltopt-dev, the Qt
# plug-in and the programs made to be seen (or linked with Qt) in quelt-qt,
# the other programs in quelt.
belongs() { # FILE PACKAGE
    [[ $(package_of "$1") == "$2" ]] || fail "$1 is in [$(package_of "$1")], not in $2"
}
for l in libqueltopt libqueltopt-basic libpmwin; do
    belongs "usr/$libdir/$l.so.$so" "$lib"
    belongs "usr/$libdir/$l.so.$version" "$lib"
    belongs "usr/$libdir/$l.so" libqueltopt-dev
done
for f in usr/include/quelt/queltopt.h usr/include/quelt/pmwin.h \
         "usr/$libdir/pkgconfig/queltopt.pc" "usr/$libdir/pkgconfig/queltopt-basic.pc" \
         "usr/$libdir/cmake/Quelt/QueltConfig.cmake" "usr/$libdir/cmake/Quelt/QueltConfigVersion.cmake"; do
    belongs "$f" libqueltopt-dev
done
for f in usr/bin/quelt usr/bin/vmgate usr/bin/rc2ini usr/bin/ini2rc usr/libexec/quelt/vmexec \
         "usr/$libdir/quelt/libpmprofile.so.$so" usr/share/doc/quelt/docs/api.md \
         usr/share/doc/quelt/samples/build.log usr/share/man/man7/quelt-dialogs.7.gz; do
    belongs "$f" quelt
done
for com in "$build"/bin/*.[cC][oO][mM]; do # the DOS build of vmexec, when it is made
    [[ -e $com ]] || continue
    belongs "usr/libexec/quelt/$(basename "$com")" quelt
done
if [[ -e $build/bin/libpmwin-qt.so ]]; then
    belongs "usr/$libdir/quelt/libpmwin-qt.so" quelt-qt
fi
if [[ -e $build/bin/quelt-workbench ]]; then
    belongs usr/bin/quelt-workbench quelt-qt
fi
# Every program has its manual page in its own package, and every package
# its copyright and changelog.
while IFS=$'\t' read -r pkg f; do
    [[ $f == usr/bin/* ]] || continue
    belongs "usr/share/man/man1/$(basename "$f").1.gz" "$pkg"
    qt=$(readelf -d "$prefix/${f#usr/}" 2>/dev/null | grep -c 'NEEDED.*libQt6' || true)
    [[ $pkg == quelt-qt || $qt -eq 0 ]] || fail "$f links Qt but is in $pkg"
done < "$scratch/contents"
for pkg in "${packages[@]}"; do
    belongs "usr/share/doc/$pkg/copyright" "$pkg"
    belongs "usr/share/doc/$pkg/changelog.gz" "$pkg"
    [[ $(head -n 1 "$prefix/share/doc/$pkg/copyright") == 'Format: '* ]] ||
        fail "the copyright file of $pkg is not machine-readable"
done
field() { dpkg-deb -f "${deb[$1]}" "$2"; }
[[ $(field "$lib" Depends) == *libc6* ]] || fail "$lib depends on: $(field "$lib" Depends)"
[[ $(field libqueltopt-dev Depends) == "$lib (= $version)" ]] ||
    fail "libqueltopt-dev depends on: $(field libqueltopt-dev Depends)"
[[ $(field quelt Depends) == "$lib (= $version)"*libc6* && $(field quelt Depends) != *qt6* ]] ||
    fail "quelt depends on: $(field quelt Depends)"
[[ $(field quelt Suggests) == *dosbox* ]] || fail "quelt does not suggest dosbox"
if [[ -n ${deb[quelt-qt]:-} ]]; then
    [[ $(field quelt-qt Depends) == "$lib (= $version), quelt (= $version)"*libqt6widgets6* ]] ||
        fail "quelt-qt does not depend on $lib, quelt (quelt-workbench's vmgate and" \
             "libpmprofile) and Qt: $(field quelt-qt Depends)"
    [[ $(field quelt Recommends) == *quelt-qt* ]] || fail "quelt does not recommend quelt-qt"
fi
# A workbench packaged against the libraries gets "$lib (>= VERSION)" from
# dpkg-shlibdeps; the loader's cache is renewed through the system's trigger.
shlibs=$(dpkg-deb -I "${deb[$lib]}" shlibs 2>/dev/null) || fail "$lib has no shlibs file"
for l in libqueltopt libqueltopt-basic libpmwin; do
    grep -qx "$l $so $lib (>= $version)" <<< "$shlibs" ||
        fail "the shlibs file of $lib does not give $l: $shlibs"
done
[[ $(dpkg-deb -I "${deb[$lib]}" triggers 2>/dev/null) == "activate-noawait ldconfig" ]] ||
    fail "$lib does not activate the ldconfig trigger"

echo "== lintian"
lintian --fail-on error,warning --no-tag-display-limit "$scratch"/deb/*.deb > "$scratch/lintian.log" 2>&1 ||
    { grep -v 'running with root privileges' "$scratch/lintian.log"; fail "lintian finds errors or warnings"; }

for pkg in "${packages[@]}"; do dpkg-deb -x "${deb[$pkg]}" "$scratch/unpacked"; done
check_programs "$scratch/unpacked/usr"
echo "package check passed"
