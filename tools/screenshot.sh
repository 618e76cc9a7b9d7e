#!/usr/bin/env bash
# Takes a picture of the editor window under a virtual X display (Xvfb), for looking at the
# panel without a desktop:
#
#     tools/screenshot.sh [picture.png]        (default: build/screenshot.png)
#
# Builds first when the editor is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshot.png}")
editor=build/NPlankEditor/bin/nplank-editor
[ -x "$editor" ] || tools/build.sh

xvfb-run -a -s "-screen 0 1024x700x24" bash -c '
    set -euo pipefail
    "$1" & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^N-Plank Editor$" | head -n 1)
    sleep 1
    import -window "$window" "$2"
' screenshot "$editor" "$out"
echo "$out"
