#!/bin/sh
# Usage: launch.sh [--closed-stdout] [--reader-gone FIFO] [--ignore-sigpipe] -- COMMAND [ARG...]
# Starts COMMAND with what a case asks of its stdout and signals, which CMake's execute_process
# cannot set up:
#   --closed-stdout   stdout closed, not redirected;
#   --reader-gone     stdout on a new pipe FIFO whose only reader has opened it and ended;
#   --ignore-sigpipe  SIGPIPE ignored, which stays so in the program that COMMAND starts.
set -eu

closed=false
fifo=
while [ $# -gt 0 ]; do
  case $1 in
    --closed-stdout) closed=true ;;
    --reader-gone)
      fifo=$2
      shift
      ;;
    --ignore-sigpipe) trap '' PIPE ;;
    --)
      shift
      break
      ;;
    *)
      echo "launch.sh: unknown option $1" >&2
      exit 2
      ;;
  esac
  shift
done

if [ -n "$fifo" ]; then
  rm -f "$fifo"
  mkfifo "$fifo"
  # Opening a FIFO blocks until both ends are open: the reader gets in, and ends at once. Only
  # when it has gone does the command start, on the write end, so no read can ever race it.
  : <"$fifo" &
  exec 4>"$fifo"
  wait
  exec "$@" >&4 4>&-
fi
if $closed; then
  exec "$@" >&-
fi
exec "$@"
