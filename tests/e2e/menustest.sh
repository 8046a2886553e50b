#!/usr/bin/env bash
# A player's first minutes: menus give the keys back to the game after one
# Escape, a click on the picture or one on the desktop, in a window and in
# fullscreen (Escape and the picture); fullscreen
# covers an 800 x 600 screen, with and without a window manager; the title
# says "recording" while a recording runs; a maximised window (openbox) comes
# back maximised after a restart, and unmaximised at its size from before.
# Each case runs inside a recording of its own, whose key script says what
# reached the game.
#
#     menustest.sh VEMRA ROMSDIR WORKDIR MANAGER FONTCONFIG
#
# MANAGER is openbox or none; FONTCONFIG the fontconfig file of the run's
# fonts. Each run works in a fresh folder inside WORKDIR, removed when it
# passes.
set -euo pipefail

vemra=$1
roms=$2
ownserver=1
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
freshwork "$3"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy FONTCONFIG_FILE=$5
ownserver 800x600x24 "$4"

startvemra -roms "$roms" -romset btime
activate '^vemra'
waitfor running

count=0
# recordingtitle: the title says that a recording runs.
recordingtitle() { titled "vemra - recording"; }
# record: a recording of its own, from a hard reset, with frames running;
# the title says so.
record() {
    count=$((count + 1))
    recording="$work/case$count.keys"
    activate '^vemra'
    xdotool key ctrl+r
    activate '^record inputs$'
    local chooser
    chooser=$(xdotool search --onlyvisible --name '^record inputs$' | tail -1)
    xdotool key ctrl+a
    xdotool type "$recording"
    xdotool key Return
    # Then the question in a box of the same title: from a hard reset, the
    # default button.
    waitfor sh -c '! xdotool search --onlyvisible --name "^record inputs$" | grep -qx "$1"' sh "$chooser"
    activate '^record inputs$'
    xdotool key Return
    waitfor test -e "$recording"
    waitfor gone '^record inputs$'
    activate '^vemra'
    waitfor recordingtitle || fail "the title does not say recording"
    framesran
}
# ended: the recording has been written at its end (its frame count stays).
ended() {
    local before
    before=$(sed -n 2p "$recording" 2>/dev/null)
    sleep 1.5
    grep -q '^# first=0 frames=[1-9]' "$recording" 2>/dev/null &&
        [ "$(sed -n 2p "$recording")" = "$before" ]
}
finish() {
    framesran
    xdotool key ctrl+shift+r
    waitfor ended
    script=$(sed -n '/^#/!{p;q}' "$recording")
    echo "case $count: ${script:-no input}"
}
# has INPUT: the case's key script holds INPUT and nothing else.
has() { grep -Eqx "$1@[0-9]+(-[0-9]+)?" <<<"$script"; }
fail() {
    echo "case $count: $*"
    kill "$pid" 2>/dev/null && wait "$pid" || true
    cat "$conf"
    exit 1
}
# hold KEY: KEY held while the game samples it.
hold() {
    xdotool keydown "$1"
    framesran
    xdotool keyup "$1"
}
# clickpicture: a left click on the picture, low and to the left, away from
# the help menu's one entry.
clickpicture() {
    local x y w h
    eval "$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left X: *\([0-9-]*\)/x=\1/p; s/^ *Absolute upper-left Y: *\([0-9-]*\)/y=\1/p; s/^ *Width: *\([0-9]*\)/w=\1/p; s/^ *Height: *\([0-9]*\)/h=\1/p')"
    xdotool mousemove $((x + w / 4)) $((y + h * 7 / 8)) click 1
}
menuclosed() { ! menuopen; }
# geometry: the window's place and size on the screen, as WxH+X+Y.
geometry() {
    xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left X: *//p; s/^ *Absolute upper-left Y: *//p; s/^ *Width: *//p; s/^ *Height: *//p' |
        tr '\n' ' ' | awk '{print $3 "x" $4 "+" $1 "+" $2}'
}
isgeometry() { [ "$(geometry)" = "$1" ]; }

# One Escape closes the emulation menu, and an arrow moves the player.
record
xdotool key alt+e
waitfor menuopen
xdotool key Escape
waitfor menuclosed
hold Right
finish
has right1 || fail "after Alt+E and Escape, Right did not reach the game"

# A click on the picture closes the menu, and an arrow moves the player.
record
xdotool key alt+h
waitfor menuopen
clickpicture
waitfor menuclosed
hold Left
finish
has left1 || fail "after Alt+H and a click on the picture, Left did not reach the game"

# A click outside the window, on the desktop, closes the menu too, and the
# window keeps the keys.
record
xdotool key alt+e
waitfor menuopen
xdotool mousemove 790 590 click 1
waitfor menuclosed
hold Down
finish
has down1 || fail "after Alt+E and a click on the desktop, Down did not reach the game"

# Fullscreen covers the screen, with a window manager or without one.
windowed=$(geometry)
xdotool key F11
waitfor isgeometry 800x600+0+0 || fail "fullscreen is $(geometry), not the 800x600 screen"

# The same there: one Escape closes the menu (and leaves fullscreen on), a
# click on the picture too.
record
waitfor isgeometry 800x600+0+0
xdotool key alt+e
waitfor menuopen
xdotool key Escape
waitfor menuclosed
hold Right
isgeometry 800x600+0+0 || fail "Escape in a fullscreen menu left fullscreen"
xdotool key alt+h
waitfor menuopen
clickpicture
waitfor menuclosed
hold Up
finish
grep -Eq '(^|,)right1@' <<<"$script" && grep -Eq '(^|,)up1@' <<<"$script" ||
    fail "in fullscreen, Right after Escape or Up after a click did not reach the game"

# Leaving fullscreen gives the window back where it was.
activate '^vemra'
xdotool key F11
waitfor isgeometry "$windowed" || fail "back from fullscreen at $(geometry), not $windowed"

if [ "$manager" = openbox ]; then
    # Maximised by a double click on the title, as a player does it.
    maximized() { xprop -id "$window" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ'; }
    titleclick() {
        local x y w h
        eval "$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left X: *\([0-9-]*\)/x=\1/p; s/^ *Absolute upper-left Y: *\([0-9-]*\)/y=\1/p; s/^ *Width: *\([0-9]*\)/w=\1/p')"
        xdotool mousemove $((x + w / 2)) $((y - 8))
        xdotool click --repeat 2 --delay 100 1
    }
    for _ in 1 2 3 4 5; do
        titleclick
        tries=30 waitfor maximized && break
    done
    maximized || fail "the window did not maximise"
    kill "$pid"
    wait "$pid" || true
    grep -qx 'maximized=1' "$conf" || fail "stored as not maximised"
    grep -qx 'w=256' "$conf" && grep -qx 'h=256' "$conf" || fail "the size before it is not stored"
    startvemra -roms "$roms" -romset btime
    waitfor maximized || fail "the window came back unmaximised"
    for _ in 1 2 3 4 5; do
        titleclick
        tries=30 waitfor sh -c '! xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED' sh "$window" && break
    done
    waitfor isgeometry "$windowed" || fail "unmaximised at $(geometry), not $windowed"
fi

kill "$pid"
wait "$pid" || true
trap - EXIT
endserver
echo "menus test passed"
rm -rf "$work"
