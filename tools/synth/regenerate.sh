#!/bin/sh
# Regenerates the built-in songs (res/music/), their onsets (tools/synth/onsets/) and the
# game's sounds (res/sounds/). Needs the Debian packages listed in tools/synth/README.md.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_songs.py "$@"
if [ $# -eq 0 ]; then
    /usr/bin/python3 make_sounds.py
fi
