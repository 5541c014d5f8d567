#!/usr/bin/env bash
# The settings tool's demo (scripts/demo.sh camtuner): builds Camtuner.exe and the stand-in
# device-search library, lays out a demo folder from the stage with a device table (two adapters,
# cameras and decoders, one that refuses address changes, one that answers only from the second
# search) and a settings file that already holds one camera, and starts the tool under Wine.
#
# With a display ($DISPLAY set) the tool stays open until it is closed. Without one, the script
# starts its own Xvfb, clicks "摄像设备", closes the box, picks the stored camera, saves a
# screenshot and prints where it is, then ends the tool and the Xvfb it started.
#
# Safe to run again: the demo folder is laid out afresh each time.
# Settings: SK_BUILD_ROOT (build trees, default build/), SK_DEMO_TIMEOUT (seconds, default 90),
# SK_JOBS (build jobs, default every core).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/demo-common.sh"

timeout=${SK_DEMO_TIMEOUT:-90}

echo "demo: building the settings tool and the device-search stand-in"
demo_build Camtuner RQ_DevSearch

stage="$build/stage/Camtuner"
folder="$build/demo/camtuner"
outdir="$build/demo"
rm -rf "$folder"
mkdir -p "$folder"
cp "$stage/Camtuner.exe" "$stage/RQ_DevSearch.dll" "$folder/"
printf '%s\r\n' \
  "# Demo table: two adapters; 00-1A-2B-3C-4D-02 refuses changes, -03 answers from the 2nd search." \
  "adapter LAN1" \
  "camera  00-1A-2B-3C-4D-01 192.168.1.64 255.255.255.0 192.168.1.1 7838" \
  "camera  00-1A-2B-3C-4D-02 192.168.1.65 255.255.255.0 192.168.1.1 7838 refuse" \
  "decoder 00-1A-2B-3C-4D-11 192.168.1.80 255.255.255.0 192.168.1.1 8001" \
  "adapter LAN2" \
  "camera  00-1A-2B-3C-4D-03 10.0.0.20 255.255.0.0 10.0.0.1 7838 from-search=2" \
  "decoder 00-1A-2B-3C-4D-12 10.0.0.30 255.255.0.0 10.0.0.1 8001" \
  >"$folder/RQ_DevSearch.devices"
printf '%s\r\n' \
  "[full hd 1080p-0]" "DevName=00-1A-2B-3C-4D-01" "ServerIP=192.168.1.64" "UserName=admin" \
  "UserPwd=demo" "ServerPort=7838" "LocalPort=5000" "BitRate=2048" \
  >"$folder/fullhdsetting.ini"

xvfb_pid=""
tool_pid=""
cleanup() {
  if [ -n "$tool_pid" ] && kill -0 "$tool_pid" 2>/dev/null; then kill "$tool_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    timeout 60 wineserver -w 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
timeout 60 wineserver -w 2>/dev/null || true

if [ -n "${DISPLAY:-}" ]; then
  echo "demo: starting the settings tool on $DISPLAY from $folder (close it to end)"
  (cd "$folder" && wine "$folder/Camtuner.exe") || true
  exit 0
fi

demo_xvfb

echo "demo: starting the settings tool on Xvfb $DISPLAY"
(cd "$folder" && WINEDEBUG=${SK_DEMO_WINEDEBUG:--all} exec wine "$folder/Camtuner.exe") \
  >"$outdir/camtuner.log" 2>&1 </dev/null &
tool_pid=$!

wait_window() {  # name -> window id
  local w=""
  for _ in $(seq $((timeout * 2))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    kill -0 "$tool_pid" 2>/dev/null || break
    sleep 0.5
  done
  printf '%s' "$w"
}

window=$(wait_window "高清配置")
if [ -z "$window" ]; then
  echo "demo: the settings dialog did not appear (see $outdir/camtuner.log)" >&2
  exit 1
fi
sleep 2
# The dialog opens with the focus on the device list: Tab reaches "摄像设备", Space presses it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers Tab space
box=$(wait_window "^Camtuner$")
if [ -n "$box" ]; then
  sleep 1
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key --clearmodifiers Return
fi
sleep 1
# Back in the dialog: Shift+Tab returns to the list, Down picks its first camera (the stored one).
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers shift+Tab Down
sleep 2

shot="$outdir/camtuner.png"
import -display "$DISPLAY" -window root "$shot"
echo "demo: settings dialog is up; screenshot saved to $shot"
echo "demo: the tool's calls to the library are in $folder/RQ_DevSearch.log"
