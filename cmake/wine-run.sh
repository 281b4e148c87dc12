#!/bin/sh
# Usage: wine-run.sh PREFIX PROGRAM [ARG...]
# Runs a Windows program under wine in the wine prefix PREFIX. A new prefix is set up first, once
# and under a lock, because wine reports that on stderr, where it would mix with the program's
# own output. Mono and Gecko are not wanted for console programs, nor wine's diagnostics.
set -eu
WINEPREFIX=$1
shift
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if [ ! -e "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.ready" ]; then
      wine wineboot --init >/dev/null 2>&1
      wineserver --wait
      touch "$WINEPREFIX/.ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
