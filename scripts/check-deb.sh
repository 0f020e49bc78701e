#!/bin/bash
# Installs a Fallbeat .deb into a fresh minimal Debian 12 (debootstrap, in a chroot) with apt, so
# that its declared dependencies alone must bring every runtime library, then plays built-in
# song 0 and a song file headless with the installed program. Needs root and debootstrap
# (scripts/debian-packages-tools.txt).
#   bash scripts/check-deb.sh build/release/package/fallbeat_0.1.0_amd64.deb [CHROOT_DIR]
set -euo pipefail
deb=$(realpath "$1")
root=${2:-$(mktemp -d /tmp/fallbeat-deb12-XXXXXX)}
if [ ! -x "$root/usr/bin/apt-get" ]; then
    debootstrap --variant=minbase bookworm "$root"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/root/"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q /root/$(basename "$deb")"
play() {
    chroot "$root" env -i HOME=/tmp/player PATH=/usr/bin:/bin sh -c \
        "mkdir -p /tmp/player && cd /tmp && fallbeat --headless --autoplay play $1 --json"
}
play 0 | tee /dev/stderr | grep -q '"won":true'
play /usr/share/fallbeat/res/music/Gut_Check.mp3 | tee /dev/stderr | grep -q '"won":true'
echo "check-deb: $(basename "$deb") installs and plays on a fresh Debian 12 ($root)"
