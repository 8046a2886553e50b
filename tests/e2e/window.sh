# Shared by the scripts that drive vemra's real window with xdotool: sourced,
# not run. They need an X server ($DISPLAY) and exit 77, which ctest counts as
# skipped, without one.

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: skipped"
    exit 77
fi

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
    trap 'kill $pid 2>/dev/null || true' EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^vemra' | head -1)
    if [ -z "$window" ]; then
        echo "no vemra window appeared"
        exit 1
    fi
}

# focus TITLE: waits for a window of that title and gives it the keyboard
# (there is no window manager to do it); sets focused to it. The X server
# queues the keys sent next behind the focus change, so they reach it.
focus() {
    local found=""
    for _ in $(seq 80); do
        found=$(xdotool search --onlyvisible --name "$1" | tail -1 || true)
        [ -n "$found" ] && break
        sleep 0.125
    done
    if [ -z "$found" ]; then
        echo "no window \"$1\" appeared"
        exit 1
    fi
    xdotool windowfocus --sync "$found"
    focused=$found
}

# gone WINDOW: waits until that window is no longer shown.
gone() {
    for _ in $(seq 80); do
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.125
    done
    echo "window $1 did not close"
    exit 1
}

# closed TITLE: waits until no window of that title is shown.
closed() {
    for _ in $(seq 80); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.125
    done
    echo "window \"$1\" did not close"
    exit 1
}

# openmenu KEYS: opens a menu of vemra's with KEYS (alt+LETTER) and waits
# until its popup is shown, so that the item's key reaches the menu.
openmenu() {
    local before
    before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
    xdotool key "$1"
    for _ in $(seq 80); do
        [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt "$before" ] &&
            return 0
        sleep 0.125
    done
    echo "no menu opened with $1"
    exit 1
}

# awaittitle TITLE: waits until vemra's window has exactly that title.
awaittitle() {
    local title=""
    for _ in $(seq 80); do
        title=$(xdotool getwindowname "$window")
        [ "$title" = "$1" ] && return 0
        sleep 0.125
    done
    echo "the title is \"$title\", not \"$1\""
    exit 1
}

# awaitrate: waits until vemra's title names a frame rate, which the
# scheduler writes only once frames run; false after 20 s.
awaitrate() {
    for _ in $(seq 160); do
        xdotool getwindowname "$window" | grep -q 'fps$' && return 0
        sleep 0.125
    done
    return 1
}
