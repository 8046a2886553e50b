#!/usr/bin/env bash
# Keys belong to the window that has them, and shortcuts with modifiers stay
# shortcuts: vemra on an X server of this test's own under openbox, each case
# inside a recording of its own, whose key script says what reached the game.
#
#     keystest.sh VEMRA ROMSDIR WORKDIR MANAGER FONTCONFIG
#
# MANAGER is openbox or none; FONTCONFIG the fontconfig file of the run's
# fonts.
#
# Coin A is on Q, coin B on F9, start 1 on F11, start 2 on P and left on V
# (so Alt+V opens the view menu with V bound); the rest are the defaults.
# Cases: keys typed in a menu, keys held in the messages window, Space on a
# dialog's OK, the key just captured in the input dialog, a press of a key
# no input had when it was pressed, and Ctrl+Shift+P, Alt+Enter, Shift+F9
# and Ctrl+Q with their plain keys bound. None reaches the game and each
# shortcut does its command, while the bound keys themselves do reach it.
# Each run works in a fresh folder inside WORKDIR, removed when it passes.
set -euo pipefail

vemra=$1
roms=$2
ownserver=1
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
freshwork "$3"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy FONTCONFIG_FILE=$5
printf 'coina=81\ncoinb=120\nstart1=122\nstart2=80\nleft1=86\n' >>"$conf"
ownserver 1280x1024x24 "$4"

startvemra -roms "$roms" -romset btime
activate '^vemra'

count=0
# record: a recording of its own, from a hard reset, with frames running.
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
    # Then the question in a box of the same title, yes: from a hard reset.
    waitfor sh -c '! xdotool search --onlyvisible --name "^record inputs$" | grep -qx "$1"' sh "$chooser"
    activate '^record inputs$'
    xdotool key Return
    waitfor test -e "$recording"
    waitfor gone '^record inputs$'
    activate '^vemra'
    framesran
}
# ended: the recording has been written at its end. It is written every
# second while it runs, so it has ended once its frame count stays (1.5 s).
ended() {
    local before
    before=$(sed -n 2p "$recording" 2>/dev/null)
    sleep 1.5
    grep -q '^# first=0 frames=[1-9]' "$recording" 2>/dev/null &&
        [ "$(sed -n 2p "$recording")" = "$before" ]
}
# finish: stop recording (Ctrl+Shift+R), and the recorded key script.
finish() {
    activate '^vemra'
    framesran
    xdotool key ctrl+shift+r
    waitfor ended
    # The key form: the first line that is no comment.
    script=$(sed -n '/^#/!{p;q}' "$recording")
    echo "case $count: ${script:-no input}"
}
# only [INPUT]: the case's key script is empty, or holds INPUT once and
# nothing else.
only() {
    if [ $# = 0 ]; then
        [ -z "$script" ]
    else
        grep -Eqx "$1@[0-9]+(-[0-9]+)?" <<<"$script"
    fi
}
fail() {
    echo "case $count: $*"
    # The settings as the program had them: SIGTERM saves them.
    kill "$pid" 2>/dev/null && wait "$pid" || true
    cat "$conf"
    exit 1
}

# Keys in a menu: Alt+V, three entries down to input..., Return opens it.
record
xdotool key alt+v
waitfor menuopen
xdotool key Down Down Down Return
activate '^input$'
xdotool key Escape
waitfor gone '^input$'
finish
only || fail "keys in the menu reached the game"

# Right held in the messages window (Alt+V, M) while frames run.
record
xdotool key alt+v
waitfor menuopen
xdotool key m
activate '^messages$'
xdotool keydown Right
framesran
xdotool keyup Right
finish
only || fail "Right in the messages window reached the game"
activate '^messages$'
xdotool key Escape
waitfor gone '^messages$'

# Space on the about box's OK (Alt+H, A), which has the focus.
record
xdotool key alt+h
waitfor menuopen
xdotool key a
activate '^About vemra$'
xdotool key space
waitfor gone '^About vemra$'
finish
only || fail "Space on OK reached the game"

# X captured for the button (the input above rewind and the speeds' four,
# the last rows: End, Up five times), then OK; X then is the button in the
# window.
record
xdotool key alt+v
waitfor menuopen
xdotool key i
activate '^input$'
keyseen '^input$' End
for _ in 1 2 3 4 5; do
    keyseen '^input$' Up
done
keyseen '^input$' alt+k
keyseen '^input$' x
xdotool key Return
waitfor gone '^input$'
activate '^vemra'
framesran
xdotool key x
finish
only button1 || fail "the captured X reached the game, or X as the button did not"

# Space, which no input has now, then Space bound to the button again and
# OK: its old press is gone.
record
xdotool key space
framesran
xdotool key alt+v
waitfor menuopen
xdotool key i
activate '^input$'
keyseen '^input$' End
keyseen '^input$' alt+k
keyseen '^input$' space
xdotool key Return
waitfor gone '^input$'
finish
only || fail "the press of Space made when no input had it reached the game"

# With P bound (start 2), Ctrl+Shift+P still opens play recording...
record
xdotool key p
framesran
xdotool key ctrl+shift+p
activate '^play recording$'
xdotool key Escape
waitfor gone '^play recording$'
finish
only start2 || fail "Ctrl+Shift+P reached the game, or P did not"

# With F11 bound (start 1), Alt+Enter still toggles fullscreen.
record
xdotool key F11
framesran
# Fullscreen covers the screen, under openbox and without a window manager.
size() { xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'; }
sized() { [ "$(size)" = "$1" ]; }
menubar() { import -window "$window" png:- | convert - -crop 48x8+0+0 +repage -depth 8 rgb:- | md5sum; }
menubaris() { [ "$(menubar)" = "$1" ]; }
menubarnot() { [ "$(menubar)" != "$1" ]; }
windowed=$(size)
bar=$(menubar)
xdotool key alt+Return
waitfor sized 1280x1024
waitfor menubarnot "$bar"
xdotool key alt+Return
waitfor sized "$windowed"
waitfor menubaris "$bar"
finish
only start1 || fail "Alt+Enter reached the game, or F11 did not"

# With F9 bound (coin B), Shift+F9 is still a hard reset, which ends the
# recording by itself.
record
xdotool key F9
framesran
xdotool key shift+F9
waitfor ended
script=$(sed -n '/^#/!{p;q}' "$recording")
echo "case $count: ${script:-no input}"
only coinb || fail "Shift+F9 reached the game, or F9 did not"

# With Q bound (coin A), Ctrl+Q still ends the program; the recording is
# written as far as it got.
record
xdotool key q
framesran
xdotool key ctrl+q
waitfor sh -c '! kill -0 "$1" 2>/dev/null' sh "$pid"
wait "$pid" || true
waitfor ended
script=$(sed -n '/^#/!{p;q}' "$recording")
echo "case $count: ${script:-no input}"
only coina || fail "Ctrl+Q reached the game, or Q did not"

trap - EXIT
endserver
echo "keys test passed"
rm -rf "$work"
