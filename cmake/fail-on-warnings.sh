#!/bin/sh
# Compile launcher of every object: runs the compiler (or the resource compiler), passes its
# messages on, and fails the step when they hold a warning, removing the object it made, so an
# object that warned is never up to date and a no-op rebuild cannot hide it. The compiler's own
# flags stay as they are (a cached object serves every tree; the cache replays its warnings).
# The output: the argument after -o, else the last one (the resource compiler's "in out" form).
out=""
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
[ -n "$out" ] || out=$prev
messages=$(mktemp)
"$@" 2>"$messages"
rc=$?
cat "$messages" >&2
if [ "$rc" -eq 0 ] && grep -qiE '(^|[^a-z])warning:' "$messages"; then
  echo "error: this build takes warnings as errors; ${out:-the output} was not kept" >&2
  [ -n "$out" ] && rm -f "$out"
  rc=1
fi
rm -f "$messages"
exit "$rc"
