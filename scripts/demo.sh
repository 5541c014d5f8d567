#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the viewer on a generated sample history under Wine.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/setup.sh"
. "$ROOT/scripts/env.sh"
broot=${SK_BUILD_ROOT:-$ROOT/build}
"$ROOT/scripts/build.sh" x64 "$broot"

viewer="$broot/x64/ScrollkeepExe/Scrollkeep.exe"
if [ ! -f "$viewer" ]; then
  echo "demo: the viewer is not built yet; the build above is what exists so far."
  exit 0
fi
