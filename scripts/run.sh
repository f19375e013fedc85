#!/usr/bin/env bash
# Installs what is missing, builds, and starts the bench on the host's namespace.
# Without a display it runs the bench under Xvfb, saves build/screenshot.png each time
# the screen changes visibly (the start-up note, then the main window, which it reaches
# by answering the note), and keeps the bench running until Ctrl-C.
#   --screenshot-only   exit once the note and the main window have been captured
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$shellbench_root"

screenshot_only=0
for argument in "$@"; do
  case "$argument" in
    --screenshot-only) screenshot_only=1 ;;
    *) echo "usage: scripts/run.sh [--screenshot-only]" >&2; exit 2 ;;
  esac
done

shellbench_ensure_packages
shellbench_build build shellbench
program=build/bin/shellbench
if [ ! -x "$program" ]; then
  echo "The bench ($program) is not built yet: its form is still to come." >&2
  exit 1
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

shots=build/screenshots
rm -rf "$shots"
mkdir -p "$shots"
children=()
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$shots/empty.png" "$shots/current.png"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display and writes its number to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >build/xvfb.log 2>&1 &
children+=($!)
read -r -t 10 display_number <&"$display_fd" || { echo "Xvfb did not start (see build/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$display_number"
echo "No display: running the bench under Xvfb on $DISPLAY."
echo "Screenshots go to build/screenshot.png (latest) and $shots/ (each change, numbered)."

# The empty screen is the picture that changes are measured against.
import -window root "$shots/empty.png"
previous="$shots/empty.png"

"$program" &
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

# Waits until a window of that name is mapped, gives it a moment to paint, and captures;
# sets `window` to its id.
wait_for_window() {
  local name=$1
  window=""
  while [ -z "$window" ]; do
    kill -0 "$program_pid" 2>/dev/null || { echo "The bench ended early." >&2; exit 1; }
    capture
    window=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1 || true)
    sleep 0.3
  done
  capture
  return 0
}

# The application's title captions the note: the program file's name, all but its first
# character in lower case.
wait_for_window shellbench
echo "The start-up note is up; answering it with Enter to reach the main window."
xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
wait_for_window Form1
echo "The main window is up."
[ "$screenshot_only" -eq 1 ] && exit 0

echo "The bench keeps running under Xvfb; press Ctrl-C to end it."
while kill -0 "$program_pid" 2>/dev/null; do
  capture
  sleep 0.5
done
wait "$program_pid"
