#!/usr/bin/env bash
# talvoren's command line: --help and --version answer without a display,
# a bad --data-dir ends with a clear message and exit 2 before any window,
# and the man page names the options --help lists.
set -u
program=$1 man=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the program; sets out, err and status.
run() {
  out=$("$@" 2>"$scratch/err"); status=$?; err=$(cat "$scratch/err")
}

# No display at all: help and version must not need one.
run env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help
[ "$status" = 0 ] || fail "--help exits $status"
grep -q -- "--data-dir <DIR>" <<<"$out" || fail "--help does not list --data-dir: $out"
run env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version
[ "$status" = 0 ] && [ "$out" = "talvoren $version" ] || fail "--version gives '$out' (exit $status)"

touch "$scratch/file"
# Refused before any window, so also without a display.
while IFS='|' read -r why dir message; do
  run env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --data-dir "$dir"
  [ "$status" = 2 ] || fail "$why: exit $status"
  grep -qF -- "$message" <<<"$err" || fail "$why: message '$err'"
  [ -z "$out" ] || fail "$why: printed '$out' on standard output"
done <<CASES
missing directory|$scratch/none|--data-dir $scratch/none: no such directory
a file, not a directory|$scratch/file|--data-dir $scratch/file: not a directory
no directory given|--|--data-dir
CASES

# A zoom that is no factor from 0.5 to 3 is refused.
for zoom in 0 4 big; do
  run env QT_QPA_PLATFORM=offscreen "$program" --zoom "$zoom"
  [ "$status" = 2 ] && grep -qF -- "--zoom $zoom" <<<"$err" || fail "--zoom $zoom: exit $status, '$err'"
done

run env QT_QPA_PLATFORM=offscreen "$program" --no-such-option
[ "$status" = 2 ] && grep -q "no-such-option" <<<"$err" || fail "unknown option: exit $status, '$err'"

# Every long option of --help is in the man page's OPTIONS, and back (Qt's
# own --help-all aside).
help_options=$(env -u DISPLAY "$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u | grep -vx -- --help-all)
man_options=$(sed -n '/^# OPTIONS/,/^# /p' "$man" | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ "$help_options" = "$man_options" ] || fail "--help lists '$help_options', the man page '$man_options'"

if [ "$failures" = 0 ]; then echo "command line: all checks passed"; fi
exit $((failures > 0))
