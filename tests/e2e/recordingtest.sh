#!/usr/bin/env bash
# A recording made in vemra's real window replays in vemra-headless to the
# CRC it recorded, and a screenshot taken there is the picture
# vemra-headless -png draws at the same frame, pixel for pixel.
#
#     recordingtest.sh VEMRA HEADLESS ROMSDIR WORKDIR
#
# In the window: record inputs... (Ctrl+R; the file dialog's suggested name,
# then "from a hard reset"), a coin, start 1 and the joystick sent with
# xdotool, emulation > stop, stop recording (Ctrl+Shift+R), save screenshot
# (F12). Each run works in a fresh folder inside WORKDIR, removed when it
# passes.
set -euo pipefail

vemra=$1
headless=$2
roms=$3
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
manager=none # the X server of scripts/test, which has no window manager
freshwork "$4"
mkdir -p "$work/pictures"
printf 'XDG_PICTURES_DIR="%s"\n' "$work/pictures" >"$work/config/user-dirs.dirs"

startvemra -roms "$roms" -romset btime
activate '^vemra'
waitfor running

xdotool key ctrl+r
activate '^record inputs$'
chooser=$(xdotool search --onlyvisible --name '^record inputs$' | tail -1)
xdotool key Return # the suggested file
recordings="$work/data/Kelpmoor/vemra/recordings"
# Then the question in a box of the same title.
waitfor sh -c '! xdotool search --onlyvisible --name "^record inputs$" | grep -qx "$1"' sh "$chooser"
activate '^record inputs$'
# The keys must land in frames after the hard reset: the title is set
# aside here, and only frames that run after it name a rate again.
xdotool set_window --name "waiting for the hard reset" "$window"
xdotool key Return # from a hard reset, the default button
if ! waitfor running; then
    echo "no frames ran after the hard reset"
    exit 1
fi
xdotool windowfocus --sync "$window"
waitfor active "$window"

# The inputs, paced by the game's frames at 57 a second: each key is held,
# or followed by a pause, for that many frames of the recording.
xdotool key F1
sleep 0.5
xdotool key F3
sleep 0.3
xdotool keydown Right
sleep 0.5
xdotool keyup Right
sleep 0.3
xdotool key space
sleep 0.3

# emulation > stop: no frame runs after the last one recorded.
xdotool key alt+e
waitfor menuopen
xdotool key t
waitfor titled "vemra - btime"
xdotool key ctrl+shift+r
waitfor sh -c 'grep -q "^# first=" "$1"/btime-*.keys' sh "$recordings"
xdotool key F12
waitfor sh -c 'ls "$1"/btime-*.png' sh "$work/pictures/vemra" >/dev/null
kill "$pid"
wait "$pid" || true
trap - EXIT

recording=$(ls "$recordings"/btime-*.keys | head -1)
screenshot=$(ls "$work/pictures/vemra"/btime-*.png | head -1)
echo "recording $recording:"
cat "$recording"
counts=$(sed -n 2p "$recording")
frames=$(sed -n 's/^# first=0 frames=\([0-9]*\) crc=[0-9A-F]*$/\1/p' <<<"$counts")
crc=$(sed -n 's/^# first=0 frames=[0-9]* crc=\([0-9A-F]*\)$/\1/p' <<<"$counts")
if [ -z "$frames" ] || [ "$frames" -lt 50 ] || ! grep -q '^coina@.*start1@.*right1@' "$recording"; then
    echo "the recording does not hold the frames and keys sent"
    exit 1
fi

replayed=$("$headless" -roms "$roms" -romset btime -frames "$frames" -keys "@$recording" \
    -png "$work/replayed.png" | sed -n 's/.* crc=//p')
padreplayed=$("$headless" -roms "$roms" -romset btime -frames "$frames" -pad "@$recording" |
    sed -n 's/.* crc=//p')
echo "recorded crc $crc, replayed with -keys $replayed, with -pad $padreplayed"
[ "$replayed" = "$crc" ] && [ "$padreplayed" = "$crc" ]

differ=$(compare -metric AE "$work/replayed.png" "$screenshot" null: 2>&1 || true)
size=$(identify -format '%wx%h' "$screenshot")
echo "screenshot $screenshot: $size, $differ pixels differ from vemra-headless -png"
[ "$size" = "256x256" ] && [ "$differ" = "0" ]
echo "recording test passed"
rm -rf "$work"
