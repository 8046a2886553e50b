#!/usr/bin/env bash
# vemra on Wayland, through Qt's wayland platform, on weston's headless
# backend: the test romset runs for a few seconds with each blitter, its
# frames reach the compositor and its picture shows on the compositor's
# screen, and the system's request to end (SIGTERM) then closes it as its
# exit command does (settings written, the stored place kept, exit code 0).
# Then the debugger's runs on the same compositor: F1 ends them from key
# events, with no X server to ask.
#
#     waylandtest.sh VEMRA ROMSDIR WORKDIR [RUNTESTS]
#
# Each run has its own compositor socket in a private runtime folder; no X
# server is used. Exits 77 (skipped) when weston is not installed.
set -euo pipefail

vemra=$1
roms=$2
work=$3
runtests=${4:-}

if ! command -v weston >/dev/null; then
    echo "weston is not installed: skipped"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"
runtime=$(mktemp -d "${TMPDIR:-/tmp}/vemra-wayland.XXXXXX")
chmod 700 "$runtime"
socket="vemra-test-$$"
westonpid=""
cleanup() {
    if [ -n "$westonpid" ]; then
        kill "$westonpid" 2>/dev/null || true
        wait "$westonpid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

unset DISPLAY
export XDG_RUNTIME_DIR="$runtime"
# The pixman renderer, so the screen has pixels; --debug lets
# weston-screenshooter take them.
weston --backend=headless-backend.so --use-pixman --debug --socket="$socket" --no-config \
    --idle-time=0 --width=1024 --height=768 >"$work/weston.log" 2>&1 &
westonpid=$!
for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
    echo "weston did not start:"
    cat "$work/weston.log"
    exit 1
fi
export WAYLAND_DISPLAY="$socket"
export QT_QPA_PLATFORM=wayland
# Under the sanitizers: whole stacks for the allocations of the Wayland
# libraries, so that the suppressions of their own leaks find them by name.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi

# The titles vemra gave its windows, from the client's protocol log.
titles() { sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\(.*\)")$/\1/p' "$1"; }
# The most commits that carried a new buffer on any one surface: the frames
# shown (the software blitter's on the main window, the OpenGL one's on its
# subsurface).
frames() {
    awk 'match($0, /wl_surface@[0-9]+\.attach\(wl_buffer@/) {
             split(substr($0, RSTART + 11), a, "."); pending[a[1]] = 1 }
         match($0, /wl_surface@[0-9]+\.commit\(\)/) {
             split(substr($0, RSTART + 11), a, ".");
             if (pending[a[1]]) { shown[a[1]]++; pending[a[1]] = 0 } }
         END { most = 0; for (s in shown) if (shown[s] > most) most = shown[s]; print most }' "$1"
}
# Pixels of the test romset's background colour (71, 0, 0) on the
# compositor's screen: most of the 256 x 256 client area when the picture
# shows, none when the window is empty or transparent.
background() {
    local shot
    shot=$(ls "$1"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] || { echo 0; return; }
    convert "$shot" -alpha off -format %c histogram:info:- |
        awk '/ #470000 / { n += $1 } END { print n + 0 }'
}

failed=0
for blitter in 0 1; do
    name="blitter$blitter"
    config="$work/$name/config"
    mkdir -p "$config/Kelpmoor"
    # A place stored by a run on X, which Wayland cannot report.
    printf '[settings]\nblitter=%s\nframelimit=1\nx=120\ny=90\n' "$blitter" \
        >"$config/Kelpmoor/vemra.conf"
    log="$work/$name/wayland.log"
    # Under the sanitizers Mesa's software renderer leaks of its own and,
    # unwinding every allocation, draws too slowly to run: the OpenGL run
    # looks for no leaks, as the X display tests' OpenGL runs.
    asan=${ASAN_OPTIONS:-}
    if [ -n "$asan" ] && [ "$blitter" = 1 ]; then
        asan="$asan:detect_leaks=0:fast_unwind_on_malloc=1"
    fi
    ASAN_OPTIONS="$asan" XDG_CONFIG_HOME="$config" WAYLAND_DEBUG=client \
        "$vemra" -roms "$roms" -romset btime 2>"$log" &
    pid=$!
    # Running once the title shows a frame rate; then until more frames than
    # the check below asks for have reached the compositor.
    for _ in $(seq 200); do
        titles "$log" | grep -qE '^vemra - +[1-9][0-9.]* fps$' && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    for _ in $(seq 300); do
        [ "$(frames "$log")" -ge 120 ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    (cd "$work/$name" && timeout 20 weston-screenshooter >/dev/null 2>&1) || true
    running=yes
    kill -0 "$pid" 2>/dev/null || running=no
    kill -TERM "$pid" 2>/dev/null || true
    code=0
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$name: still running 20 s after SIGTERM"
        kill -KILL "$pid"
    fi
    wait "$pid" || code=$?

    rates=$(titles "$log" | grep -cE '^vemra - +[1-9][0-9.]* fps$' || true)
    boxes=$(titles "$log" | grep -cE 'error' || true)
    shown=$(frames "$log")
    pixels=$(background "$work/$name")
    echo "$name: running $running, exit code $code, $rates frame rates shown, $boxes error" \
        "boxes, $shown frames reached the compositor, $pixels background pixels on its screen"
    titles "$log" | sort | uniq -c | sed 's/^/    /'
    if [ "$running" != yes ] || [ "$code" != 0 ] || [ "$rates" -lt 1 ] || [ "$boxes" != 0 ]; then
        failed=1
    fi
    # The frames reach the compositor (about 57 a second), and show.
    if [ "$shown" -lt 100 ]; then
        echo "$name: too few frames reached the compositor"
        failed=1
    fi
    if [ "$pixels" -lt 30000 ]; then
        echo "$name: the picture does not show on the compositor's screen"
        failed=1
    fi
    # Ending saved the settings: the window's size beside the choice of
    # blitter, and the stored place as it was, since the compositor tells a
    # window nothing of its place.
    conf="$config/Kelpmoor/vemra.conf"
    if ! grep -qx "blitter=$blitter" "$conf" || ! grep -qx "w=256" "$conf" ||
        ! grep -qx "x=120" "$conf" || ! grep -qx "y=90" "$conf"; then
        echo "$name: the settings were not saved on the way out:"
        cat "$conf"
        failed=1
    fi
done

# Where the compositor gives no OpenGL (no client buffer integration), the
# OpenGL blitter's init fails as when no context can be had: the box "error
# initing blitter", nothing worse. Start-up waits in that box; SIGTERM then
# still has its default action.
config="$work/nogl/config"
mkdir -p "$config/Kelpmoor"
printf '[settings]\nblitter=1\n' >"$config/Kelpmoor/vemra.conf"
log="$work/nogl/wayland.log"
XDG_CONFIG_HOME="$config" WAYLAND_DEBUG=client QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none \
    "$vemra" -roms "$roms" -romset btime 2>"$log" &
pid=$!
for _ in $(seq 200); do
    titles "$log" | grep -qx error && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if titles "$log" | grep -qx error && kill -0 "$pid" 2>/dev/null; then
    echo "no OpenGL: the box \"error initing blitter\" is shown"
    kill -TERM "$pid"
    wait "$pid" || true
else
    echo "no OpenGL: no box, or the program ended:"
    titles "$log"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    failed=1
fi

if [ -n "$runtests" ]; then
    echo "the debugger's runs on the compositor:"
    XDG_CONFIG_HOME="$work/runtests" "$runtests" || failed=1
fi

[ "$failed" = 0 ] && echo "passed"
exit "$failed"
