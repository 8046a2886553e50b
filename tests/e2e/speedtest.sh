#!/usr/bin/env bash
# Fast forward, slow motion, frame advance and the input display in vemra's
# real window, on an X server of this test's own under openbox, measured by
# the program's own counters (VEMRA_COUNTERS: its clock, the frames run, the
# pictures shown and the inputs of the last frame): Tab held runs at least 20
# times the board's 57 frames a second while at most about 60 pictures a
# second are shown, in the window and in fullscreen; F6 held runs at about
# half the board's pace; F10 shows the inputs held, and a playback's, over
# the picture's top right corner; stopped, each press of F8 runs exactly one
# frame, whose picture (a screenshot, F12) is the one vemra-headless -png
# draws after as many frames (the test's inputs are no game's keys).
#
#     speedtest.sh VEMRA HEADLESS ROMSDIR WORKDIR FONTCONFIG SCALE
#
# FONTCONFIG is the fontconfig file of the run's fonts, SCALE Qt's scale
# factor (1 or 2).
# Each run works in a fresh folder inside WORKDIR, removed when it passes.
set -euo pipefail

vemra=$1
headless=$2
roms=$3
ownserver=1
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
freshwork "$4"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy FONTCONFIG_FILE=$5 QT_SCALE_FACTOR=$6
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
# speed N: the last frame ran at speed N (0 the board's pace, 1 fast
# forward, 2 slow motion).
speed() { [ "$(counter speed)" = "$1" ]; }
rates() {
    xdotool keydown "$1"
    waitfor speed "$3"
    sleep 0.2
    read -r t0 f0 p0 <<<"$(snapshot)"
    since=$t0
    waitfor after "$(($2 * 1000000000))"
    read -r t1 f1 p1 <<<"$(snapshot)"
    speed "$3"
    xdotool keyup "$1"
    waitfor speed 0
    fps=$(((f1 - f0) * 1000000000 / (t1 - t0)))
    pps=$(((p1 - p0) * 1000000000 / (t1 - t0)))
    echo "$1 held $(((t1 - t0) / 1000000)) ms: $((f1 - f0)) frames, $((p1 - p0)) pictures: $fps frames a second, $pps pictures a second"
}

rates Tab 1 1
if [ "$fps" -lt $((20 * 57)) ] || [ "$pps" -gt 65 ]; then
    echo "fast forward ran $fps frames and showed $pps pictures a second"
    exit 1
fi
# Back at the board's pace.
sleep 0.2
read -r t0 f0 p0 <<<"$(snapshot)"
since=$t0
waitfor after 1000000000
read -r t1 f1 p1 <<<"$(snapshot)"
normal=$(((f1 - f0) * 1000000000 / (t1 - t0)))
echo "after it: $normal frames a second"
[ "$normal" -ge 30 ] && [ "$normal" -le 60 ]

rates F6 2 2
if [ "$fps" -lt 15 ] || [ "$fps" -gt 30 ] || [ "$pps" -lt 15 ] || [ "$pps" -gt 30 ]; then
    echo "slow motion ran $fps frames and showed $pps pictures a second"
    exit 1
fi

# In fullscreen as in the window.
xdotool key F11
waitfor sh -c 'xwininfo -id "$1" | grep -q "Width: 1024"' sh "$window"
activate '^vemra'
rates Tab 1 1
if [ "$fps" -lt $((20 * 57)) ] || [ "$pps" -gt 65 ]; then
    echo "fast forward in fullscreen ran $fps frames and showed $pps pictures a second"
    exit 1
fi
xdotool key F11
waitfor sh -c '! xwininfo -id "$1" | grep -q "Width: 1024"' sh "$window"
activate '^vemra'

# Stopped (P), each press of F8 is one frame, and stays one.
xdotool key p
waitfor titled "vemra - btime"
# A busy machine writes the counters late: take the frame count from a write
# made a while after the program says it stopped.
waitfor sh -c 'grep -q "running=0" "$1"' sh "$VEMRA_COUNTERS"
read -r since _ _ <<<"$(snapshot)"
waitfor after 200000000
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
# The input display, stopped so that the picture holds still (frame advance
# ends the fade): the top tenth of the right half of the picture, which
# shows only fixed text there (the client area is square, below the menu
# bar).
corner() {
    local width height
    width=$(xwininfo -id "$window" | sed -n 's/^ *Width: \([0-9]*\)$/\1/p')
    height=$(xwininfo -id "$window" | sed -n 's/^ *Height: \([0-9]*\)$/\1/p')
    import -window "$window" -crop "$((width / 2))x$((width / 10))+$((width / 2))+$((height - width))" \
        -depth 8 rgb:- | md5sum
}
cornerisnot() { [ "$(corner)" != "$1" ]; }
corneris() { [ "$(corner)" = "$1" ]; }
inputs() { [ "$(counter inputs)" = "$1" ]; }
display() { grep -q "inputdisplay=$1" "$VEMRA_COUNTERS"; }
off=$(corner)
# Right held in a frame, the display off and then on (F10).
xdotool keydown Right
xdotool key F8
waitfor inputs 128 # right1
xdotool keyup Right
waitfor corneris "$off"
xdotool key F10
waitfor display 1
waitfor cornerisnot "$off"
right=$(corner)
# A frame with nothing held shows another line, and the display goes again.
xdotool key F8
waitfor inputs 0
waitfor cornerisnot "$right"
none=$(corner)
[ "$none" != "$off" ]
xdotool key F10
waitfor display 0
waitfor corneris "$off"
echo "the corner: $off with the display off, $right with right held, $none with nothing held"
# A playback's inputs, not the keys': left and coin A while Right is held, on
# with the menu item.
recording="$work/left.keys"
printf '%s\n' '# vemra recording of btime from a hard reset' '# first=0 frames=100000 crc=00000000' \
    '# buttons coina=back,coinb=rightshoulder,start1=start,start2=leftshoulder,up1=dpup,down1=dpdown,left1=dpleft,right1=dpright,button1=a' \
    '# pad dpleft@0-99999,back@3-99999' 'left1@0-99999,coina@3-99999' >"$recording"
xdotool key ctrl+shift+p
activate '^play recording$'
xdotool key ctrl+a
xdotool type "$recording"
xdotool key Return
waitfor gone '^play recording$'
activate '^vemra'
xdotool keydown Right
waitfor inputs 65 # left1 and coina
xdotool key p
waitfor titled "vemra - btime"
before=$(counter frames)
xdotool key F8
waitfor sh -c '[ "$(sed -n "s/.*frames=\([0-9]*\).*/\1/p" "$1")" -gt "$2" ]' sh "$VEMRA_COUNTERS" "$before"
inputs 65
xdotool keyup Right
played=$(corner)
xdotool key alt+v
waitfor menuopen
xdotool key y
waitfor display 1
waitfor cornerisnot "$played"
echo "the corner of the playback: $played with the display off, $(corner) with it on"
echo "speed test passed"
# vemra writes into the folder until it has ended.
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
rm -rf "$work"
