#!/usr/bin/env bash
# Installs what this machine lacks, prepares the SQLite amalgamation, libjpeg and the Wine prefix.
# Idempotent: a second run changes nothing on a machine that has everything.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=env.sh
. "$ROOT/scripts/env.sh"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# fonts-wine: Wine draws caption and box buttons with its Marlett font; without it they show as
# letters ("0 1 r").
PKGS=(cmake ninja-build gcc g++ dpkg-dev make
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
      libz-mingw-w64-dev wine wine64 fonts-wine xvfb xauth fonts-wqy-microhei tcl
      googletest imagemagick xdotool locales python3)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

ensure_deb_src() {
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources 2>/dev/null &&
     ! grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null; then
    echo "setup: adding deb-src entries"
    $SUDO tee /etc/apt/sources.list.d/scrollkeep-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    return 0
  fi
  return 1
}

need_update=0
if ensure_deb_src; then need_update=1; fi
if [ ${#missing[@]} -gt 0 ]; then need_update=1; fi
SQLITE_DIR="$SK_CACHE/sqlite"
if [ ! -f "$SQLITE_DIR/sqlite3.c" ]; then need_update=1; fi
if [ ! -f "$SK_CACHE/libjpeg/x86_64/FLAGS" ] || [ ! -f "$SK_CACHE/libjpeg/i686/FLAGS" ]; then need_update=1; fi

if [ $need_update -eq 1 ]; then
  echo "setup: apt-get update"
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes the ANSI code page from the host locale: tests of code page 936 need zh_CN.UTF-8.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  echo "setup: generating the zh_CN.UTF-8 locale"
  $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# SQLite amalgamation from Debian's source package, built once per machine.
if [ ! -f "$SQLITE_DIR/sqlite3.c" ]; then
  echo "setup: building the SQLite amalgamation"
  work="$SK_CACHE/sqlite-src"
  rm -rf "$work"; mkdir -p "$work"
  ( cd "$work" && apt-get source -qq --download-only sqlite3 >/dev/null 2>&1 || apt-get source -qq --download-only sqlite3 )
  dsc=$(ls "$work"/sqlite3_*.dsc | head -n 1)
  ( cd "$work" && dpkg-source -x --no-check "$(basename "$dsc")" src >/dev/null )
  ( cd "$work/src" && ./configure --disable-tcl >/dev/null 2>&1 || ./configure >/dev/null )
  ( cd "$work/src" && make -s sqlite3.c >/dev/null )
  mkdir -p "$SQLITE_DIR"
  cp "$work/src/sqlite3.c" "$work/src/sqlite3.h" "$SQLITE_DIR/"
  basename "$dsc" .dsc > "$SQLITE_DIR/VERSION"
  rm -rf "$work"
fi

# SQLite compiled once per architecture: every build tree links the same archive.
SQLITE_FLAGS="-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION"
for arch in x86_64 i686; do
  lib="$SQLITE_DIR/$arch/libsqlite3.a"
  if [ ! -f "$lib" ] || [ "$(cat "$SQLITE_DIR/$arch/FLAGS" 2>/dev/null)" != "$SQLITE_FLAGS" ]; then
    echo "setup: compiling SQLite for $arch"
    mkdir -p "$SQLITE_DIR/$arch"
    # shellcheck disable=SC2086
    $arch-w64-mingw32-gcc-posix $SQLITE_FLAGS -w -c "$SQLITE_DIR/sqlite3.c" -o "$SQLITE_DIR/$arch/sqlite3.o"
    rm -f "$lib"
    $arch-w64-mingw32-ar rcs "$lib" "$SQLITE_DIR/$arch/sqlite3.o"
    rm -f "$SQLITE_DIR/$arch/sqlite3.o"
    echo "$SQLITE_FLAGS" > "$SQLITE_DIR/$arch/FLAGS"
  fi
done

# libjpeg (6b API) from Debian's libjpeg-turbo source package, built once per machine and
# architecture as a static library without SIMD; only the picture converter links it.
JPEG_DIR="$SK_CACHE/libjpeg"
JPEG_FLAGS="static-6b-nosimd-1"
jpeg_missing=0
for arch in x86_64 i686; do
  if [ "$(cat "$JPEG_DIR/$arch/FLAGS" 2>/dev/null)" != "$JPEG_FLAGS" ]; then jpeg_missing=1; fi
done
if [ $jpeg_missing -eq 1 ]; then
  work="$SK_CACHE/libjpeg-src"
  if [ ! -d "$work/src" ]; then
    echo "setup: fetching the libjpeg-turbo source package"
    rm -rf "$work"; mkdir -p "$work"
    ( cd "$work" && apt-get source -qq --download-only libjpeg-turbo >/dev/null 2>&1 || apt-get source -qq --download-only libjpeg-turbo )
    dsc=$(ls "$work"/libjpeg-turbo_*.dsc | head -n 1)
    dpkg-source -x "$dsc" "$work/src" >/dev/null
    basename "$dsc" .dsc > "$work/VERSION"
  fi
  for arch in x86_64 i686; do
    if [ "$(cat "$JPEG_DIR/$arch/FLAGS" 2>/dev/null)" = "$JPEG_FLAGS" ]; then continue; fi
    echo "setup: compiling libjpeg for $arch"
    bld="$work/build-$arch"
    rm -rf "$bld" "$JPEG_DIR/$arch"
    cmake -S "$work/src" -B "$bld" -G Ninja -Wno-dev \
      -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=$arch \
      -DCMAKE_C_COMPILER=$arch-w64-mingw32-gcc-posix -DCMAKE_RC_COMPILER=$arch-w64-mingw32-windres \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$JPEG_DIR/$arch" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
      -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF -DWITH_ARITH_ENC=OFF -DWITH_ARITH_DEC=OFF \
      -DCMAKE_C_FLAGS="-w" >/dev/null
    cmake --build "$bld" --target jpeg-static >/dev/null
    mkdir -p "$JPEG_DIR/$arch/lib" "$JPEG_DIR/$arch/include"
    cp "$bld/libjpeg.a" "$JPEG_DIR/$arch/lib/"
    cp "$work/src/jpeglib.h" "$work/src/jmorecfg.h" "$work/src/jerror.h" "$bld/jconfig.h" "$JPEG_DIR/$arch/include/"
    cp "$work/VERSION" "$JPEG_DIR/VERSION"
    echo "$JPEG_FLAGS" > "$JPEG_DIR/$arch/FLAGS"
  done
fi

# Wine prefix: one per machine, 64-bit, quiet.
if [ ! -f "$WINEPREFIX/.scrollkeep-ready" ]; then
  echo "setup: creating the Wine prefix at $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
  # No crash dialog; pinned Windows version.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win7 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\DllOverrides' /v mscoree /t REG_SZ /d '' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\DllOverrides' /v mshtml /t REG_SZ /d '' /f >/dev/null 2>&1
  wineserver -w || true
  touch "$WINEPREFIX/.scrollkeep-ready"
fi
echo "setup: ready (SQLite $(cat "$SQLITE_DIR/VERSION"), prefix $WINEPREFIX)"
