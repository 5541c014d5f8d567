#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest. The output goes through a file because Wine's
# helper processes (services, explorer) inherit the streams and outlive the program: CTest would
# wait for them to close its pipe.
set -u
# A test program that could make a file grow runs with its file size limited: a regression then
# ends the program instead of filling the disk.
if [ -n "${SK_FSIZE_LIMIT_KB:-}" ]; then
  ulimit -f "$SK_FSIZE_LIMIT_KB" || exit 1
fi
out=$(mktemp "${TMPDIR:-/tmp}/sk-wine.XXXXXX")
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
