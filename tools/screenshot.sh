#!/usr/bin/env bash
# Takes a picture of the editor window under a virtual X display (Xvfb), for looking at the
# panel without a desktop:
#
#     tools/screenshot.sh [--dialog about|fwood|progress|complete|settings|missing|notice] [picture.png]
#     tools/screenshot.sh --focus <object name> [picture.png]
#
# The default picture is build/screenshot.png (build/screenshot-<dialog>.png with --dialog,
# build/screenshot-focus-<name>.png with --focus). With --dialog, the window is shown by
# tools/showdialog with that dialog open over it; with --focus, with that widget focused.
# Builds first when a program is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

dialog=""
if [ "${1:-}" = "--dialog" ]; then
    dialog=${2:?"--dialog needs a name"}
    shift 2
elif [ "${1:-}" = "--focus" ]; then
    dialog="focus ${2:?"--focus needs an object name"}"
    shift 2
fi
if [ -n "$dialog" ]; then
    program=(build/tools/showdialog $dialog)
    out=$(realpath -m "${1:-build/screenshot-${dialog/ /-}.png}")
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
