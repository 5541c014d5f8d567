#!/usr/bin/env bash
# Sets up what is missing, builds both architectures and runs every test of the x86_64 build under
# Wine; tests that need windows get an Xvfb display started and stopped here. Any compiler, linker
# or other build warning fails it.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/setup.sh"
. "$ROOT/scripts/env.sh"
broot=${SK_BUILD_ROOT:-$ROOT/build}
# Warnings fail the run: the build makes compiler and linker warnings errors (so an object that
# warned is never made, and a no-op rebuild cannot hide one), and whatever other tool of the build
# warns (resource compiler, import-library tool) is caught in the build's output.
mkdir -p "$broot"
"$ROOT/scripts/build.sh" all "$broot" 2>&1 | tee "$broot/build.log"
if grep -iE '(^|[^a-z])warning:' "$broot/build.log" >&2; then
  echo "test: the build printed the warnings above (full output: $broot/build.log)" >&2
  exit 1
fi

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# A display of our own, so window tests never touch the user's.
disp=${SK_DISPLAY_NUM:-$(( 90 + RANDOM % 100 ))}
Xvfb ":$disp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$disp"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$disp" ] && break; sleep 0.1; done

# One wineserver for the whole run: each test program then starts in a fraction of a second.
wineserver -p >/dev/null 2>&1 || true
cd "$broot/x64"
ctest --output-on-failure -j "${SK_TEST_JOBS:-2}" "$@"
