#!/usr/bin/env bash
# Installs what the kit needs on a fresh Debian machine (run as root, or with
# sudo available). Safe to run again: only missing packages are installed.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
          qt6-base-dev xvfb xauth fonts-dejavu-core python3 file hyperfine
          dosbox nasm icewm x11-utils make pkg-config dpkg-dev
          bcc bin86 elks-libc lintian abigail-tools help2man vim)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
