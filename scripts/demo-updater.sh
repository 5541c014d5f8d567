#!/usr/bin/env bash
# The updater's demo: an old client program running, a new release served from 127.0.0.1 at about
# 300 KB/s by the update server stand-in, and Renewell.exe started the way the client starts it
# (-CLTPATH, -APPFULLPATH, -PRODUCTNAME). It finds the files, downloads them with speed and time
# left, asks to close the client, ends it, installs, and starts the new client.
#
# With a display ($DISPLAY set) the updater is left to the user. Without one, the script starts its
# own Xvfb, clicks through the wizard and saves screenshots under build/x64/demo/updater/:
#   1-files-found.png  2-downloading.png  3-close-prompt.png  4-done.png
# then checks that the client folder holds the release byte for byte and the new client runs.
#
# Everything lives under build/x64/demo/updater and is laid out afresh on every run. Settings:
# SK_BUILD_ROOT (build trees, default build/), SK_DEMO_RATE (bytes per second, default 307200),
# SK_DEMO_TIMEOUT (seconds per step, default 120), SK_JOBS (build jobs, default every core).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
demo_locale=C.UTF-8
. "$ROOT/scripts/demo-common.sh"

rate=${SK_DEMO_RATE:-307200}
timeout=${SK_DEMO_TIMEOUT:-120}

echo "demo: building the updater, its resources and the stand-ins"
demo_build Renewell Renewell_stage update updserver updclient

demo="$build/demo/updater"
rm -rf "$demo"
mkdir -p "$demo/program" "$demo/client" "$demo/release/data"
cp -r "$build/stage/Renewell/." "$demo/program/"
updclient="$build/standins/updclient/updclient.exe"
updserver="$build/standins/updserver/updserver.exe"

# The installed client 1.0, and release 2.0: a new program file, a new data file, a new folder,
# and a file to delete.
cp "$updclient" "$demo/client/Client.exe"
printf '1.0\r\n' >"$demo/client/version.txt"
printf 'left over from 1.0\r\n' >"$demo/client/old.dat"
cp "$updclient" "$demo/release/Client.exe"
printf 'release 2.0\n' >>"$demo/release/Client.exe"
printf '2.0\r\n' >"$demo/release/version.txt"
python3 -c "import sys; sys.stdout.buffer.write(bytes((i * 7 + i // 251) & 255 for i in range(1536000)))" \
  >"$demo/release/content.pak"

xvfb_pid=""
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    timeout 60 wineserver -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
timeout 60 wineserver -w 2>/dev/null || true
own_display=0
if [ -z "${DISPLAY:-}" ]; then
  demo_xvfb 1024x768
  own_display=1
fi

# The server: loopback only, ends by itself after ten minutes.
rm -f "$demo/port"
wine "$updserver" --root "$(winpath "$demo/release")" --port 0 --port-file "$(winpath "$demo/port")" \
  --rate "$rate" --lifetime 600 >"$demo/server.log" 2>&1 </dev/null &
server_pid=$!
for _ in $(seq 200); do [ -s "$demo/port" ] && break; sleep 0.2; done
port=$(tr -d '\r\n' <"$demo/port")
echo "demo: update server on 127.0.0.1:$port at $rate bytes/s"

entry() {  # id kind name
  local f="$demo/release/$3"
  printf '  <file id="%s" kind="%s" name="%s" size="%s" md5="%s" url="http://127.0.0.1:%s/%s"/>\n' \
    "$1" "$2" "$3" "$(stat -c %s "$f")" "$(md5sum "$f" | cut -d' ' -f1)" "$port" "$3"
}
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<update version="2.0.0" date="2026-12-01" program="Client.exe" hidestart="0">'
  entry 1 0 Client.exe
  entry 2 0 version.txt
  entry 3 0 content.pak
  echo '  <file id="4" kind="-1" name="plugins"/>'
  echo '  <file id="5" kind="5" name="old.dat"/>'
  echo '</update>'
} >"$demo/client/update.xml"

client="$(winpath "$demo/client")"
(cd "$demo/client" && exec wine "$demo/client/Client.exe") >"$demo/client-old.log" 2>&1 </dev/null &
sleep 3
args=(-CLTPATH "$client\\" -APPFULLPATH "$client\\Client.exe" -PRODUCTNAME "Demo Client")
if [ "$own_display" = 0 ]; then
  echo "demo: starting Renewell.exe on $DISPLAY (the wizard is yours)"
  (cd "$demo/program" && wine "$demo/program/Renewell.exe" "${args[@]}") || true
  exit 0
fi
(cd "$demo/program" && exec wine "$demo/program/Renewell.exe" "${args[@]}") >"$demo/renewell.log" 2>&1 </dev/null &
renewell_pid=$!

shot() { import -display "$DISPLAY" -window root "$demo/$1"; echo "demo: screenshot $demo/$1"; }
wait_window() {  # title pattern -> window id
  local w=""
  for _ in $(seq $((timeout * 2))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.5
  done
  return 1
}
# Clicks at a point of the window given in the panes' dialog units (one unit is 1.75 pixels).
click_du() {
  local w=$1 x=$(( $2 * 7 / 4 )) y=$(( $3 * 7 / 4 ))
  xdotool mousemove --window "$w" "$x" "$y" click 1
}

main=$(wait_window "Renewell Updater") || { echo "demo: the updater did not appear" >&2; exit 1; }
for _ in $(seq $((timeout * 2))); do
  grep -q "OnCheckResult" "$demo/program/update-standin.log" 2>/dev/null && break
  sleep 0.5
done
sleep 2
shot 1-files-found.png
click_du "$main" 145 155  # Next
sleep 6
shot 2-downloading.png
prompt=$(wait_window "Program running") || { echo "demo: no close prompt" >&2; exit 1; }
sleep 1
shot 3-close-prompt.png
xdotool windowfocus "$prompt" 2>/dev/null || true
xdotool key --window "$prompt" Return
for _ in $(seq $((timeout * 2))); do
  grep -q "OnUpdateProgress(0, -1)" "$demo/program/update-standin.log" 2>/dev/null && break
  sleep 0.5
done
sleep 2
shot 4-done.png
click_du "$main" 201 155  # Finish
for _ in $(seq $((timeout * 2))); do kill -0 "$renewell_pid" 2>/dev/null || break; sleep 0.5; done
sleep 3

ok=1
for f in Client.exe version.txt content.pak; do
  cmp -s "$demo/release/$f" "$demo/client/$f" || { echo "demo: $f differs from the release" >&2; ok=0; }
done
[ -e "$demo/client/old.dat" ] && { echo "demo: old.dat is still there" >&2; ok=0; }
[ -d "$demo/client/plugins" ] || { echo "demo: no plugins folder" >&2; ok=0; }
grep -q "version=2.0" "$demo/client/updclient.log" || { echo "demo: the new client did not start" >&2; ok=0; }
echo "demo: client log:"; sed 's/^/  /' "$demo/client/updclient.log"
echo "demo: updater log: $(ls "$demo/program/log/update/" 2>/dev/null | head -n 1)"
[ "$ok" = 1 ] && echo "demo: the client was updated to 2.0 and restarted" || exit 1
