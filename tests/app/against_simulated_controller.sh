#!/bin/sh
# against_simulated_controller.sh PRELOAD PROGRAM
# Starts PROGRAM with the virtual MIDI service and a simulated N-Plank loaded through LD_PRELOAD
# (named the way Linux names a USB device: "N-Plank MIDI 1"), and passes once the program has
# listed and opened the controller: the controller received the identity request and the
# program logged the controller's reply. Gives up after 20 seconds. The program runs from a
# copy in a scratch application folder, with a scratch home, so that it reads and writes neither
# the build's preset file nor the user's settings.
set -u
preload=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/bin" "$work/app/Resources/presets"
cp "$program" "$work/app/bin/"

HOME="$work" XDG_CONFIG_HOME="$work/.config" \
NPLANK_SIM_LAYOUT=usb NPLANK_SIM_LOG="$work/controller.log" LD_PRELOAD="$preload" \
    QT_QPA_PLATFORM=offscreen "$work/app/bin/$(basename "$program")" >"$work/program.log" 2>&1 &
pid=$!

reached() {
    grep -qx 'F0 7E 7F 06 01 F7' "$work/controller.log" 2>/dev/null \
        && grep -qF '____New Output Devices: ("N-Plank")' "$work/program.log" \
        && grep -qF 'sysexManager: board connection true' "$work/program.log" \
        && grep -qF 'incoming sysex message 19 bytes F0 7E 7F 06 02' "$work/program.log"
}

result=1
for _ in $(seq 200); do
    if reached; then
        result=0
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ "$result" -ne 0 ]; then
    echo "--- program output"; cat "$work/program.log"
    echo "--- received by the controller"; cat "$work/controller.log" 2>/dev/null
fi
exit "$result"
