# Shared by scripts/run and scripts/test: installs the Debian packages the
# build needs (skipped when all are present) and configures and builds a tree.
# Sourced, not run: sets ROOT.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES="qt6-base-dev libqt6opengl6-dev libgl-dev libgl1-mesa-dri libminizip-dev zlib1g-dev
libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev cmake ninja-build g++ pkgconf cc65 xvfb
xauth xdotool imagemagick x11-apps x11-utils zip fonts-dejavu-core valgrind libsdl2-dev dpkg-dev
lintian desktop-file-utils appstream man-db openbox qt6-wayland weston retroarch-dev retroarch dbus"

install_packages() {
    local missing=""
    for p in $PACKAGES "$@"; do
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

# build_tree DIR [cmake options...]
build_tree() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}
