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
