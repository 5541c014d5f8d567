# Shared environment of the scripts: cache folder, Wine prefix, fixed locale and time zone.
export SK_CACHE="${SK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/scrollkeep-build}"
export WINEPREFIX="${SK_WINEPREFIX:-$SK_CACHE/wineprefix}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL="${SK_LC_ALL:-C.UTF-8}"
export TZ="${SK_TZ:-UTC0}"
