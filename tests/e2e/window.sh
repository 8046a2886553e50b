# Shared by the scripts that drive vemra's real window with xdotool: sourced,
# not run. They need an X server ($DISPLAY) and exit 77, which ctest counts as
# skipped, without one; a script that starts its own (ownserver) sets
# ownserver=1 before it sources this.

if [ -z "${DISPLAY:-}" ] && [ "${ownserver:-0}" != 1 ]; then
    echo "no X display: skipped"
    exit 77
fi

# waitfor COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails after 20 seconds.
waitfor() {
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    echo "timed out waiting for: $*"
    return 1
}

# ownserver SCREEN: an X server of this script's own (Xvfb, WIDTHxHEIGHTxDEPTH)
# with openbox managing it, set as DISPLAY; both end with the script (the
# EXIT trap calls endserver). Exits 77 where Xvfb or openbox is missing.
ownserver() {
    if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
        echo "no Xvfb or no openbox: skipped"
        exit 77
    fi
    local number="$work/displaynumber"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$number" >"$work/xvfb.log" 2>&1 &
    xvfbpid=$!
    waitfor test -s "$number"
    export DISPLAY=":$(head -1 "$number")"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    openboxpid=$!
    waitfor sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}
endserver() {
    [ -n "${openboxpid:-}" ] && kill "$openboxpid" 2>/dev/null || true
    [ -n "${xvfbpid:-}" ] && kill "$xvfbpid" 2>/dev/null || true
}

# shown TITLE / gone TITLE: a window of that title is visible / none is.
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
gone() { ! shown "$1"; }

# menuopen: a menu of vemra's is open: a popup, which no window manager
# frames, so a child of the root named "vemra", shown.
menuopen() {
    local w
    for w in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "vemra": .*/\1/p'); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

# active WINDOW: that window has the keyboard.
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# activate TITLE: waits for a window of that title and has openbox give it
# the keyboard.
activate() {
    waitfor shown "$1"
    local found
    found=$(xdotool search --onlyvisible --name "$1" | tail -1)
    xdotool windowactivate --sync "$found" 2>/dev/null || true
    waitfor active "$found"
}

# keyseen TITLE KEY: sends KEY to the window of that title, which has the
# keyboard, and waits until the window shows it took the key (its picture
# changes).
keyseen() {
    local found before
    found=$(xdotool search --onlyvisible --name "$1" | tail -1)
    before=$(import -window "$found" png:- | md5sum)
    xdotool key "$2"
    waitfor sh -c '[ "$(import -window "$1" png:- | md5sum)" != "$2" ]' sh "$found" "$before"
}

# framesran: waits until the main window's picture has changed twice, so
# that the game has sampled its keys since the call.
framesran() {
    local first
    first=$(import -window "$window" png:- | md5sum)
    for _ in 1 2; do
        waitfor sh -c '[ "$(import -window "$1" png:- | md5sum)" != "$2" ]' sh "$window" "$first"
        first=$(import -window "$window" png:- | md5sum)
    done
}

# freshwork WORKDIR: a fresh folder inside WORKDIR for this run, set as work,
# holding every XDG folder the program uses; frames are paced (framelimit 1),
# so that a key tap lasts a frame or two.
freshwork() {
    mkdir -p "$1"
    work=$(mktemp -d "$1/run-XXXXXX")
    conf="$work/config/Kelpmoor/vemra.conf"
    mkdir -p "$work/config/Kelpmoor" "$work/runtime"
    chmod 700 "$work/runtime"
    printf '[settings]\nframelimit=1\n' >"$conf"
    export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
}

# startvemra ARGS...: starts $vemra with ARGS and waits for its window; sets
# pid and window, and kills the program if the script ends early.
startvemra() {
    "$vemra" "$@" >"$work/vemra.log" 2>&1 &
    pid=$!
    trap 'kill $pid 2>/dev/null || true; endserver' EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^vemra' | head -1)
    if [ -z "$window" ]; then
        echo "no vemra window appeared"
        exit 1
    fi
}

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
    sleep 0.3
}
