#!/usr/bin/env bash
# Starts the editor on a file under a virtual display and saves a picture of the screen:
#   tools/screenshot.sh FILE [OUT.png] [SECONDS]
# The editor is stopped once the picture is taken.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
file="${1:?usage: tools/screenshot.sh FILE [OUT.png] [SECONDS]}"
out="${2:-screenshot.png}"
wait_s="${3:-4}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
case "$file" in /*) ;; *) file="$PWD/$file" ;; esac

# Build first, so the display only waits for the program to start.
source "$here/tools/common.sh"
corvane_setup
corvane_build_program >/dev/null

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1/run.sh" "$2" >/dev/null 2>&1 &
    pid=$!
    sleep "$3"
    import -window root "$4"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' _ "$here" "$file" "$wait_s" "$out"
echo "$out"
