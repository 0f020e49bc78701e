#!/usr/bin/env bash
# Cross-builds the core (engine, kit, game, media analysis, the JVM backend's native side) and its
# tests for ARM Linux with Debian's cross compiler and multiarch -dev packages, then runs every
# test under qemu-user. Installs what it needs first (Debian 12, root or sudo).
#   scripts/cross-test.sh aarch64|armhf
# JOBS sets the parallel build and test jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
aarch64) deb=arm64 triplet=aarch64-linux-gnu qemu=qemu-aarch64-static ;;
armhf) deb=armhf triplet=arm-linux-gnueabihf qemu=qemu-arm-static ;;
*)
    echo "usage: $0 aarch64|armhf" >&2
    exit 2
    ;;
esac
preset="cross-$1"
jobs=${JOBS:-$(nproc)}

# Build machine: compiler, emulator, javac for the test classes, header-only libraries. The GLES 2
# headers are the same for every architecture and the GPU renderer links no GL library (it looks
# its entry points up at run time), so the build machine's libgles-dev serves the target too.
native=$(dpkg --print-architecture)
host_pkgs=(cmake ninja-build pkg-config "g++-$triplet" qemu-user-static
    "openjdk-17-jdk-headless:$native" nlohmann-json3-dev "libgles-dev:$native")
mapfile -t target_pkgs < <(grep -v -E '^\s*(#|$)' scripts/debian-packages-cross.txt | sed "s/\$/:$deb/")

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
missing=()
for p in "${host_pkgs[@]}" "${target_pkgs[@]}"; do
    if ! dpkg-query -W -f '${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg --print-foreign-architectures | grep -qx "$deb"; then
        $sudo dpkg --add-architecture "$deb"
    fi
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
echo "cross-test: running the $1 tests under $qemu"
ctest --preset "$preset" -j "$jobs"
