#!/bin/sh
# The input stamps of real X events during a play: a window play of built-in song 0 (the bot
# playing) under Xvfb, and XTest presses and releases of D sent from another process at known
# times; each event's stamp in the game's log (--verbose: "desktop: key D down at T ms (window
# time), taken W ms later") against its send time, both on CLOCK_MONOTONIC.
# Usage: bench/desktop/input_stamps.sh BUILD_DIR [COUNT [RENDERER [CPUS]]]
#   BUILD_DIR with fallbeat and bench_xtest_sender (libxtst-dev); RENDERER gles (the default) or
#   software; CPUS a taskset list for the game and the server (default: all).
set -eu
build=${1:?usage: input_stamps.sh BUILD_DIR [COUNT [RENDERER [CPUS]]]}
count=${2:-200}
renderer=${3:-gles}
cpus=${4:-}
exe="$build/platform/desktop/fallbeat"
sender="$build/bench/desktop/bench_xtest_sender"
[ -x "$sender" ] || { echo "no $sender (install libxtst-dev and build again)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=""
[ -n "$cpus" ] && pin="taskset -c $cpus"

cat >"$work/run.sh" <<SCRIPT
#!/bin/sh
LSAN_OPTIONS=detect_leaks=0 $pin "$exe" --verbose --renderer $renderer --data-dir "$work/data" \
    play 0 --autoplay 2>"$work/log.txt" >/dev/null &
game=\$!
i=0
until grep -q "screen GameScene" "$work/log.txt" 2>/dev/null; do
    sleep 0.1; i=\$((i + 1)); [ \$i -lt 300 ] || { kill \$game; exit 1; }
done
sleep 1
"$sender" $count d >"$work/sent.txt"
sleep 0.5
kill \$game 2>/dev/null || true
wait \$game 2>/dev/null || true
SCRIPT
chmod +x "$work/run.sh"
if [ -n "$cpus" ]; then
    xvfb-run -a -s '-screen 0 1280x720x24' taskset -c "$cpus" "$work/run.sh"
else
    xvfb-run -a -s '-screen 0 1280x720x24' "$work/run.sh"
fi
grep -m1 "the window draws with\|frames paced" "$work/log.txt" || true
grep "frames paced" "$work/log.txt" | tail -1 || true
python3 - "$work/sent.txt" "$work/log.txt" <<'PY'
import re, sys
sent = [l.split() for l in open(sys.argv[1]) if l.strip()]
stamps = []
for line in open(sys.argv[2]):
    m = re.search(r"desktop: key D (down|up) at ([0-9.]+) ms \(([a-z ]+)\), taken ([-0-9.]+) ms", line)
    if m:
        stamps.append((m.group(1), float(m.group(2)), m.group(3), float(m.group(4))))
if len(stamps) != len(sent):
    print(f"{len(sent)} events sent, {len(stamps)} stamped: cannot pair them")
    sys.exit(1)
errors, handled, waits, sources = [], [], [], {}
for (kind, t0, t1), (skind, stamp, source, wait) in zip(sent, stamps):
    assert kind == skind, (kind, skind)
    errors.append(stamp - float(t0))
    handled.append(float(t1) - float(t0))
    waits.append(wait)
    sources[source] = sources.get(source, 0) + 1
def q(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p * (len(v) - 1))))]
absolute = [abs(e) for e in errors]
print(f"{len(errors)} events, stamp sources: {sources}")
print(f"stamp - send time, ms: mean {sum(errors)/len(errors):+.3f}, |error| p50 {q(absolute, .5):.3f}"
      f" p99 {q(absolute, .99):.3f} max {max(absolute):.3f}; within 1 ms: "
      f"{sum(1 for a in absolute if a <= 1.0)}/{len(absolute)}")
print(f"server round trip of the sender (send to handled), ms: p50 {q(handled, .5):.3f} p99 {q(handled, .99):.3f}")
print(f"wait from the event to the frame that took it, ms: p50 {q(waits, .5):.2f} p99 {q(waits, .99):.2f} max {max(waits):.2f}")
PY
