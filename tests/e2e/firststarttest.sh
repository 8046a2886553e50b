#!/usr/bin/env bash
# The first start as the README's first command makes it: with no settings
# file, the words scripts/run gives vemra (the test romset and --limit-fps)
# play at the board's 57 frames per second (the title's rate), and the stored
# framelimit stays off. Without --limit-fps the same start runs unthrottled.
#
#     firststarttest.sh VEMRA ROMSDIR WORKDIR RUNSCRIPT
#
# Each run works in a fresh folder inside WORKDIR, removed when it passes.
set -euo pipefail

vemra=$1
roms=$2
runscript=$4
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
manager=none # the X server of scripts/test, which has no window manager
freshwork "$3"
rm -f "$conf" # a first start: no settings at all

# The words scripts/run starts vemra with, the roms folder in place of its own.
grep -q -- '-romset btime --limit-fps)' "$runscript" || {
    echo "scripts/run no longer starts the test romset with --limit-fps"
    exit 1
}

# rate: the frame rate the title names ("vemra -  57.0 fps"), as a whole
# number of tenths.
rate() { xdotool getwindowname "$window" 2>/dev/null | sed -n 's/^vemra - *\([0-9]*\)\.\([0-9]\) fps$/\1\2/p'; }
# titles N CHECK: the title's rate N times while frames run, each passing
# CHECK (a command given the rate in tenths).
titles() {
    local now
    waitfor running
    for _ in $(seq "$1"); do
        framesran
        now=$(rate)
        "$2" "$now" || { echo "title \"$(xdotool getwindowname "$window")\""; return 1; }
    done
}
# paced TENTHS: at most 57.1 frames a second (each title is one frame's rate,
# and a paced frame is never shorter than its period), and no fewer than 40.
paced() { [ "$1" -le 571 ] && [ "$1" -ge 400 ]; }
unpaced() { [ "$1" -gt 600 ]; }

startvemra -roms "$roms" -romset btime --limit-fps
titles 3 paced || { echo "scripts/run's start is not paced at 57 frames a second"; exit 1; }
kill "$pid"
wait "$pid" || true
grep -qx 'framelimit=0' "$conf" || { echo "--limit-fps changed the stored setting:"; cat "$conf"; exit 1; }

# The same start without it: the stored default, unthrottled.
startvemra -roms "$roms" -romset btime
titles 2 unpaced || { echo "without --limit-fps the set should run unthrottled"; exit 1; }
kill "$pid"
wait "$pid" || true
trap - EXIT
echo "first start test passed"
rm -rf "$work"
