#!/usr/bin/env bash
# Sets up what is missing, builds the viewer, writes (or reuses) a sample history for one owner in
# the viewer's program folder and starts the viewer on it the way the client does, under Wine.
#
# With a display ($DISPLAY set) the viewer stays open until it is closed. Without one, the script
# starts its own Xvfb, waits for the main window, saves a screenshot of the screen, then takes a
# tour of the message panes (the largest person and page 1, a search for "the" with its first
# result, the busiest group's day, a meeting with emotions and a picture) through the client
# simulator's open requests and viewerpilot's clicks, a screenshot after each step, and prints
# where they are; then it ends the viewer and the Xvfb it started.
#
# Safe to run again: set-up and build do only what is missing, the history is reused.
# Settings: SK_BUILD_ROOT (build trees, default build/), SK_DEMO_OWNER (default 10086-0),
# SK_DEMO_PASSWORD (default demo123, for logging in by hand), SK_DEMO_TIMEOUT (seconds, default 90),
# SK_JOBS (build jobs, default every core).
#
# The viewer's texts are Chinese: it runs in the zh_CN.UTF-8 locale (SK_LC_ALL), in a Wine prefix
# of its own (SK_WINEPREFIX): the first program of a Wine session decides the display of every
# later one, so a session that test programs started without a display would show nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# scripts/demo.sh camtuner: the settings tool's demo (scripts/demo-camtuner.sh).
if [ "${1:-}" = camtuner ]; then exec "$ROOT/scripts/demo-camtuner.sh" "${@:2}"; fi
# scripts/demo.sh updater: the updater's demo (scripts/demo-updater.sh).
if [ "${1:-}" = updater ]; then exec "$ROOT/scripts/demo-updater.sh" "${@:2}"; fi
# scripts/demo.sh client: the viewer driven by the client simulator (scripts/demo-client.sh).
if [ "${1:-}" = client ]; then exec "$ROOT/scripts/demo-client.sh" "${@:2}"; fi
. "$ROOT/scripts/demo-common.sh"

owner=${SK_DEMO_OWNER:-10086-0}
password=${SK_DEMO_PASSWORD:-demo123}
timeout=${SK_DEMO_TIMEOUT:-90}

echo "demo: building the viewer, its resources, the sample generator and the tour's equipment"
demo_build Scrollkeep ScrollkeepRes_stage histgen SkPictureControl clientsim viewerpilot

stage="$build/stage/Scrollkeep"
viewer="$stage/Scrollkeep.exe"
histgen="$build/standins/histgen/histgen.exe"
for f in "$viewer" "$histgen"; do
  if [ ! -f "$f" ]; then echo "demo: $f was not built" >&2; exit 1; fi
done

# Every Wine program of the demo runs with the same display: the first program of a Wine session
# decides the display of the whole session. Without a display, one of our own.
xvfb_pid=""
viewer_pid=""
cleanup() {
  if [ -n "$viewer_pid" ] && kill -0 "$viewer_pid" 2>/dev/null; then kill "$viewer_pid" 2>/dev/null || true; fi
  # The demo's Wine session ends before its display goes, so the next run starts a fresh one.
  if [ -n "$xvfb_pid" ]; then
    timeout 60 wineserver -w 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
# A session left from an earlier run may still be ending.
timeout 60 wineserver -w 2>/dev/null || true
own_display=0
if [ -z "${DISPLAY:-}" ]; then
  demo_xvfb
  own_display=1
fi

# The owner's ID text: a plain ID is its first part (the sample owner is one).
first=${owner%%-*}
second=${owner#*-}
db="$stage/vantordesk/history/$first.db"
if [ "$second" != "0" ]; then db="$stage/vantordesk/history/$first$second.db"; fi
winstage=$(winpath "$stage")
if [ -f "$db" ]; then
  echo "demo: reusing the sample history $db"
else
  echo "demo: writing a sample history for owner $owner"
  wine "$histgen" "$winstage\\" "$owner" "$password" --seed 7 --quiet
fi

demo_register_picture_control

# The client starts the viewer with the owner's ID and its start keyword.
keyword=plinth
if [ -f "$stage/scrollkeep.ini" ]; then
  configured=$(tr -d '\r' <"$stage/scrollkeep.ini" | sed -n 's/^startkeyword=\([a-z]\{6\}\)$/\1/p' | head -n 1)
  [ -n "$configured" ] && keyword=$configured
fi
cmdline="$owner-$keyword"

if [ "$own_display" = 0 ]; then
  echo "demo: starting the viewer on $DISPLAY: Scrollkeep.exe $cmdline (close it to end)"
  (cd "$stage" && wine "$viewer" "$cmdline") || true
  exit 0
fi

outdir="$build/demo"
mkdir -p "$outdir"
echo "demo: starting the viewer on Xvfb $DISPLAY: Scrollkeep.exe $cmdline"
(cd "$stage" && WINEDEBUG=${SK_DEMO_WINEDEBUG:--all} exec wine "$viewer" "$cmdline") >"$outdir/viewer.log" 2>&1 </dev/null &
viewer_pid=$!

# The main window's title is the owner's marker title, which holds the owner's ID text.
window=""
for _ in $(seq $((timeout * 2))); do
  window=$(xdotool search --onlyvisible --name "$first" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$viewer_pid" 2>/dev/null; then break; fi
  sleep 0.5
done
if [ -z "$window" ]; then
  status="still running"
  if ! kill -0 "$viewer_pid" 2>/dev/null; then
    set +e; wait "$viewer_pid"; status="ended with exit code $?"; set -e
    viewer_pid=""
  fi
  echo "demo: the viewer's main window did not appear (the viewer $status; see $outdir/viewer.log)" >&2
  exit 1
fi
sleep 3  # let the window finish painting

shot="$outdir/scrollkeep-main.png"
import -display "$DISPLAY" -window root "$shot"
echo "demo: main window \"$(xdotool getwindowname "$window" 2>/dev/null || true)\" is up"
echo "demo: screenshot saved to $shot"

# A user's tour of the message panes, each step driven by window messages (viewerpilot) or by the
# client's open requests (clientsim), each followed by a screenshot: the person with the most
# messages on its newest page, then its day's first page; a search for a common word; the group
# with the most messages; a meeting whose messages hold an emotion and a picture.
read -r tour_person tour_group tour_meeting <<<"$(python3 - "$db" "$stage/lang/zh-CN/emotions.ini" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
lines = open(sys.argv[2], "rb").read()[2:].decode("utf-16-le").split("\r\n")
codes = [c for i in range(1, len(lines) - 2, 3) for c in lines[i + 1].split(" ") if c and c != "/-ur"]
best = ("", -1)
for (uid,) in con.execute("select UserID from tblIDAlias where HaveP2p = '1'"):
    if not uid.isdigit():
        continue
    n = con.execute('select count(*) from "tbl%s"' % uid).fetchone()[0]
    if n > best[1]:
        best = (uid, n)
group = ("", -1)
for (gid,) in con.execute("select GrpID from tblGroups"):
    try:
        n = con.execute('select count(*) from "tblGrpConv%d"' % gid).fetchone()[0]
    except sqlite3.Error:
        continue
    if n > group[1]:
        group = (str(gid), n)
# The tour shows the top of the meeting's page: best a meeting whose first messages hold both.
def both(text):
    return "/-ur" in text and any(c in text for c in codes)
meeting, rank = "", -1
for initiator, meet in con.execute("select InitiatorID, MeetID from tblMeets order by TimeStart desc"):
    try:
        texts = [bytes(r[0]).decode("utf-16-le", "replace") for r in con.execute(
            'select MsgContent from "tblMConv%s" where MeetID = ? order by IndexID' % initiator,
            (meet,))]
    except sqlite3.Error:
        continue
    r = 2 if both("".join(texts[:6])) else 1 if both("".join(texts)) else 0
    if r > rank:
        meeting, rank = "%s%d" % (initiator, meet), r
print(best[0] or "-", group[0] or "-", meeting or "-")
PY
)"
echo "demo: tour: person $tour_person, group $tour_group, meeting $tour_meeting"
pilot="$build/standins/viewerpilot/viewerpilot.exe"
clientsim="$build/standins/clientsim/clientsim.exe"
shot() {
  sleep 2
  import -display "$DISPLAY" -window root "$outdir/$1.png"
  echo "demo: $2: $outdir/$1.png"
}
client_open() {
  printf '%s\t%s\n' "$1" "$2" >"$outdir/open.txt"
  WINEDEBUG=-all wine "$clientsim" --owner "$owner" "$(winpath "$outdir/open.txt")" >>"$outdir/tour.log" 2>&1
}
pilot() {
  WINEDEBUG=-all wine "$pilot" "$@" >>"$outdir/tour.log" 2>&1
}
: >"$outdir/tour.log"
if [ "$tour_person" != "-" ] && client_open open-person "$tour_person-0"; then
  shot person "the largest person, newest page"
  if pilot page first; then
    shot person-page1 "its day's first page"
  else
    echo "demo: the person's newest day fits one page; the screenshot above is page 1"
  fi
fi
pilot search the && pilot result 0 && shot search "search results of \"the\", the first one shown"
if [ "$tour_group" != "-" ] && client_open open-group "$tour_group"; then
  shot group "the group with the most messages, newest day"
fi
if [ "$tour_meeting" != "-" ] && client_open open-meeting "$tour_meeting"; then
  pilot scroll top
  shot meeting "a meeting with emotions and a picture, the top of its page"
fi
echo "demo: what the tour did: $outdir/tour.log"
