#!/usr/bin/env bash
# A recording made in vemra's real window replays in vemra-headless to the
# CRC it recorded, and a screenshot taken there is the picture
# vemra-headless -png draws at the same frame, pixel for pixel.
#
#     recordingtest.sh VEMRA HEADLESS ROMSDIR WORKDIR
#
# In the window: record inputs... (Ctrl+R; the file dialog's suggested name,
# then "yes": from a hard reset), a coin, start 1 and the joystick sent with
# xdotool, emulation > stop, stop recording (Ctrl+Shift+R), save screenshot
# (F12). Needs an X server ($DISPLAY) and exits 77, which ctest counts as
# skipped, without one.
set -euo pipefail

vemra=$1
headless=$2
roms=$3
work=$4

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: skipped"
    exit 77
fi

# Each run works in a fresh folder inside WORKDIR, removed when it passes.
mkdir -p "$work"
work=$(mktemp -d "$work/run-XXXXXX")
mkdir -p "$work/config/Kelpmoor" "$work/data" "$work/pictures"
# Paced, so that the keys sent land in frames of their own.
printf '[settings]\nframelimit=1\n' >"$work/config/Kelpmoor/vemra.conf"
printf 'XDG_PICTURES_DIR="%s"\n' "$work/pictures" >"$work/config/user-dirs.dirs"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=xcb
export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$vemra" -roms "$roms" -romset btime >"$work/vemra.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^vemra' | head -1)
if [ -z "$window" ]; then
    echo "no vemra window appeared"
    exit 1
fi
xdotool windowfocus --sync "$window"
sleep 0.5

# focus TITLE: waits for a window of that title and gives it the keyboard
# (there is no window manager to do it).
focus() {
    local found=""
    for _ in $(seq 40); do
        found=$(xdotool search --onlyvisible --name "$1" | tail -1 || true)
        [ -n "$found" ] && break
        sleep 0.25
    done
    if [ -z "$found" ]; then
        echo "no window \"$1\" appeared"
        exit 1
    fi
    xdotool windowfocus --sync "$found"
}

xdotool key ctrl+r
focus '^record inputs$'
sleep 0.5
xdotool key Return # the suggested file
recordings="$work/data/Kelpmoor/vemra/recordings"
for _ in $(seq 40); do
    ls "$recordings"/*.keys >/dev/null 2>&1 && break
    sleep 0.25
done
sleep 0.5
focus '^record inputs$'
# The keys must land in frames after the hard reset: the title is set
# aside here, and only frames that run after it name a rate again.
xdotool set_window --name "waiting for the hard reset" "$window"
xdotool key Return # yes: from a hard reset
for _ in $(seq 200); do
    xdotool getwindowname "$window" | grep -q 'fps$' && break
    sleep 0.1
done
if ! xdotool getwindowname "$window" | grep -q 'fps$'; then
    echo "no frames ran after the hard reset"
    exit 1
fi
xdotool windowfocus --sync "$window"
sleep 0.5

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
sleep 0.3
xdotool key t
sleep 0.3
xdotool key ctrl+shift+r
sleep 0.3
xdotool key F12
for _ in $(seq 40); do
    ls "$work/pictures/vemra"/btime-*.png >/dev/null 2>&1 && break
    sleep 0.25
done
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
