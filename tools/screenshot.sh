#!/usr/bin/env bash
# Takes a picture of the editor window under a virtual X display (Xvfb), for looking at the
# panel without a desktop:
#
#     tools/screenshot.sh [--desktop] [--simulated] [--screen WxH] [--dialog NAME | --focus OBJECT] [picture.png]
#
# NAME is one of tools/showdialog's (run it without a name for the list); one that takes an
# argument is given with it in quotes: --dialog "allsettings keys".
#
# The default picture is build/screenshot.png (build/screenshot-<dialog>.png with --dialog,
# build/screenshot-focus-<object>.png with --focus). With --dialog, the window is shown by
# tools/showdialog with that dialog open over it, or in one of the controller's states with the
# connection indicator's tool tip open (see its head for the names); with --focus, with the
# widget of that object name holding the keyboard focus. --desktop: a window manager (twm) draws
# the window's title bar, and the picture takes in whatever lies over the window too (a tool
# tip). --simulated: a simulated N-Plank with firmware 1.0.0 is plugged in (the preload of
# tools/run-simulated.sh). --screen: the virtual screen's size in pixels [1024x768]; with
# QT_SCALE_FACTOR=2 in the environment the window is drawn at twice its size.
# Builds first when a program is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

dialog=""
desktop=""
screen=1024x768
preload=()
while [ $# -gt 0 ]; do
    case "$1" in
        --dialog) dialog=${2:?"--dialog needs a name"}; shift 2 ;;
        --focus) dialog="focus ${2:?"--focus needs an object name"}"; shift 2 ;;
        --desktop) desktop=1; shift ;;
        --screen) screen=${2:?"--screen needs a size"}; shift 2 ;;
        --simulated)
            preload=(env LD_PRELOAD="$PWD/build/testsupport/libnplank_simulated_midi.so"
                     NPLANK_SIM_LAYOUT=usb NPLANK_SIM_VERSION=1.0.0)
            shift ;;
        *) break ;;
    esac
done
if [ -n "$dialog" ]; then
    program=(build/tools/showdialog $dialog)
    out=$(realpath -m "${1:-build/screenshot-${dialog/ /-}.png}")
else
    program=(build/NPlankEditor/bin/nplank-editor)
    out=$(realpath -m "${1:-build/screenshot.png}")
fi
[ -x "${program[0]}" ] || tools/build.sh
program=("${preload[@]}" "${program[@]}")

# The editor keeps its user settings under the home folder: give it a scratch one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# twm: the program's own position, no placing by hand, the X server's built-in font.
printf '%s\n' 'UsePPosition "on"' RandomPlacement NoGrabServer \
    'TitleFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' 'ResizeFont "fixed"' 'IconManagerFont "fixed"' \
    > "$scratch/twmrc"

HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" xvfb-run -a -s "-screen 0 ${screen}x24 -br" bash -c '
    set -euo pipefail
    out=$1 desktop=$2 twmrc=$3
    shift 3
    pids=()
    trap "kill \${pids[*]} 2>/dev/null || true" EXIT
    if [ -n "$desktop" ]; then
        twm -f "$twmrc" >/dev/null 2>&1 & pids+=($!)
    fi
    "$@" & pids+=($!)
    # The title carries a modified marker while the controller lacks the settings, and says so
    # while the preset file is behind.
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^N-Plank Editor\*?( – .*)?$" | head -n 1)
    sleep 1
    if [ -n "$desktop" ]; then
        import -window root -trim +repage "$out"
    else
        import -window "$window" "$out"
    fi
' screenshot "$out" "$desktop" "$scratch/twmrc" "${program[@]}"
echo "$out"
