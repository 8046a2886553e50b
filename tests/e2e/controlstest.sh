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
manager=none # the X server of scripts/test, which has no window manager
freshwork "$3"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

startvemra -roms "$roms" -romset btime

activate '^vemra'
xdotool key alt+v
waitfor menuopen
xdotool key i
activate '^input$'
keyseen '^input$' alt+k # set key, for the first row: coin A
keyseen '^input$' k
xdotool key Return # OK
waitfor gone '^input$'

activate '^vemra'
xdotool key alt+v
waitfor menuopen
xdotool key p
activate '^dip switches$'
xdotool key space # the first switch of bank 1, which has the focus
xdotool key Return # OK
waitfor gone '^dip switches$'

# P stops; the title then names the set instead of the rate.
activate '^vemra'
xdotool key p
waitfor titled "vemra - btime"
echo "title after P: vemra - btime"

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
