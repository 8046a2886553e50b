#!/usr/bin/env bash
# The input and DIP switch dialogs and the shortcuts in vemra's real window,
# driven by keys alone: view > input... by its mnemonics, coin A bound to K,
# OK; view > dip switches..., switch 1 of bank 1 off, OK; P pauses; Ctrl+Q
# ends the program, which then holds K and the switch in its settings file.
#
#     controlstest.sh VEMRA ROMSDIR WORKDIR
#
# Each run works in a fresh folder inside WORKDIR, removed when it passes.
set -euo pipefail

vemra=$1
roms=$2
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
freshwork "$3"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

startvemra -roms "$roms" -romset btime

# closed TITLE: waits until no window of that title is shown.
closed() {
    for _ in $(seq 40); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.25
    done
    echo "window \"$1\" did not close"
    exit 1
}

focus '^vemra'
xdotool key alt+v
sleep 0.3
xdotool key i
focus '^input$'
xdotool key alt+k # set key, for the first row: coin A
sleep 0.3
xdotool key k
sleep 0.3
xdotool key Return # OK
closed '^input$'

focus '^vemra'
xdotool key alt+v
sleep 0.3
xdotool key p
focus '^dip switches$'
xdotool key space # the first switch of bank 1, which has the focus
sleep 0.3
xdotool key Return # OK
closed '^dip switches$'

# P stops; the title then names the set instead of the rate.
focus '^vemra'
xdotool key p
title=""
for _ in $(seq 40); do
    title=$(xdotool getwindowname "$window")
    [ "$title" = "vemra - btime" ] && break
    sleep 0.25
done
echo "title after P: $title"
[ "$title" = "vemra - btime" ]

xdotool key ctrl+q
for _ in $(seq 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then
    echo "Ctrl+Q did not end vemra"
    exit 1
fi
wait "$pid" || true
trap - EXIT

echo "settings file:"
cat "$conf"
grep -qx 'coina=75' "$conf"
grep -qx 'btime_dip1=62' "$conf"
grep -qx 'coina=back' "$conf"
echo "controls test passed"
rm -rf "$work"
