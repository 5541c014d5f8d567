# The demo scripts' shared start (sourced, never run): the demo's locale and Wine prefix, set-up,
# the shared environment, the x86_64 build tree and its configuration, and small helpers.
#
# Before sourcing, the script sets ROOT, and may set demo_prefix (the Wine prefix's folder name
# under the cache, default wineprefix-demo) and demo_locale (the locale the programs run in,
# default zh_CN.UTF-8, so the viewer's Chinese texts show; SK_LC_ALL wins over both).
# Every demo builds with the same number of jobs: SK_JOBS, default every core.
export SK_LC_ALL=${SK_LC_ALL:-${demo_locale:-zh_CN.UTF-8}}
export SK_WINEPREFIX=${SK_WINEPREFIX:-${SK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/scrollkeep-build}/${demo_prefix:-wineprefix-demo}}
"$ROOT/scripts/setup.sh"
# shellcheck source=env.sh
. "$ROOT/scripts/env.sh"

broot=${SK_BUILD_ROOT:-$ROOT/build}
build="$broot/x64"

# demo_build TARGET...: configures the tree like scripts/build.sh when it is new, then builds only
# the targets the demo needs.
demo_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$ROOT" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" \
      -DSK_SQLITE_DIR="$SK_CACHE/sqlite" >/dev/null
  fi
  cmake --build "$build" -j "${SK_JOBS:-$(nproc)}" --target "$@"
}

# winpath PATH: the host path as Wine's drive Z: shows it.
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# demo_xvfb [WIDTHxHEIGHT]: starts an Xvfb on the first free display number of 150-199 and points
# DISPLAY at it; xvfb_pid is its process (the script's clean-up ends it).
demo_xvfb() {
  local disp="" n
  for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then disp=$n; break; fi
  done
  if [ -z "$disp" ]; then echo "demo: no free X display number in 150-199" >&2; exit 1; fi
  Xvfb ":$disp" -screen 0 "${1:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$disp"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$disp" ] && break; sleep 0.1; done
}

# demo_register_picture_control: the message views' emotions and pictures are objects of the
# animated-picture control; its stand-in is registered in the demo's prefix, as the client's
# set-up registers the real one.
demo_register_picture_control() {
  local pictctrl="$build/standins/PictureControl/SkPictureControl.dll"
  if [ -f "$pictctrl" ]; then
    WINEDEBUG=-all wine regsvr32 /s "$(winpath "$pictctrl")" >/dev/null 2>&1 ||
      echo "demo: the picture control could not be registered; pictures show as text" >&2
  fi
}
