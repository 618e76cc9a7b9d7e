#!/usr/bin/env bash
# Builds everything, then starts the unmodified editor against a simulated N-Plank: the virtual
# MIDI service is loaded with LD_PRELOAD and plugs the controller in. The editor runs from a
# temporary copy of its application folder that also holds made-up firmware files, so that an
# update can be tried; they never land in build/, where they could reach a real controller.
#
# The controller is set up by the environment (defaults in brackets):
#   NPLANK_SIM_LAYOUT      plain | usb | usb-jack   [usb]
#   NPLANK_SIM_MODE        application | bootloader [application]
#   NPLANK_SIM_VERSION     the firmware version it reports [0.9.5]
#   NPLANK_SIM_RESTART_MS  how long it is away when it restarts [300]
#   NPLANK_SIM_LOG         a file that receives every message it gets, in hex
#   NPLANK_SIM_DRAIN       bytes/ms the kernel's 4 KB buffer in front of it drains; 0: none [48]
#   NPLANK_SIM_FIRMWARE_BYTES  size of the made-up firmware file [65536]
#   NPLANK_SIM_STALL       BYTES:MS: once that buffer has taken BYTES bytes, it drains nothing for MS ms
#   NPLANK_SIM_BLOCK_PAUSE_MS  its bootloader takes nothing for that long after each firmware block
#   NPLANK_SIM_BRIDGE      1: another program holds its rawmidi device (firmware goes paced)
#   NPLANK_SIM_SILENT      1: it answers no identity request
#   NPLANK_SIM_OTHER       the name of another USB MIDI device plugged in beside it; N-Plank: a second one
#   NPLANK_SIM_OTHER_VERSION  the firmware version a second N-Plank reports [NPLANK_SIM_VERSION]
#   NPLANK_SIM_SERVICE     off: no MIDI service at all
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${NPLANK_SKIP_BUILD:-}" = 1 ] || tools/build.sh

app=$(mktemp -d)
trap 'rm -rf "$app"' EXIT
mkdir -p "$app/bin" "$app/Resources"
cp build/NPlankEditor/bin/nplank-editor "$app/bin/"
cp -r build/NPlankEditor/Resources/. "$app/Resources/" 2>/dev/null || true
build/testsupport/nplank-test-firmware "$app/Resources" "${NPLANK_SIM_FIRMWARE_BYTES:-65536}"

export NPLANK_SIM_LAYOUT="${NPLANK_SIM_LAYOUT:-usb}"
LD_PRELOAD="$PWD/build/testsupport/libnplank_simulated_midi.so" "$app/bin/nplank-editor" "$@"
