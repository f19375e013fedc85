#!/usr/bin/env bash
# Installs what is missing, builds, and starts the bench on the host's namespace.
# Without a display it runs the bench under Xvfb, saves build/screenshot.png each time
# the screen changes visibly (the start-up note, then the main window, which it reaches
# by answering the note), and keeps the bench running until Ctrl-C.
#   --screenshot-only   run under Xvfb even where a display exists, and exit once the
#                       note and the main window have been captured
#   --example NAME ...  start the example program NAME (examples/README.md) instead of
#                       the bench, with the arguments that follow it
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# The bench lists the current directory at start: the one this script was started from.
start_directory=$PWD
cd "$shellbench_root"

usage="usage: scripts/run.sh [--screenshot-only] [--example NAME [ARGUMENT...]]"
screenshot_only=0
example=
arguments=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot-only) screenshot_only=1 ;;
    --example)
      [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      example=$2
      shift 2
      arguments=("$@")
      break ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done

target=shellbench
if [ -n "$example" ]; then
  if [ ! -d "examples/$example" ] || [[ $example == */* || $example == .* ]]; then
    echo "No example named \"$example\"; the examples are: $(cd examples && ls -d */ | tr -d / | xargs)" >&2
    exit 2
  fi
  target=example_$example
fi

shellbench_ensure_packages
shellbench_build build "$target"
program=$shellbench_root/build/bin/$target

children=()
shots=build/screenshots
# What this run keeps for itself: mktemp makes it with a name no one can guess, mode 0700,
# owned by the user; it goes when the script ends.
session=$(mktemp -d "${TMPDIR:-/tmp}/shellbench-session.XXXXXXXX")
cleanup() {
  local i
  for ((i = ${#children[@]} - 1; i >= 0; i--)); do kill "${children[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$shots/empty.png" "$shots/current.png"
  rm -rf "$session"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A desktop session gives each process a runtime directory of the user's own (logind's
# /run/user/UID); without a session Qt warns and falls back on a fixed name in /tmp. Stand
# in for the session with a directory inside this run's own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$session/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi

if [ "$screenshot_only" -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  (cd "$start_directory" && exec "$program" "${arguments[@]}") &
  children+=($!)
  wait "${children[0]}"
  exit $?
fi

# Each run starts the pictures afresh: those of the run before are replaced.
rm -rf "$shots"
mkdir -p "$shots"
unset WAYLAND_DISPLAY

# Xvfb picks a free display and writes its number to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >build/xvfb.log 2>&1 &
children+=($!)
read -r -t 10 display_number <&"$display_fd" || { echo "Xvfb did not start (see build/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb
echo "Running the bench under Xvfb on $DISPLAY."
# The private desktop gets a session bus of its own, as a session would have: without
# one, D-Bus would launch one through the X server and note it in ~/.dbus.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec {bus_fd}<> <(:)
  dbus-daemon --session --nofork --print-address="$bus_fd" >/dev/null 2>&1 &
  children+=($!)
  read -r -t 10 DBUS_SESSION_BUS_ADDRESS <&"$bus_fd" || { echo "dbus-daemon did not start" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS
fi
# A window manager frames the windows, so that the pictures show their captions. Its
# cache (a log) stays in this run's directory.
if command -v openbox >/dev/null; then
  XDG_CACHE_HOME=$session/cache openbox --sm-disable >build/openbox.log 2>&1 &
  children+=($!)
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
fi
echo "Screenshots go to build/screenshot.png (latest) and $shots/ (each change, numbered)."

# The empty screen is the picture that changes are measured against.
import -window root "$shots/empty.png"
previous="$shots/empty.png"

(cd "$start_directory" && exec "$program" "${arguments[@]}") &
program_pid=$!
children+=("$program_pid")

count=0
# Saves the screen when it differs visibly (more than a few hundred pixels) from the last
# saved picture, and says so.
capture() {
  local current="$shots/current.png" saved
  import -window root "$current" 2>/dev/null || return 0
  if [ -n "$previous" ]; then
    local differing
    differing=$(compare -metric AE "$previous" "$current" null: 2>&1 || true)
    [ "${differing%%.*}" -lt 300 ] 2>/dev/null && return 0
  fi
  count=$((count + 1))
  saved=$(printf '%s/%02d.png' "$shots" "$count")
  mv "$current" "$saved"
  cp "$saved" build/screenshot.png
  previous=$saved
  echo "Screen changed: saved build/screenshot.png ($saved)"
}

# Waits until a window of that name (any of the program's, with no name) is mapped, gives
# it a moment to paint, and captures; sets `window` to its id.
wait_for_window() {
  local name=${1:-}
  window=""
  while [ -z "$window" ]; do
    kill -0 "$program_pid" 2>/dev/null || { echo "The program ended early." >&2; exit 1; }
    capture
    if [ -n "$name" ]; then
      window=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1 || true)
    else
      window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -n 1 || true)
    fi
    sleep 0.3
  done
  capture
  return 0
}

if [ -n "$example" ]; then
  # An example shows its one form at once: no note comes first.
  wait_for_window
  sleep 1
  capture
  echo "The example's window is up."
else
  # The application's title captions the note: the program file's name, all but its first
  # character in lower case.
  wait_for_window shellbench
  echo "The start-up note is up; answering it with Enter to reach the main window."
  xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
  wait_for_window Form1
  echo "The main window is up."
fi
[ "$screenshot_only" -eq 1 ] && exit 0

echo "The bench keeps running under Xvfb; press Ctrl-C to end it."
while kill -0 "$program_pid" 2>/dev/null; do
  capture
  sleep 0.5
done
wait "$program_pid"
