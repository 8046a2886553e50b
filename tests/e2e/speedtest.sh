#!/usr/bin/env bash
# Fast forward, slow motion and frame advance in vemra's real window, on an X
# server of this test's own under openbox, measured by the program's own
# counters (VEMRA_COUNTERS: its clock, the frames run and the pictures shown):
# Tab held runs at least 20 times the board's 57 frames a second while at
# most about 60 pictures a second are shown; F6 held runs at about half the
# board's pace; stopped, each press of F8 runs exactly one frame, whose
# picture (a screenshot, F12) is the one vemra-headless -png draws after as
# many frames.
#
#     speedtest.sh VEMRA HEADLESS ROMSDIR WORKDIR
#
# Each run works in a fresh folder inside WORKDIR, removed when it passes.
set -euo pipefail

vemra=$1
headless=$2
roms=$3
ownserver=1
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
freshwork "$4"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Fast forward as fast as it goes.
printf 'fastforwardrate=0\n' >>"$conf"
mkdir -p "$work/pictures"
printf 'XDG_PICTURES_DIR="%s"\n' "$work/pictures" >"$work/config/user-dirs.dirs"
ownserver 1024x768x24
export VEMRA_COUNTERS="$work/counters"

startvemra -roms "$roms" -romset btime
activate '^vemra'
waitfor running
waitfor test -s "$VEMRA_COUNTERS"

# counter NAME: the value of NAME in the counters file.
counter() { sed -n "s/^.*\<$1=\([0-9]*\).*$/\1/p" "$VEMRA_COUNTERS"; }
# snapshot: time, frames and pictures shown, read at once.
snapshot() { sed -n 's/^time=\([0-9]*\) frames=\([0-9]*\) presents=\([0-9]*\).*/\1 \2 \3/p' "$VEMRA_COUNTERS"; }
# after NS: the program's clock has gone NS nanoseconds past $since.
after() { [ "$(counter time)" -ge $((since + $1)) ]; }
# rates KEY SECONDS: holds KEY for SECONDS of the program's clock; sets fps
# and pps, the frames and pictures per second in between, measured from a
# moment once the key is in force to one before it is let go.
rates() {
    xdotool keydown "$1"
    sleep 0.3
    read -r t0 f0 p0 <<<"$(snapshot)"
    since=$t0
    waitfor after "$(($2 * 1000000000))"
    read -r t1 f1 p1 <<<"$(snapshot)"
    xdotool keyup "$1"
    fps=$(((f1 - f0) * 1000000000 / (t1 - t0)))
    pps=$(((p1 - p0) * 1000000000 / (t1 - t0)))
    echo "$1 held $(((t1 - t0) / 1000000)) ms: $((f1 - f0)) frames, $((p1 - p0)) pictures: $fps frames a second, $pps pictures a second"
}

rates Tab 1
if [ "$fps" -lt $((20 * 57)) ] || [ "$pps" -gt 65 ]; then
    echo "fast forward ran $fps frames and showed $pps pictures a second"
    exit 1
fi
# Back at the board's pace.
sleep 0.3
read -r t0 f0 p0 <<<"$(snapshot)"
since=$t0
waitfor after 1000000000
read -r t1 f1 p1 <<<"$(snapshot)"
normal=$(((f1 - f0) * 1000000000 / (t1 - t0)))
echo "after it: $normal frames a second"
[ "$normal" -ge 40 ] && [ "$normal" -le 60 ]

rates F6 2
if [ "$fps" -lt 20 ] || [ "$fps" -gt 30 ] || [ "$pps" -lt 20 ] || [ "$pps" -gt 30 ]; then
    echo "slow motion ran $fps frames and showed $pps pictures a second"
    exit 1
fi

# Stopped (P), each press of F8 is one frame, and stays one.
xdotool key p
waitfor titled "vemra - btime"
for press in 1 2 3; do
    read -r since before _ <<<"$(snapshot)"
    xdotool key F8
    waitfor sh -c '[ "$(sed -n "s/.*frames=\([0-9]*\).*/\1/p" "$1")" -gt "$2" ]' sh "$VEMRA_COUNTERS" "$before"
    read -r since _ _ <<<"$(snapshot)"
    waitfor after 500000000
    now=$(counter frames)
    echo "frame advance $press: frame $before, then $now"
    [ "$now" = $((before + 1)) ]
done
titled "vemra - btime"

xdotool key F12
waitfor sh -c 'ls "$1"/btime-*.png' sh "$work/pictures/vemra" >/dev/null
screenshot=$(ls "$work/pictures/vemra"/btime-*.png | head -1)
"$headless" -roms "$roms" -romset btime -frames "$now" -png "$work/headless.png" >/dev/null
differ=$(compare -metric AE "$work/headless.png" "$screenshot" null: 2>&1 || true)
echo "the picture of frame $now: $differ pixels differ from vemra-headless -png"
[ "$differ" = "0" ]
echo "speed test passed"
rm -rf "$work"
