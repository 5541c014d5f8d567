#!/usr/bin/env bash
# scripts/demo.sh client: the viewer driven by the client simulator (standins/clientsim).
#
# Writes (or reuses) a sample history for owner 10086-0, starts the viewer the way the client does
# on an Xvfb display of its own, and plays a scripted client session: a message of a known peer,
# a message of a new peer, a message of a new group, a meeting message on a new day, opening the
# known person, and a picture-path request. The simulator writes each record into the owner's
# database before it sends it, as the client does, so the new peer, group and meeting day are in
# the tree during the session and again at the next start. Saves screenshots before and after
# under build/x64/demo/client/ with the simulator's log (clientsim.log: every request and reply),
# then sends the quit request and prints the viewer's exit code. Further screenshots:
# after-group.png (the new group opened) and about.png (the About box over the main window).
#
# The demo's Wine prefix (SK_WINEPREFIX, default wineprefix-demo-client) runs a Wine virtual
# desktop, so the windows have Wine's own frames and message boxes their captions even though
# Xvfb has no window manager; the stand-in picture control is registered there, so emotions and
# pictures show. Settings: SK_BUILD_ROOT, SK_DEMO_OWNER (default 10086-0), SK_DEMO_TIMEOUT
# (seconds, default 90), SK_JOBS (build jobs, default every core).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
demo_prefix=wineprefix-demo-client
. "$ROOT/scripts/demo-common.sh"

owner=${SK_DEMO_OWNER:-10086-0}
timeout=${SK_DEMO_TIMEOUT:-90}

echo "demo: building the viewer, its resources, the sample generator, the client simulator, the"
echo "      picture control and viewerpilot"
demo_build Scrollkeep ScrollkeepRes_stage histgen clientsim SkPictureControl viewerpilot

stage="$build/stage/Scrollkeep"
viewer="$stage/Scrollkeep.exe"
histgen="$build/standins/histgen/histgen.exe"
clientsim="$build/standins/clientsim/clientsim.exe"
outdir="$build/demo/client"
mkdir -p "$outdir"

xvfb_pid=""
viewer_pid=""
cleanup() {
  if [ -n "$viewer_pid" ] && kill -0 "$viewer_pid" 2>/dev/null; then kill "$viewer_pid" 2>/dev/null || true; fi
  timeout 60 wineserver -w 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
timeout 60 wineserver -w 2>/dev/null || true
demo_xvfb

# A virtual desktop: Wine draws the frames and captions itself.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1000 /f >/dev/null 2>&1

first=${owner%%-*}
second=${owner#*-}
db="$stage/vantordesk/history/$first.db"
if [ "$second" != "0" ]; then db="$stage/vantordesk/history/$first$second.db"; fi
winstage=$(winpath "$stage")
if [ ! -f "$db" ]; then
  echo "demo: writing a sample history for owner $owner"
  wine "$histgen" "$winstage\\" "$owner" demo123 --seed 7 --quiet
fi
demo_register_picture_control

keyword=plinth
if [ -f "$stage/scrollkeep.ini" ]; then
  configured=$(tr -d '\r' <"$stage/scrollkeep.ini" | sed -n 's/^startkeyword=\([a-z]\{6\}\)$/\1/p' | head -n 1)
  [ -n "$configured" ] && keyword=$configured
fi

# A peer the history knows whose ID is a plain number (written "N-0"), else one it does not.
knownline=$(python3 - "$db" "$first" <<'PY'
import sqlite3, sys
plain = [(10000, 89999), (100000, 799999), (1000000, 6999999), (10000000, 59999999),
         (100000000, 499999999), (1000000000, 3999999999)]
con = sqlite3.connect(sys.argv[1])
rows = con.execute("select UserID, UserAlias from tblIDAlias where HaveP2p = 1 and UserID <> ? "
                   "order by UserID", (sys.argv[2],)).fetchall()
known = [r for r in rows if r[0].isdigit() and r[0][0] != "0"
         and any(lo <= int(r[0]) <= hi for lo, hi in plain)]
print("%s\t%s" % (known[0][0], known[0][1]) if known else "23456\tpeer 23456")
PY
)
known=${knownline%%$'\t'*}
knownalias=${knownline#*$'\t'}
script="$outdir/session.txt"
{
  printf '# A scripted client session (fields separated by tabs).\n'
  printf 'person\t%s-0\t%s\t%s\towner\tA message of a known peer\t2026-12-16 10:00:00\n' "$known" "$knownalias" "$owner"
  printf 'person\t45678-0\tnew peer\t%s\towner\tHello from a new peer /-ur\t2026-12-16 10:01:00\t1\n' "$owner"
  printf 'group\t99305\tdemo group\t%s\towner\t45678-0\tnew peer\tA new group\t2026-12-16 10:02:00\n' "$owner"
  printf 'meeting\t%s\t990\t%s\towner\t45678-0\tnew peer\tA meeting on a new day\t2031-01-01 09:00:00\n' "$owner" "$owner"
  printf 'open-person\t%s-0\n' "$known"
  printf 'picture\t1\n'
} >"$script"
winscript=$(winpath "$script")

echo "demo: starting the viewer: Scrollkeep.exe $owner-$keyword"
(cd "$stage" && WINEDEBUG=-all exec wine "$viewer" "$owner-$keyword") >"$outdir/viewer.log" 2>&1 </dev/null &
viewer_pid=$!

# The simulator with an empty script only looks for the viewer's window.
empty="$outdir/empty.txt"
: >"$empty"
winempty=$(winpath "$empty")
if ! WINEDEBUG=-all wine "$clientsim" --owner "$owner" --wait $((timeout * 1000)) "$winempty" >/dev/null; then
  echo "demo: the viewer's main window did not appear (see $outdir/viewer.log)" >&2
  exit 1
fi
sleep 3
import -display "$DISPLAY" -window root "$outdir/before.png"
echo "demo: screenshot before the session: $outdir/before.png"

# The simulator's log holds every request and reply byte for byte: a file, not the console.
set +e
WINEDEBUG=-all wine "$clientsim" --owner "$owner" "$winscript" >"$outdir/clientsim.log" 2>&1
sim_rc=$?
set -e
echo "demo: the simulator ended with exit code $sim_rc (log: $outdir/clientsim.log)"
sleep 2
import -display "$DISPLAY" -window root "$outdir/after.png"
echo "demo: screenshot after the session: $outdir/after.png"

# The new group and the meeting on its new day, opened from the tree's other branches.
opens="$outdir/opens.txt"
ownertext=$first
if [ "$second" != "0" ]; then ownertext=$first$second; fi
printf 'open-meeting\t%s990\nopen-group\t99305\n' "$ownertext" >"$opens"
winopens=$(winpath "$opens")
WINEDEBUG=-all wine "$clientsim" --owner "$owner" "$winopens" >>"$outdir/clientsim.log" || true
sleep 2
import -display "$DISPLAY" -window root "$outdir/after-group.png"
echo "demo: screenshot with the new group opened: $outdir/after-group.png"

# The About box stands above the main window and is the active window while it shows.
pilot="$build/standins/viewerpilot/viewerpilot.exe"
if WINEDEBUG=-all wine "$pilot" about open >>"$outdir/clientsim.log" 2>&1; then
  sleep 1
  import -display "$DISPLAY" -window root "$outdir/about.png"
  echo "demo: screenshot of the About box: $outdir/about.png"
  WINEDEBUG=-all wine "$pilot" about close >>"$outdir/clientsim.log" 2>&1 || true
fi

quit="$outdir/quit.txt"
printf 'quit\n' >"$quit"
winquit=$(winpath "$quit")
WINEDEBUG=-all wine "$clientsim" --owner "$owner" "$winquit" >>"$outdir/clientsim.log" || true
set +e
for _ in $(seq $((timeout * 2))); do
  kill -0 "$viewer_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$viewer_pid" 2>/dev/null; then
  echo "demo: the viewer did not end after the quit request" >&2
  exit 1
fi
wait "$viewer_pid"
rc=$?
viewer_pid=""
set -e
echo "demo: the viewer ended with exit code $rc after the quit request"
