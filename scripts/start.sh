#!/usr/bin/env bash
# Starts the desktop program; without a display it runs under a virtual one.
set -euo pipefail
program="$1"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): starting under xvfb-run." >&2
exec xvfb-run -a "$program"
