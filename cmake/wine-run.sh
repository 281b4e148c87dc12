#!/bin/sh
# Usage: wine-run.sh PREFIX [PROGRAM [ARG...]]
# Runs a Windows program under wine in the wine prefix PREFIX; without PROGRAM, only sets the
# prefix up. The cross presets' tests run their programs so, and .ci/windows-host its cmd.exe. A
# new prefix is set up first, once and under a lock, because wine reports that on stderr, where
# it would mix with the program's own output. Mono and Gecko are not wanted for console programs,
# nor wine's diagnostics, nor a display: with wine's null graphics driver, a wineserver started
# for a run probes none (wine 10's Wayland driver would complain on stderr that XDG_RUNTIME_DIR is
# not set).
set -eu
WINEPREFIX=$1
shift
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if [ ! -e "$WINEPREFIX/.console-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.console-ready" ]; then
      wine wineboot --init >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      wineserver --wait
      touch "$WINEPREFIX/.console-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
if [ $# -gt 0 ]; then
  exec wine "$@"
fi
