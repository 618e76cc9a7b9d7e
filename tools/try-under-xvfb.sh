#!/usr/bin/env bash
# Runs the real editor binary under a virtual X display against a simulated N-Plank (firmware
# 1.0.0), types a MIDI channel and Return into the window with xdotool, as a user would, and checks that the
# controller received one preset message carrying it. Leaves a picture of the window at
# build/try-under-xvfb.png.
#
#     tools/try-under-xvfb.sh [channel]     (1 to 16, default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
channel=${1:-7}
[ -x build/NPlankEditor/bin/nplank-editor ] && [ -e build/testsupport/libnplank_simulated_midi.so ] || tools/build.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log="$scratch/controller.log"
: > "$log"

HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" NPLANK_SKIP_BUILD=1 \
NPLANK_SIM_VERSION=1.0.0 NPLANK_SIM_LOG="$log" \
xvfb-run -a -s "-screen 0 1024x700x24" bash -c '
    set -euo pipefail
    channel=$1 log=$2 picture=$3
    tools/run-simulated.sh 2>/dev/null & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^N-Plank Editor$" | head -n 1)
    # Wait for the identity request: the controller has been found.
    for _ in $(seq 50); do grep -qi "^f0 *7e *7f *06 *01 *f7" "$log" && break; sleep 0.1; done
    # The MIDI channel field: panel offset below the menu bar, inner frame (20, 75), field (209, 20).
    bar=$(( $(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: [0-9]*x//p") - 563 ))
    xdotool mousemove --window "$window" $((20 + 209 + 35)) $((bar + 75 + 20 + 15)) click 1
    # Taken on Return, as the musician does.
    xdotool type --delay 50 "$channel"
    xdotool key Return
    sleep 1.5
    import -window "$window" "$picture"
' try "$channel" "$log" "$PWD/build/try-under-xvfb.png"

# The log holds each message in hex; a preset message is 561 bytes. The companion unpacks it.
presets=$(tr -d ' ' < "$log" | grep -ci '^f0.\{1118\}f7$' || true)
echo "identity requests: $(grep -ci '^f0 *7e *7f *06 *01 *f7' "$log")"
echo "preset messages:   $presets"
[ "$presets" -eq 1 ] || { echo "expected exactly one preset message" >&2; exit 1; }
tr -d ' ' < "$log" | grep -i '^f0.\{1118\}f7$' | xxd -r -p > "$scratch/preset.syx"
build/tools/nplank-syx/nplank-syx inspect "$scratch/preset.syx" | grep -w Keyboard_Global_USB_1_Channel
stored=$(build/tools/nplank-syx/nplank-syx inspect "$scratch/preset.syx" | awk '$1 == "Keyboard_Global_USB_1_Channel" {print $2}')
[ "$stored" = $((channel - 1)) ] || { echo "the controller got channel value $stored, expected $((channel - 1))" >&2; exit 1; }
echo "the controller received channel $channel (stored as $stored)"
