# Shared by the scripts: installs the Debian packages a script needs (skipped
# when all are present) and configures and builds a tree. Sourced, not run:
# sets ROOT and the package sets.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running vemra need (scripts/run); every script installs
# these and adds its own set.
RUN_PACKAGES="qt6-base-dev libqt6opengl6-dev libgl-dev libgl1-mesa-dri libminizip-dev
zlib1g-dev libxcb1-dev cmake ninja-build g++ pkgconf cc65 fonts-dejavu-core libsdl2-dev
qt6-wayland retroarch-dev"
# The tests and benchmarks (scripts/test): googletest, Google Benchmark, an X
# server, a window manager, a Wayland compositor, screenshots and keys, and
# RetroArch with a session bus for the libretro core.
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick
x11-apps x11-utils zip valgrind openbox weston fonts-noto-core libxcb-xfixes0-dev retroarch dbus
clang-format ffmpeg"
# Building the Debian package (scripts/package): dpkg-shlibdeps, and file,
# with which CPack finds the binaries to give it.
PACKAGE_PACKAGES="dpkg-dev file"
# Checking it (scripts/checkpackage).
CHECK_PACKAGES="lintian desktop-file-utils appstream man-db"
# The fuzz targets (scripts/fuzz).
FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

# install_packages [package...]: the run set and the packages named.
install_packages() {
    local missing=""
    for p in $RUN_PACKAGES "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "installing:$missing"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# Qt warns when XDG_RUNTIME_DIR is unset (as root it usually is).
ensure_runtime_dir() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
        XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/vemra-runtime-$(id -u)"
        mkdir -p "$XDG_RUNTIME_DIR"
        chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
    fi
}

# build_tree PRESET [cmake options...] [-- target...]: configures the tree of
# a configure preset of CMakePresets.json and builds the targets named, or
# everything, with the build preset of the same name.
build_tree() {
    local preset="$1"
    shift
    local options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    (
        cd "$ROOT"
        cmake --preset "$preset" "${options[@]}" >/dev/null
        if [ $# -gt 0 ]; then
            cmake --build --preset "$preset" --target "$@"
        else
            cmake --build --preset "$preset"
        fi
    )
}
