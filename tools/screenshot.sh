#!/usr/bin/env bash
# Takes a picture of the editor window under a virtual X display (Xvfb), for looking at the
# panel without a desktop:
#
#     tools/screenshot.sh [--dialog NAME] [picture.png]
#
# NAME is one of tools/showdialog's (run it without a name for the list).
#
# The default picture is build/screenshot.png (build/screenshot-<dialog>.png with --dialog).
# With --dialog, the window is shown by tools/showdialog with that dialog open over it.
# Builds first when a program is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

dialog=""
if [ "${1:-}" = "--dialog" ]; then
    dialog=${2:?"--dialog needs a name"}
    shift 2
fi
if [ -n "$dialog" ]; then
    program=(build/tools/showdialog "$dialog")
    out=$(realpath -m "${1:-build/screenshot-$dialog.png}")
else
    program=(build/NPlankEditor/bin/nplank-editor)
    out=$(realpath -m "${1:-build/screenshot.png}")
fi
[ -x "${program[0]}" ] || tools/build.sh

# The editor keeps its user settings under the home folder: give it a scratch one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" xvfb-run -a -s "-screen 0 1024x700x24" bash -c '
    set -euo pipefail
    out=$1
    shift
    "$@" & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^N-Plank Editor$" | head -n 1)
    sleep 1
    import -window "$window" "$out"
' screenshot "$out" "${program[@]}"
echo "$out"
