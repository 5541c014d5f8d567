#!/usr/bin/env bash
# Benchmarks of the history store (never part of the tests). Sets up what is missing, builds the
# release tree build/bench-x64 with -DSK_BUILD_BENCH=ON, generates histories of 10^4, 10^5 and 10^6
# messages (and legacy files of 10^5 messages) with histgen into build/bench-cache (reused when
# present), runs every operation of the store and its baseline under Wine, each in a process of its
# own, prints the table and writes build/bench-results/bench-<time>.csv and .json (and latest.*).
#
# Usage: scripts/bench.sh [--regen] [scale...] [views] [devices]
#   scales: 1e4 1e5 1e6 legacy (the default: all four), and 1e6-peers (10^6 messages among 20,000
#   peers, open only: how the open grows with the peers)
# Environment: SK_BUILD_ROOT (default build/), SK_JOBS (build jobs, default 2), SK_BENCH_RUNS
# (timed runs per operation; default 7 at 1e4, 5 at 1e5 and for the legacy import, 3 at 1e6),
# SK_BENCH_OPS (operations to run, default all).
# views: the history views on the 10^6 history (skbench_views: tree, person pane, paging,
#   search-bar preset, delete of all persons, search, a page of long messages), each beside its
#   baseline; SK_VIEWS_OPS picks operations (default all). Asked alone, only the views run. With
#   views the whole run has one Xvfb display of its own: the first Wine program of a server fixes
#   the display of every later one, so the store's runs must not start it without one.
# devices: the settings tool's search of 5,000 devices taken into its sized device map beside a map
#   of the base library's default 17 buckets (skbench_devices); SK_BENCH_RUNS runs, median.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/setup.sh"
. "$ROOT/scripts/env.sh"
broot=${SK_BUILD_ROOT:-$ROOT/build}
tree="$broot/bench-x64"
cache="$broot/bench-cache"
resdir="$broot/bench-results"
jobs=${SK_JOBS:-2}

regen=0
views=0
devices=0
scales=()
for a in "$@"; do
  case "$a" in
    --regen) regen=1 ;;
    views) views=1 ;;
    devices) devices=1 ;;
    1e4|1e5|1e6|1e6-peers|legacy) scales+=("$a") ;;
    *) echo "usage: $0 [--regen] [1e4|1e5|1e6|1e6-peers|legacy ...] [views] [devices]" >&2; exit 2 ;;
  esac
done
[ ${#scales[@]} -gt 0 ] || [ $views -eq 1 ] || [ $devices -eq 1 ] || scales=(1e4 1e5 1e6 legacy)

# ---- Build -----------------------------------------------------------------------------------
if [ ! -f "$tree/build.ninja" ]; then
  cmake -S "$ROOT" -B "$tree" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSK_BUILD_BENCH=ON -DSK_BUILD_TESTS=OFF \
    -DSK_SQLITE_DIR="$SK_CACHE/sqlite" >/dev/null
fi
echo "bench: building skbench and histgen (release)"
cmake --build "$tree" --target skbench histgen -j "$jobs"
if [ $views -eq 1 ]; then
  cmake --build "$tree" --target skbench_views ScrollkeepRes_stage -j "$jobs"
fi
skbench="$tree/bench/skbench.exe"

# Windows form of a path of this machine (Wine's Z: drive).
win() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); echo "Z:${p//\//\\}"; }

# ---- Devices (the settings tool) ---------------------------------------------------------------
# The small map's long-chain warnings (millions of lines) go nowhere; only the table is kept.
if [ $devices -eq 1 ]; then
  cmake --build "$tree" --target skbench_devices -j "$jobs"
  mkdir -p "$resdir"
  dtxt="$resdir/devices-$(date +%Y%m%d-%H%M%S).txt"
  dini="$resdir/devices-settings.ini"
  rm -f "$dini"
  echo "bench: devices (load $(cut -d' ' -f1-3 /proc/loadavg))"
  wine "$tree/bench/skbench_devices.exe" 5000 "${SK_BENCH_RUNS:-3}" "$(win "$dini")" \
    </dev/null >/dev/null 2>"$dtxt.err" || { cat "$dtxt.err" >&2; exit 1; }
  grep '^|' "$dtxt.err" >"$dtxt" || true
  rm -f "$dtxt.err" "$dini"
  cat "$dtxt"
  echo "bench: devices results in $dtxt"
  if [ ${#scales[@]} -eq 0 ] && [ $views -eq 0 ]; then exit 0; fi
fi

# ---- Display (views only) ----------------------------------------------------------------------
# One Xvfb for the whole run, on a display number no one else uses, stopped when the script ends.
vxvfb=""
stop_display() { if [ -n "$vxvfb" ]; then kill "$vxvfb" 2>/dev/null || true; fi; }
trap stop_display EXIT
if [ $views -eq 1 ]; then
  for vdisp in $(seq 300 399); do
    [ -e "/tmp/.X11-unix/X$vdisp" ] || [ -e "/tmp/.X$vdisp-lock" ] || break
  done
  Xvfb ":$vdisp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  vxvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$vdisp" ] && break; sleep 0.1; done
  if ! kill -0 "$vxvfb" 2>/dev/null || [ ! -e "/tmp/.X11-unix/X$vdisp" ]; then
    echo "bench: the display :$vdisp for the views could not be started" >&2
    exit 1
  fi
  export DISPLAY=":$vdisp"
  # A Wine server of the prefix that is still running keeps the display it started with: wait for
  # it to end (a server ends a few seconds after its last program), or say why the views cannot run.
  if ! timeout 30 wineserver -w; then
    echo "bench: a Wine server of $WINEPREFIX keeps running (started without this display);" \
      "end it first (wineserver -k) or run the bench in a prefix of its own (SK_WINEPREFIX)" >&2
    exit 1
  fi
fi
histgen="$tree/standins/histgen/histgen.exe"

# Runs a Windows program with its output through a file: Wine's helper processes inherit the
# streams and outlive the program.
wrun() {
  local out rc=0
  out=$(mktemp "${TMPDIR:-/tmp}/sk-bench.XXXXXX")
  wine "$@" >"$out" 2>&1 </dev/null || rc=$?
  cat "$out"
  rm -f "$out"
  return $rc
}

# One skbench process: its output without the store's long-chain warnings (a hash map of the
# store prints one line per entry walked beyond the 30th), which are counted instead.
brun() {
  local out rc=0 n
  out=$(mktemp "${TMPDIR:-/tmp}/sk-bench.XXXXXX")
  wine "$skbench" "$@" >"$out" 2>&1 </dev/null || rc=$?
  n=$(grep -c 'unreasonable hash key' "$out" || true)
  grep -v 'unreasonable hash key' "$out" || true
  [ "$n" -gt 0 ] && echo "bench:   (the store printed \"warning: unreasonable hash key!\" $n times)"
  rm -f "$out"
  return $rc
}


# ---- Histories -------------------------------------------------------------------------------
owner_arg=90001-10
owner=9000110
password=bench
gen_args() {
  case "$1" in
    1e4) echo "--seed 4 --peers 50 --groups 5 --meetings 20 --messages 10000" ;;
    1e5) echo "--seed 5 --peers 500 --groups 20 --meetings 100 --messages 100000" ;;
    1e6) echo "--seed 6 --peers 5000 --groups 50 --meetings 500 --messages 1000000" ;;
    1e6-peers) echo "--seed 8 --peers 20000 --groups 50 --meetings 500 --messages 1000000" ;;
    legacy) echo "--seed 7 --legacy only --legacy-peers 100 --legacy-messages 100000 --legacy-meetings 30" ;;
  esac
}

generate() {
  local scale=$1 dir="$cache/$1" args stamp
  args=$(gen_args "$scale")
  stamp="$dir/generated.txt"
  if [ $regen -eq 0 ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$args" ]; then
    echo "bench: reusing the $scale history in $dir/prog"
  else
    echo "bench: generating the $scale history ($args)"
    rm -rf "$dir"
    mkdir -p "$dir/prog"
    # shellcheck disable=SC2086
    wrun "$histgen" "$(win "$dir/prog")" "$owner_arg" "$password" $args --quiet --force
    echo "$args" >"$stamp"
  fi
  if [ "$scale" != legacy ] && [ ! -f "$dir/params.txt" ]; then
    brun probe --source "$(win "$dir/prog")" --params "$(win "$dir")\\params.txt"
  fi
}

# ---- Runs ------------------------------------------------------------------------------------
mkdir -p "$resdir"
stamp=$(date +%Y%m%d-%H%M%S)
csv="$resdir/bench-$stamp.csv"
json="$resdir/bench-$stamp.json"
txt="$resdir/bench-$stamp.txt"
# The machine is shared: its load at the start and the end tells how far the times can be trusted.
{
  changes=""
  git -C "$ROOT" diff --quiet HEAD -- BX_Base WinKit ScrollkeepExe/skdata standins bench 2>/dev/null ||
    changes=" with uncommitted changes to the store or its layers"
  echo "commit: $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)$changes"
  echo "wine: $(wine --version 2>/dev/null)"
  echo "cpus: $(nproc); load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
} >"$txt"

ops_of() {
  if [ "$1" = legacy ]; then echo legacy-import; return; fi
  if [ "$1" = 1e6-peers ]; then echo open; return; fi
  echo "${SK_BENCH_OPS:-open open-daily day page search-rare search-common export export-write backup restore restore-unpack recover}"
}
# export-write and restore-unpack are second baselines (the bytes written alone, the unpacking
# alone), beside the fair ones: no store side. export-write reads the export's work folder.
impls_of() {
  case "$1" in export-write|restore-unpack) echo base ;; *) echo store base ;; esac
}
runs_of() {
  if [ -n "${SK_BENCH_RUNS:-}" ]; then echo "$SK_BENCH_RUNS"; return; fi
  case "$1" in 1e4) echo 7 ;; 1e6|1e6-peers) echo 3 ;; *) echo 5 ;; esac
}

failed=0
for scale in "${scales[@]}"; do
  generate "$scale"
  dir="$cache/$scale"
  runs=$(runs_of "$scale")
  params=()
  [ -f "$dir/params.txt" ] && params=(--params "$(win "$dir")\\params.txt")
  for op in $(ops_of "$scale"); do
    if [ "$scale" = legacy ] && [ "$op" != legacy-import ]; then continue; fi
    work="$dir/work-$op"
    # The write-only export baseline rewrites the bytes the export left in its work folder.
    [ "$op" = export-write ] && work="$dir/work-export"
    if [ "$op" != export-write ]; then rm -rf "$work"; mkdir -p "$work"; fi
    warmups=1
    # A restore at the largest scale takes long; its runs start from a fresh copy anyway.
    if [ "$scale" = 1e6 ] && { [ "$op" = restore ] || [ "$op" = recover ]; }; then warmups=0; fi
    # The store's side first: the export's, the restore's and the import's baselines use what it
    # leaves in the work folder.
    for impl in $(impls_of "$op"); do
      echo "bench: $scale $op $impl"
      if ! brun run --op "$op" --impl "$impl" --scale "$scale" \
          --source "$(win "$dir/prog")" --work "$(win "$work")" "${params[@]}" \
          --owner "$owner" --password "$password" --runs "$runs" --warmups "$warmups" \
          --out "$(win "$csv")"; then
        echo "bench: $scale $op $impl failed (see the table)"
        failed=1
      fi
    done
    # The work copies of the largest history take room; keep the results only.
    if [ "$op" != export ]; then rm -rf "$work"; fi
  done
done

# ---- Views -------------------------------------------------------------------------------------
views_txt=""
if [ $views -eq 1 ]; then
  generate 1e6
  dir="$cache/1e6"
  vcsv="$resdir/views-$stamp.csv"
  views_txt="$resdir/views-$stamp.txt"
  res="$tree/stage/Scrollkeep/lang/en-US/ScrollkeepRes.dll"
  vruns=${SK_BENCH_RUNS:-3}
  for op in ${SK_VIEWS_OPS:-tree-build tree-rebuild day paging preset delete-all search page-200-long}; do
    work="$dir/work-views-$op"
    for impl in view base; do
      rm -rf "$work"; mkdir -p "$work"
      echo "bench: views $op $impl"
      # Destructive operations copy the history before each run: one timed run is enough.
      runs=$vruns; warmups=1
      if [ "$op" = delete-all ]; then runs=1; warmups=0; fi
      if ! wrun "$tree/bench/skbench_views.exe" run --op "$op" --impl "$impl" \
          --scale 1e6 --source "$(win "$dir/prog")" --work "$(win "$work")" \
          --params "$(win "$dir")\\params.txt" --owner "$owner" --password "$password" \
          --res "$(win "$res")" --runs "$runs" --warmups "$warmups" --out "$(win "$vcsv")"; then
        echo "bench: views $op $impl failed (see the table)"
        failed=1
      fi
    done
    rm -rf "$work"
  done
  wrun "$tree/bench/skbench_views.exe" report --in "$(win "$vcsv")" >"$views_txt"
fi

echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$txt"
echo >>"$txt"
if [ ${#scales[@]} -eq 0 ]; then
  echo
  cat "$txt"
  cat "$views_txt"
  echo "bench: views results in $views_txt"
  exit $failed
fi
brun report --in "$(win "$csv")" --json "$(win "$json")" >>"$txt"
echo
cat "$txt"
cp "$csv" "$resdir/latest.csv"
cp "$json" "$resdir/latest.json"
cp "$txt" "$resdir/latest.txt"
echo "bench: results in $csv, $json and $txt"
if [ -n "$views_txt" ]; then
  cat "$views_txt"
  echo "bench: views results in $views_txt"
fi
exit $failed
