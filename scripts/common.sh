# Shared by run.sh and test.sh: the packages the project needs and the build.
# Sourced, not run.

# Debian packages: the toolchain, Qt, the X server and tools the end-to-end tests and the
# screenshots use, a window manager for the tests that need one, xdg-open (the shell's
# Open), the accessibility stack, FUSE for the fault file system, an icon theme and a
# font, and clang with its sanitizer runtime and libFuzzer for the fuzz targets (and
# clang-format, which the format check runs); mkfs.ext4,
# mount and losetup for the loop-mounted images of the end-to-end drive case;
# trash-cli to read the trash the verbs fill.
SHELLBENCH_PACKAGES=(
  build-essential cmake ninja-build pkg-config libxcb1-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  xvfb xdotool x11-utils imagemagick openbox xdg-utils
  dbus dbus-x11 at-spi2-core python3 python3-pyatspi python3-gi
  fuse3 libfuse3-dev python3-fusepy trash-cli xclip desktop-file-utils
  libglib2.0-dev shared-mime-info
  e2fsprogs mount
  clang-14 libclang-rt-14-dev clang-format
  adwaita-icon-theme hicolor-icon-theme fonts-dejavu-core
)

shellbench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs whatever of SHELLBENCH_PACKAGES is missing: with apt-get as root, otherwise it
# prints the one line to run and stops.
shellbench_ensure_packages() {
  local missing=() package
  for package in "${SHELLBENCH_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them with this one line, then run this script again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || { echo "apt-get update failed" >&2; exit 1; }
  apt-get install -y -qq "${missing[@]}" || { echo "apt-get install failed" >&2; exit 1; }
}

# shellbench_build DIR [TARGET] [-- cmake options...]: configures once, then builds TARGET
# (everything when none is named).
shellbench_build() {
  local dir=$1 target=()
  shift
  if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    target=(--target "$1")
    shift
  fi
  [ "${1:-}" = "--" ] && shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$shellbench_root" -B "$dir" -G Ninja "$@" || return 1
  fi
  cmake --build "$dir" "${target[@]}" --parallel "$(nproc)" || return 1
}
