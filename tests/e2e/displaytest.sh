#!/usr/bin/env bash
# vemra in a real window on the test romset: its picture must be the one
# vemra-headless draws, and keys sent to it must change the screen as the
# board test program says.
#
#     displaytest.sh VEMRA HEADLESS ROMSDIR WORKDIR
#
# Each run works in a fresh folder inside WORKDIR, removed when it passes.
# The frame counter's four digits are left out of every comparison, since
# the window and the reference never stop at the same frame.
set -euo pipefail

vemra=$1
headless=$2
roms=$3
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"
freshwork "$4"

# The frame counter: row 7, columns 20-23 of the screen.
mask=(-fill black -draw "rectangle 160,56 191,63")

# reference NAME KEYS: the headless picture after 150 frames with KEYS.
reference() {
    "$headless" -roms "$roms" -romset btime -frames 150 -keys "$2" -png "$work/$1.png" >/dev/null
    convert "$work/$1.png" "${mask[@]}" "$work/$1.masked.png"
}

# shoot NAME: the window's client area (the bottom 256 x 256 of the
# window, below the menu bar), masked like the references.
shoot() {
    import -window "$window" "$work/$1.window.png"
    convert "$work/$1.window.png" -gravity SouthWest -crop 256x256+0+0 +repage "$work/$1.png"
    convert "$work/$1.png" "${mask[@]}" "$work/$1.masked.png"
}

# differing A B: the number of pixels that differ.
differing() {
    compare -metric AE -fuzz 10% "$work/$1.masked.png" "$work/$2.masked.png" null: 2>&1 || true
}

# awaitpicture NAME REFERENCE...: screenshots until the window shows one of
# the references, for at most about ten seconds; sets shown to it.
awaitpicture() {
    local name=$1 diff="" ref
    shift
    for _ in $(seq 40); do
        shoot "$name"
        for ref in "$@"; do
            diff=$(differing "$name" "$ref")
            if [ "$diff" = "0" ]; then
                echo "$name: the window shows $ref"
                shown=$ref
                return 0
            fi
        done
        sleep 0.25
    done
    echo "$name: the window never showed $* ($diff pixels differ from $ref; pictures in $work)"
    return 1
}

# playerleft NAME: the left edge of the player's sprite (yellow, display rows
# 176-216, where nothing else is yellow).
playerleft() {
    convert "$work/$1.png" -crop 256x40+0+176 +repage -fill black +opaque "rgb(255,255,0)" \
        -format "%@" info: | sed 's/.*+\([0-9]*\)+[0-9]*$/\1/'
}

# A coin key tap may be seen in one frame or in the next two (the key's
# press event can lag the X server's key state), and every frame that sees
# it is one more credit; the headless tests count coins exactly.
reference booted ""
for n in 1 2 3; do
    reference "coin$n" "coina@110-$((109 + n))"
    reference "started$n" "coina@110-$((109 + n)),start1@120"
done

startvemra -roms "$roms" -romset btime
xdotool windowfocus --sync "$window"

# Booted: the self-tests passed and the screen is the headless one.
awaitpicture window0 booted

# F1 is coin A: credits, and each new count goes to the sound CPU. A tap is
# one credit; a second is allowed only for a release event that a loaded
# machine delivers a frame late.
xdotool key F1
awaitpicture window1 coin1 coin2
credits=${shown#coin}

# F3 is start 1: the next background page (a press however long it lasts).
xdotool key F3
awaitpicture window2 "started$credits"

# The right arrow held moves the player to the right.
before=$(playerleft window2)
xdotool keydown Right
sleep 0.5 # held for about 28 frames
xdotool keyup Right
after=""
for _ in $(seq 40); do
    shoot window3
    after=$(playerleft window3)
    [ -n "$before" ] && [ -n "$after" ] && [ "$after" -gt $((before + 8)) ] && break
    sleep 0.25
done
echo "player's left edge: $before before the right arrow, $after after it"
if [ -z "$before" ] || [ -z "$after" ] || [ "$after" -le $((before + 8)) ]; then
    echo "the player did not move right"
    exit 1
fi
echo "display test passed"
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
rm -rf "$work"
