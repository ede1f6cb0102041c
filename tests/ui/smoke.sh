#!/usr/bin/env bash
# Smoke test of the real program under Xvfb (xcb, no window manager): answer the settings prompt,
# type three points and save them with the keyboard alone, open SAMPLE.DAT through File > Open,
# fit Linear, Quadratic and two splines from the keyboard, plot the data, tile the five graph
# windows, quit through File > Exit. The fits leave their iteration history under XDG_STATE_HOME
# and nothing in the folder the program was started from.
# Usage: smoke.sh VELMORA SAMPLE_FILE SCREENSHOT_DIR
set -euo pipefail
velmora=$1
sample=$2
shots=$3
work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime VELMORA_INI=$work/config/VELMORA.INI
export XDG_STATE_HOME=$work/state
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/start"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$sample" "$work/start/SAMPLE.DAT"
cd "$work/start"

# A free display: Xvfb writes its number to the descriptor it was given.
fifo=$work/display
mkfifo "$fifo"
Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp 5>"$fifo" &
xvfb=$!
read -r -t 20 num <"$fifo"
export DISPLAY=:$num
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

QT_QPA_PLATFORM=xcb "$velmora" &
app=$!

find_window() {  # title, seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    local w
    w=$(xdotool search --onlyvisible --name "^$(printf '%s' "$1" | sed 's/[][\.*^$]/\\&/g')\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    sleep 0.2
  done
  echo "smoke: no window titled '$1'" >&2
  return 1
}

# No settings file yet: the prompt, answered with Return.
alert=$(find_window "INI File Alert" 20)
xdotool windowfocus --sync "$alert"
sleep 0.3
xdotool key Return

main=$(find_window "Velmora 1.1" 20)
xdotool windowfocus --sync "$main"
sleep 0.3

# Three points typed into the empty grid with the keyboard alone, then Save As by Alt+F, A.
for k in 1 Tab 2 Tab 3 Tab 4 Tab 5 Tab 6 Return; do
  xdotool key --clearmodifiers "$k"
  sleep 0.1
done
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key a
sleep 0.5
# While another item of the File menu shares the letter, A only selects Save As.
if ! xdotool search --onlyvisible --name '^Save As$' >/dev/null 2>&1; then xdotool key Return; fi
saveas=$(find_window "Save As" 20)
xdotool windowfocus --sync "$saveas"
sleep 1
xdotool type --delay 20 typed.dat
sleep 0.3
xdotool key Return
main=$(find_window "Velmora 1.1 - [typed.dat]" 20)
if [ "$(cat typed.dat)" != "$(printf '1\t2\n3\t4\n5\t6')" ]; then
  echo "smoke: the points typed were saved as:" >&2
  cat typed.dat >&2
  exit 1
fi

xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key o
open=$(find_window "Open File" 20)
xdotool windowfocus --sync "$open"
sleep 1
xdotool type --delay 20 SAMPLE.DAT
sleep 0.3
xdotool key Return
main=$(find_window "Velmora 1.1 - [SAMPLE.DAT]" 20)

menu_key() {  # menu mnemonic, item key, window title to wait for
  xdotool windowfocus --sync "$main"
  sleep 0.3
  xdotool key --clearmodifiers "alt+$1"
  sleep 0.3
  xdotool key "$2"
  find_window "$3" 20 >/dev/null
}
menu_key a l "Linear Fit"
menu_key a q "Quadratic Fit"
menu_key i l "Linear Spline"
menu_key i c "Cubic Spline"

xdotool windowfocus --sync "$main"
sleep 0.2
xdotool key --clearmodifiers ctrl+p
find_window "Data Plot" 20 >/dev/null
sleep 0.5
xdotool windowfocus --sync "$main"
sleep 0.2
xdotool key --clearmodifiers alt+w
sleep 0.3
xdotool key t
sleep 1
import -window root "$shots/smoke-desktop.png" || true

xdotool windowfocus --sync "$main"
sleep 0.2
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key x
rc=0
for _ in $(seq 1 100); do
  if ! kill -0 "$app" 2>/dev/null; then break; fi
  sleep 0.1
done
wait "$app" || rc=$?
app=
echo "smoke: velmora exited with $rc"
# The window's place is kept for the next start.
if [ "$rc" -eq 0 ] && ! grep -qi '^Left=' "$VELMORA_INI"; then
  echo "smoke: the window's position was not saved in $VELMORA_INI" >&2
  exit 1
fi
# The start folder holds the data files alone (the one saved there was chosen); the history is
# in the state folder.
left=$(LC_ALL=C ls -A "$work/start" | tr '\n' ' ')
if [ "$left" != "SAMPLE.DAT typed.dat " ]; then
  echo "smoke: the start folder holds more than SAMPLE.DAT and typed.dat: $left" >&2
  exit 1
fi
if [ ! -f "$XDG_STATE_HOME/velmora/history.dmp" ]; then
  echo "smoke: no iteration history in $XDG_STATE_HOME/velmora/" >&2
  exit 1
fi
exit "$rc"
