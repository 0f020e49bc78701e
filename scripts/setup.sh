#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need
# (scripts/debian-packages.txt); with --tools also those for regenerating assets and running the
# measurements (scripts/debian-packages-tools.txt). Needs root or sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/debian-packages.txt")
if [[ "${1:-}" == "--tools" ]]; then lists+=("$here/debian-packages-tools.txt"); fi
mapfile -t pkgs < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${pkgs[@]}"
