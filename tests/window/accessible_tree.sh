#!/bin/sh
# What a screen reader gets from the editor, read through the accessibility bus (AT-SPI) as Orca
# reads it: run under a virtual X display with a session bus of its own,
#
#     xvfb-run -a dbus-run-session -- sh accessible_tree.sh ATSPI_TREE SHOWDIALOG
#
# Each case starts the window in one state (tools/showdialog), prints its accessible tree and
# checks what is shown: the panel in Tab order, every field named by its caption once, the curve
# named by its caption, the progress bar by its stage, the out-of-date dialog with both versions.
set -eu
tree=$1 showdialog=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# The tree of the window in a state, showing objects only.
read_tree() {
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" \
        "$showdialog" "$@" >/dev/null 2>&1 &
    pid=$!
    # Once the window is up and its state reached.
    sleep 2
    "$tree" "$pid" | grep -v ' \[hidden\]$' > "$scratch/tree" || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! grep -q '^application | N-Plank Editor |' "$scratch/tree"; then
        echo "FAILED: no accessible tree from showdialog $*"
        failures=$((failures + 1))
    fi
}

# The names of the objects of a role, in tree order, one a line.
names_of() {
    sed -n "s/^ *$1 | \([^|]*\) |.*/\1/p" "$scratch/tree"
}

expect() {
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        printf 'FAILED: %s\n  expected: %s\n  got:      %s\n' "$1" "$3" "$2"
        failures=$((failures + 1))
    fi
}

read_tree focus midi_channel
expect "the panel's fields and sliders in Tab order" \
    "$(grep -E '^ *(spin button|slider) \|' "$scratch/tree" | sed 's/^ *[a-z ]* | \([^|]*\) |.*/\1/' | paste -sd,)" \
    "MIDI channel,Pressure CC,Tilt CC,Bend range,Tilt bend range,Velocity sensitivity,Pressure sensitivity,Tilt sensitivity"
expect "the connection indicator" "$(names_of label | grep -c '^No MIDI service$')" "1"

read_tree settings
expect "the settings fields, each named by its caption" "$(names_of 'spin button' | tail -n 3 | paste -sd,)" \
    "Pressure disabled return value,Tilt disabled return value,On threshold"
expect "the curve, named by its caption" "$(names_of 'combo box' | paste -sd,)" "Velocity curve"
expect "the settings dialog, not reading its captions again" \
    "$(grep -E '^ *dialog \| Settings \|' "$scratch/tree" | sed 's/.* | //')" ""

read_tree fwood
expect "the out-of-date dialog read whole, both versions" \
    "$(grep -E '^ *dialog \| Firmware update \|' "$scratch/tree" | sed 's/^ *dialog | [^|]* | //')" \
    "Your firmware is out of date. Expected: 1.0.0 Found: 0.9.0 NOTE: Updating firmware will restore factory defaults."
expect "its texts and buttons as they are read" "$(grep -E '^ *(label|push button) \|' "$scratch/tree" \
    | sed 's/^ *[a-z ]* | \([^|]*\) |.*/\1/' | grep -v '^ *$' | tail -n 9 | paste -sd,)" \
    "Your firmware is out of date.,Expected:,1.0.0,Found:,0.9.0,NOTE: Updating firmware will restore,factory defaults.,CANCEL,UPDATE"

read_tree progress-sending
expect "the progress bar, named by its stage" "$(names_of 'progress bar' | paste -sd,)" "Sending the firmware"

[ "$failures" -eq 0 ]
