#!/usr/bin/env bash
# Configures and builds one or both architectures. Usage: scripts/build.sh [x64|x86|all] [build-root]
# Build trees live under build/ (ignored) unless a root is given; a second run rebuilds nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/env.sh"
which=${1:-all}
broot=${2:-${SK_BUILD_ROOT:-$ROOT/build}}
jobs=${SK_JOBS:-$(nproc)}

build_one() {
  local arch=$1 toolchain=$2 dir="$broot/$1"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$toolchain" \
      -DSK_SQLITE_DIR="$SK_CACHE/sqlite" >/dev/null
  fi
  echo "build: $arch"
  cmake --build "$dir" -j "$jobs"
}
case "$which" in
  x64) build_one x64 mingw-x86_64.cmake ;;
  x86) build_one x86 mingw-i686.cmake ;;
  all) build_one x64 mingw-x86_64.cmake; build_one x86 mingw-i686.cmake ;;
  *) echo "usage: $0 [x64|x86|all] [build-root]" >&2; exit 2 ;;
esac
