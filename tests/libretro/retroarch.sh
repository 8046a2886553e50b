#!/bin/sh
# The core in Debian's RetroArch, against vemra-headless:
#   retroarch.sh CASE CORE INFODIR HEADLESS ROMS
# CASE is one of
#   screenshot  btime for 300 frames, a raw screenshot at the end: the
#               picture of vemra-headless -frames 300 -png
#   state       btime2 for 250 frames, the state RetroArch saves when the
#               game is closed: vemra-headless's state of frame 250, and
#               continued by vemra-headless for 150 frames the CRC of
#               -frames 400
#   runahead    btime for 600 frames with run-ahead (2 frames, in a second
#               instance) and rewind on: the screenshot is the picture of
#               frame 602, as run-ahead shows two frames ahead
# RetroArch reads a core's info file (without which it refuses save states)
# only for cores in libretro_directory; the core and its info file are
# copied into the case's own folder, where RetroArch may also leave its
# info cache, so that no run writes into the source or build tree.
# RetroArch runs on its null drivers (no X server), with a HOME, XDG folders,
# TMPDIR and config of its own (it makes ~/.config/retroarch whatever
# --config says, and run-ahead's second instance copies the core into
# TMPDIR), under a session bus of its own that starts no services
# (libgamemode, which it loads when installed, aborts without one).
set -eu
case=$1 core=$2 infodir=$3 headless=$4 roms=$5

scratch=$(mktemp -d "${TMPDIR:-/tmp}/retroarch-XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/tmp" "$scratch/shots" "$scratch/states" "$scratch/runtime" \
    "$scratch/cores"
chmod 700 "$scratch/runtime"
cp "$core" "$infodir/vemra_libretro.info" "$scratch/cores/"
core="$scratch/cores/$(basename "$core")"

cat >"$scratch/bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

cat >"$scratch/retroarch.cfg" <<EOF
video_driver = "null"
input_driver = "null"
joypad_driver = "null"
audio_driver = "null"
midi_driver = "null"
video_gpu_screenshot = "false"
screenshot_directory = "$scratch/shots"
savestate_directory = "$scratch/states"
savefile_directory = "$scratch/states"
system_directory = "$scratch/states"
libretro_info_path = "$scratch/cores"
libretro_directory = "$scratch/cores"
core_info_cache_enable = "false"
savestate_file_compression = "false"
config_save_on_exit = "false"
log_verbosity = "true"
menu_enable_widgets = "false"
input_poll_type_behavior = "1"
vrr_runloop_enable = "true"
EOF

set=btime frames=300 shown=300
case $case in
screenshot) ;;
state)
    set=btime2 frames=250
    echo 'savestate_auto_save = "true"' >>"$scratch/retroarch.cfg"
    ;;
runahead)
    frames=600 shown=602
    cat >>"$scratch/retroarch.cfg" <<'EOF'
run_ahead_enabled = "true"
run_ahead_frames = "2"
run_ahead_secondary_instance = "true"
run_ahead_hide_warnings = "true"
rewind_enable = "true"
rewind_granularity = "1"
EOF
    ;;
*)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac

status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache" \
    XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp" \
    timeout 120 dbus-run-session --config-file="$scratch/bus.conf" -- \
    retroarch --config "$scratch/retroarch.cfg" -M noload-nosave -L "$core" \
    --max-frames "$frames" --max-frames-ss --max-frames-ss-path="$scratch/shots/last.png" \
    "$roms/$set.zip" >"$scratch/log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
    cat "$scratch/log"
    echo "retroarch exited with $status"
    exit 1
fi
if grep -q 'libretro ERROR' "$scratch/log"; then
    grep 'libretro ERROR' "$scratch/log"
    echo "the core logged errors"
    exit 1
fi

# The same pixels, whatever each PNG encoder made of them.
samepicture() {
    convert "$1" -depth 8 rgb:"$scratch/a.rgb"
    convert "$2" -depth 8 rgb:"$scratch/b.rgb"
    [ "$(identify -format %wx%h "$1")" = 256x256 ] && cmp -s "$scratch/a.rgb" "$scratch/b.rgb"
}

case $case in
screenshot | runahead)
    [ -s "$scratch/shots/last.png" ] || { cat "$scratch/log"; echo "no screenshot"; exit 1; }
    "$headless" -roms "$roms" -romset $set -frames $shown -png "$scratch/headless.png" >/dev/null
    if ! samepicture "$scratch/shots/last.png" "$scratch/headless.png"; then
        echo "RetroArch's picture after $frames frames is not vemra-headless's of frame $shown"
        exit 1
    fi
    if [ "$case" = runahead ] && ! grep -q 'vemra v' "$scratch/log"; then
        echo "the core never started"
        exit 1
    fi
    ;;
state)
    saved="$scratch/states/$set.state.auto"
    [ -s "$saved" ] || { cat "$scratch/log"; echo "RetroArch saved no state"; exit 1; }
    # RetroArch 1.14 wraps the core's bytes: "RASTATE", a version byte, then
    # chunks of a 4-byte tag and a little-endian length; the core's are "MEM ".
    if [ "$(head -c 7 "$saved")" = RASTATE ]; then
        [ "$(tail -c +9 "$saved" | head -c 4)" = "MEM " ] || { echo "no MEM chunk"; exit 1; }
        length=$(od -An -tu4 -j12 -N4 "$saved" | tr -d ' ')
        tail -c +17 "$saved" | head -c "$length" >"$scratch/core.state"
    else
        cp "$saved" "$scratch/core.state"
    fi
    "$headless" -roms "$roms" -romset $set -frames $frames -savestate "$scratch/h.state" >/dev/null
    cmp "$scratch/core.state" "$scratch/h.state" || { echo "not vemra-headless's state"; exit 1; }
    continued=$("$headless" -roms "$roms" -romset $set -loadstate "$scratch/core.state" \
        -frames 150 | sed 's/.*crc=//')
    whole=$("$headless" -roms "$roms" -romset $set -frames 400 | sed 's/.*crc=//')
    if [ -z "$whole" ] || [ "$continued" != "$whole" ]; then
        echo "continued from RetroArch's state: crc $continued, without it: $whole"
        exit 1
    fi
    ;;
esac
echo "retroarch $case: ok"
