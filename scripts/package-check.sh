#!/usr/bin/env bash
# The kit as a user gets it: installs the build tree BUILD into a temporary
# prefix and moves that prefix elsewhere; runs the programs there; builds
# examples/workbench against it with CMake and with pkg-config and checks
# what it prints, and examples/qt-host (run under Xvfb); makes the Debian
# packages and checks their contents and that the programs run from the
# unpacked package.
#   scripts/package-check.sh [BUILD]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QUELT_UI=headless
fail() { echo "package check: $*" >&2; exit 1; }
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
    if [[ -e $p/lib/quelt/libpmwin-qt.so ]]; then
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
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$scratch/wb-make" > /dev/null
check_workbench "$prefix" "$scratch/wb-make/workbench"
expect "queltopt-basic.pc" "-lqueltopt-basic -lpmwin" \
    "$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --libs-only-l queltopt-basic | sed "s/ *$//")"

if [[ -e $prefix/lib/quelt/libpmwin-qt.so ]]; then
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
    $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs queltopt) -Wl,-rpath,"$prefix/lib"
expect "the example of docs/api.md" "$(sed -n '/^It prints$/,/^`examples/{/^    /s/^    //p}' "$root/docs/api.md")" \
    "$(cd "$scratch/example" && ./example)"

echo "== Debian packages"
(cd "$build" && cpack -G DEB -B "$scratch/deb" > "$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
version=$(sed -n 's/^#define QUELT_VERSION "\(.*\)"$/\1/p' "$build/generated/quelt_version.h")
main=$scratch/deb/quelt_${version}_amd64.deb
qt=$scratch/deb/quelt-qt_${version}_amd64.deb
main_files=$(dpkg-deb -c "$main" | awk '{print $6}')
qt_files=$(if [[ -e $qt ]]; then dpkg-deb -c "$qt" | awk '{print $6}'; fi)
for f in usr/bin/quelt usr/bin/vmgate usr/bin/rc2ini usr/bin/ini2rc usr/libexec/quelt/vmexec \
         usr/lib/libqueltopt.so.$version usr/lib/libqueltopt-basic.so.$version \
         usr/lib/libpmwin.so.$version usr/lib/quelt/libpmprofile.so.$version \
         usr/include/quelt/queltopt.h usr/include/quelt/pmwin.h \
         usr/lib/pkgconfig/queltopt.pc usr/lib/pkgconfig/queltopt-basic.pc \
         usr/lib/cmake/Quelt/QueltConfig.cmake usr/lib/cmake/Quelt/QueltConfigVersion.cmake \
         usr/share/doc/quelt/docs/api.md usr/share/doc/quelt/samples/build.log \
         usr/share/doc/quelt/copyright; do
    grep -qx "\./$f" <<< "$main_files" || fail "$f is not in $(basename "$main")"
done
for com in "$build"/bin/*.[cC][oO][mM]; do # the DOS build of vmexec, when it is made
    [[ -e $com ]] || continue
    grep -qx "\./usr/libexec/quelt/$(basename "$com")" <<< "$main_files" ||
        fail "$(basename "$com") is not in $(basename "$main")"
done
grep -q 'pmwin-qt' <<< "$main_files" && fail "the Qt plug-in is in $(basename "$main")"
if [[ -e $build/bin/libpmwin-qt.so ]]; then
    { [[ $(grep -c '\.so' <<< "$qt_files") -eq 1 ]] &&
          grep -qx '\./usr/lib/quelt/libpmwin-qt\.so' <<< "$qt_files"; } ||
        fail "$(basename "$qt") does not hold the plug-in alone"
    grep -qx '\./usr/bin/quelt-workbench' <<< "$qt_files" ||
        fail "quelt-workbench is not in $(basename "$qt")"
    grep -qx '\./usr/share/doc/quelt-qt/copyright' <<< "$qt_files" ||
        fail "$(basename "$qt") has no copyright file"
    [[ $(dpkg-deb -f "$qt" Depends) == *"quelt (= $version)"*libqt6widgets6* ]] ||
        fail "$(basename "$qt") does not depend on quelt and Qt: $(dpkg-deb -f "$qt" Depends)"
    [[ $(dpkg-deb -f "$main" Recommends) == *quelt-qt* ]] || fail "quelt does not recommend quelt-qt"
fi
[[ $(dpkg-deb -f "$main" Depends) == *libc6* && $(dpkg-deb -f "$main" Depends) != *qt6* ]] ||
    fail "$(basename "$main") depends on: $(dpkg-deb -f "$main" Depends)"
[[ $(dpkg-deb -f "$main" Suggests) == *dosbox* ]] || fail "$(basename "$main") does not suggest dosbox"
# What dpkg-shlibdeps needs to give a packaged workbench its dependency on quelt, and the
# loader's cache renewed through the system's trigger.
shlibs=$(dpkg-deb -I "$main" shlibs 2>/dev/null) || fail "$(basename "$main") has no shlibs file"
for lib in libqueltopt libqueltopt-basic libpmwin; do
    grep -qx "$lib 0 quelt (>= $version)" <<< "$shlibs" ||
        fail "the shlibs file of $(basename "$main") does not give $lib: $shlibs"
done
[[ $(dpkg-deb -I "$main" triggers 2>/dev/null) == "activate-noawait ldconfig" ]] ||
    fail "$(basename "$main") does not activate the ldconfig trigger"
for deb in "$scratch"/deb/*.deb; do dpkg-deb -x "$deb" "$scratch/unpacked"; done
check_programs "$scratch/unpacked/usr"
echo "package check passed"
