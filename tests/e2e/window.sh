# Shared by the scripts that drive vemra's real window with xdotool: sourced,
# not run. They need an X server ($DISPLAY) and exit 77, which ctest counts as
# skipped, without one; a script that starts its own (ownserver) sets
# ownserver=1 before it sources this.

if [ -z "${DISPLAY:-}" ] && [ "${ownserver:-0}" != 1 ]; then
    echo "no X display: skipped"
    exit 77
fi

# waitfor COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails after 20 seconds (tries=N: N tries).
waitfor() {
    for _ in $(seq "${tries:-200}"); do
        "$@" && return 0
        sleep 0.1
    done
    echo "timed out waiting for: $*"
    return 1
}

# ownserver SCREEN [MANAGER]: an X server of this script's own (Xvfb,
# WIDTHxHEIGHTxDEPTH) set as DISPLAY, managed by openbox unless MANAGER is
# "none"; both end with the script (the EXIT trap calls endserver). Exits 77
# where Xvfb or openbox is missing.
ownserver() {
    manager=${2:-openbox}
    if ! command -v Xvfb >/dev/null || { [ "$manager" = openbox ] && ! command -v openbox >/dev/null; }; then
        echo "no Xvfb or no openbox: skipped"
        exit 77
    fi
    local number="$work/displaynumber"
    for _ in 1 2 3 4 5; do
        rm -f "$number"
        Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$number" >>"$work/xvfb.log" 2>&1 &
        xvfbpid=$!
        waitfor test -s "$number"
        export DISPLAY=":$(head -1 "$number")"
        # Servers started side by side may race for one display number: this
        # one is taken once it answers, and once its window manager has come
        # up on it (a server that lost the race goes away under openbox).
        if tries=30 waitfor xprop -root _NET_WM_NAME >/dev/null; then
            [ "$manager" = openbox ] || return 0
            openbox --sm-disable >>"$work/openbox.log" 2>&1 &
            openboxpid=$!
            waitfor sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' && return 0
            kill "$openboxpid" 2>/dev/null || true
            wait "$openboxpid" 2>/dev/null || true
        fi
        kill "$xvfbpid" 2>/dev/null || true
        wait "$xvfbpid" 2>/dev/null || true
    done
    echo "no X server with a window manager came up"
    return 1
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
active() {
    if [ "${manager:-openbox}" = openbox ]; then
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
    else
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
    fi
}

# activate TITLE: waits for a window of that title and gives it the
# keyboard: openbox does, or without a window manager the script itself.
activate() {
    waitfor shown "$1"
    local found
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    if [ "${manager:-openbox}" = openbox ]; then
        xdotool windowactivate --sync "$found" 2>/dev/null || true
    else
        xdotool windowfocus --sync "$found" 2>/dev/null || true
    fi
    waitfor active "$found"
}

# shot WINDOW: a fingerprint of the window's pixels; settled WINDOW: two
# shots alike; changedfrom WINDOW SHOT: the window's picture is another.
shot() { import -window "$1" -depth 8 rgb:- 2>/dev/null | md5sum; }
settled() { [ "$(shot "$1")" = "$(shot "$1")" ]; }
changedfrom() { [ "$(shot "$1")" != "$2" ]; }
# steady WINDOW: its picture stays the same for a quarter of a second, longer
# than Qt's delayed click of a mnemonic (100 ms after the key) takes to show.
steady() {
    local before
    before=$(shot "$1")
    sleep 0.25
    [ "$(shot "$1")" = "$before" ]
}

# keyseen TITLE KEY: sends KEY to the window of that title, which has the
# keyboard, once its picture has settled, and waits until the picture
# changes and settles again: the window took the key.
keyseen() {
    local found before
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    waitfor settled "$found"
    before=$(shot "$found")
    xdotool key "$2"
    waitfor changedfrom "$found" "$before"
    waitfor steady "$found"
}

# framesran: waits until the main window's picture has changed twice, so
# that the game has sampled its keys since the call.
framesran() {
    local first
    first=$(shot "$window")
    for _ in 1 2; do
        waitfor changedfrom "$window" "$first"
        first=$(shot "$window")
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

# titled TITLE: vemra's window has exactly that title. running: its title
# names a frame rate, or a recording or playback in its place, which the
# scheduler writes only once frames run.
titled() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
running() { xdotool getwindowname "$window" 2>/dev/null | grep -Eq 'fps$|^vemra - (recording|playback)$'; }
