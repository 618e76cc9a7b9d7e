#!/bin/bash
# The MIDI cases on the real Linux MIDI stack. tools/test-kernel-midi.sh boots a virtual machine
# whose first process runs this, as root, on the machine's own root read-only with temporary
# folders of its own; the project's build and the results folder are shared (see init.sh).
#
# Each case ends in one line, "PASS name" or "FAIL name: what went wrong", with the seconds it
# took, on the console and in cases.txt among the results, where each program's output stays
# too. Every wait is for an event, within a generous limit: nothing here asserts how long
# anything takes. Between cases every gadget is pulled out and every program the case started
# is stopped.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
shares=/run/kernel-midi
build=$shares/build
results=$shares/results
work=$build/kernel-midi
data=$work/data
syx=$build/tools/nplank-syx/nplank-syx
editor=$build/NPlankEditor/bin/nplank-editor
controller=$build/testsupport/nplank-gadget-controller
gadgets=/sys/kernel/config/usb_gadget

# The longest wait for one event, in seconds: under QEMU without KVM, the editor has sent its
# first identity request 7 to 17 s after its start.
limit=90
# How long a case looks, after the last event it waits for, for one that must not come.
quiet=5
# Passed to nplank-syx: its waits must end by the case's limits, not by its own.
patient=(--timeout $((limit * 1000)))
identity_request=$'\xF0\x7E\x7F\x06\x01\xF7'
overrun="MIDI output buffer overrun"

started=$SECONDS
finish() {
    dmesg > "$results/kernel.log"
    echo $((SECONDS - started)) > "$results/finished"
    sync
    echo o > /proc/sysrq-trigger
    sleep 60
}
trap finish EXIT

why=""
# expect WHAT COMMAND...: runs the command; when it fails, WHAT is why the case fails.
expect() {
    "${@:2}" && return 0
    why=$1
    return 1
}

# await COUNT PATTERN FILE: until at least COUNT lines of FILE match the extended PATTERN.
await() {
    local deadline=$((SECONDS + limit)) found
    while found=$(grep -cE -- "$2" "$3" 2>/dev/null); [ "${found:-0}" -lt "$1" ]; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# How many lines of FILE match the extended PATTERN.
count() {
    grep -cE -- "$1" "$2"
}

# The sequencer clients the kernel has made for N-Planks.
controller_clients() {
    grep -cE '^Client +[0-9]+ : "N-Plank"' /proc/asound/seq/clients
}

# await_clients COUNT: until the kernel lists exactly COUNT N-Plank clients.
await_clients() {
    local deadline=$((SECONDS + limit))
    until [ "$(controller_clients)" -eq "$1" ]; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

overruns() {
    dmesg | grep -c "$overrun"
}

# Bytes as text, two hex digits a byte, each after a space, so that a byte sequence is found
# only where it starts at a byte.
as_hex() {
    od -An -v -tx1 | tr -s ' \n' '  '
}

# without_identity_requests FILE: what FILE holds apart from identity requests, as hex.
without_identity_requests() {
    local request
    request=$(printf '%s' "$identity_request" | as_hex)
    as_hex < "$1" | sed "s/${request% }//g"
}

# make_gadget NAME CARD SERIAL: an N-Plank as a USB gadget with one MIDI function, whose sound
# card on the gadget's side is CARD; not yet plugged in.
make_gadget() {
    local gadget=$gadgets/$1
    local function=$gadget/functions/midi.usb0
    mkdir -p "$gadget/strings/0x409" "$gadget/configs/c.1/strings/0x409" "$function" || return 1
    echo 0x1209 > "$gadget/idVendor"  # the pid.codes test identifier
    echo 0x0001 > "$gadget/idProduct"
    echo 0x0100 > "$gadget/bcdDevice"
    echo 0x0200 > "$gadget/bcdUSB"
    echo "Orvalix Instruments" > "$gadget/strings/0x409/manufacturer"
    echo "N-Plank" > "$gadget/strings/0x409/product"
    echo "$3" > "$gadget/strings/0x409/serialnumber"
    echo "MIDI" > "$gadget/configs/c.1/strings/0x409/configuration"
    echo 1 > "$function/in_ports"
    echo 1 > "$function/out_ports"
    echo "$2" > "$function/id"
    ln -s "$function" "$gadget/configs/c.1/"
}

plug_in() { # plug_in GADGET UDC
    echo "$2" > "$gadgets/$1/UDC"
}

pull_out() { # pull_out GADGET
    echo "" > "$gadgets/$1/UDC"
}

# start_controller NAME GADGET [OPTION...]: plays the controller on GADGET, its log in NAME.log
# and every byte it receives in NAME.bin.
start_controller() {
    local name=$1 gadget=$2
    shift 2
    "$controller" "$@" "$gadgets/$gadget" "$results/$name.bin" > "$results/$name.log" 2>&1 &
    await 1 '^waiting for' "$results/$name.log"
}

# connect NAME [OPTION...]: the N-Plank played by NAME, plugged in and listed by the kernel.
connect() {
    local name=$1
    shift
    expect "the controller starts" start_controller "$name" nplank "$@" || return 1
    plug_in nplank dummy_udc.0
    expect "the controller's side of the gadget appears" await 1 '^plugged in' "$results/$name.log" || return 1
    expect "the kernel lists the N-Plank's sequencer client" await_clients 1
}

# start_editor NAME [pending]: the editor, offscreen, with a home of its own; with "pending", its
# settings hold edits the N-Plank has not yet received.
start_editor() {
    local home=/tmp/home-$1
    mkdir -p "$home/.config/OrvalixInstruments"
    [ "${2:-}" = pending ] && printf '[controller]\nsettingsPending=true\n' \
        > "$home/.config/OrvalixInstruments/N-Plank Editor.conf"
    HOME=$home QT_QPA_PLATFORM=offscreen "$editor" > "$results/$1.log" 2>&1 &
}

# run_case NAME FUNCTION: runs a case and tells its outcome; a case that made the kernel drop
# MIDI bytes fails.
run_case() {
    local before outcome pids case_started=$SECONDS
    why=""
    before=$(overruns)
    "$2"
    outcome=$?
    if [ $outcome -eq 0 ] && [ "$(overruns)" -gt "$before" ]; then
        outcome=1
        why="the kernel dropped bytes meant for the N-Plank ($overrun)"
    fi
    if [ $outcome -eq 0 ]; then
        echo "PASS $1 ($((SECONDS - case_started)) s)" | tee -a "$results/cases.txt"
    else
        echo "FAIL $1: ${why:-it stopped} ($((SECONDS - case_started)) s)" | tee -a "$results/cases.txt"
    fi
    pids=$(jobs -p)
    [ -z "$pids" ] || kill -TERM $pids 2>/dev/null
    wait
    for gadget in "$gadgets"/*/; do
        [ -z "$(cat "$gadget/UDC")" ] || echo "" > "$gadget/UDC"
    done
    await_clients 0
    return $outcome
}

set_up() {
    [ -e /dev/fd ] || ln -s /proc/self/fd /dev/fd
    mkdir -p /run/user/0 && chmod 700 /run/user/0
    export XDG_RUNTIME_DIR=/run/user/0 HOME=/root
    # The kernel's own requests for modules go to the unpacked package too.
    printf '#!/bin/sh\nexec /sbin/modprobe -d %s "$@"\n' "$work/kernel" > /run/modprobe
    chmod +x /run/modprobe
    echo /run/modprobe > /proc/sys/kernel/modprobe
    expect "the sound and USB gadget modules load" \
        /run/modprobe -a snd-seq snd-seq-midi snd-seq-dummy libcomposite usb_f_midi snd-usb-audio || return 1
    # Two emulated USB controllers: room for two N-Planks.
    expect "dummy_hcd loads with two controllers" /run/modprobe dummy_hcd num=2 || return 1
    expect "configfs mounts" mount -t configfs none /sys/kernel/config || return 1
    expect "the gadgets can be made" make_gadget nplank gadget 0001 || return 1
    make_gadget nplank-second gadget2 0002
}

# The kernel's names, as a real N-Plank gets them, and the editor's port layer finding the
# controller among them.
port_names() {
    connect names || return 1
    expect "the kernel names the N-Plank's port \"N-Plank MIDI 1\" on its client \"N-Plank\"" \
        grep -qzP 'Client +\d+ : "N-Plank" \[Kernel Legacy\]\n  Port   0 : "N-Plank MIDI 1"' \
        /proc/asound/seq/clients || return 1
    aconnect -l > "$results/names-aconnect.txt"
    expect "ALSA's own programs list the port \"N-Plank MIDI 1\" of the client 'N-Plank'" \
        grep -qzP "client \d+: 'N-Plank' [^\n]*\n +0 'N-Plank MIDI 1 *'" "$results/names-aconnect.txt" || return 1
    "$syx" ports > "$results/names-ports.out" 2> "$results/names-ports.err"
    expect "nplank-syx ports ends with 0" [ $? -eq 0 ] || return 1
    expect "nplank-syx ports marks two ports, the N-Plank's input and output" \
        [ "$(count '^\*' "$results/names-ports.out")" -eq 2 ] || return 1
    expect "nplank-syx ports lists the N-Plank's input as \"N-Plank\"" \
        grep -qx '\* in   N-Plank' "$results/names-ports.out" || return 1
    expect "nplank-syx ports lists the N-Plank's output as \"N-Plank\"" \
        grep -qx '\* out  N-Plank' "$results/names-ports.out"
}

identify_application() {
    connect identify-application --version 1.0.0 || return 1
    "$syx" identify "${patient[@]}" > "$results/identify-application.out" 2> "$results/identify-application.err"
    expect "nplank-syx identify ends with 0" [ $? -eq 0 ] || return 1
    expect "it reads firmware 1.0.0 in application mode" \
        [ "$(cat "$results/identify-application.out")" = $'firmware 1.0.0\nmode application' ] || return 1
    expect "the N-Plank got the identity request alone" \
        cmp -s <(printf '%s' "$identity_request") "$results/identify-application.bin"
}

identify_bootloader() {
    connect identify-bootloader --bootloader --version 0.1.0 || return 1
    "$syx" identify "${patient[@]}" > "$results/identify-bootloader.out" 2> "$results/identify-bootloader.err"
    expect "nplank-syx identify ends with 5 for an N-Plank in its bootloader" [ $? -eq 5 ] || return 1
    expect "it reads firmware 0.1.0 in bootloader mode" \
        [ "$(cat "$results/identify-bootloader.out")" = $'firmware 0.1.0\nmode bootloader' ]
}

send_preset() {
    connect send-preset || return 1
    "$syx" send "$data/preset.json" "${patient[@]}" > "$results/send-preset.out" 2> "$results/send-preset.err"
    expect "nplank-syx send ends with 0" [ $? -eq 0 ] || return 1
    expect "the N-Plank got the identity request, then the preset message to the byte" \
        cmp -s <(printf '%s' "$identity_request"; cat "$data/preset.syx") "$results/send-preset.bin"
}

# The editor with edits the N-Plank lacks, started with the N-Plank plugged in.
editor_sends_pending_preset() {
    local log=$results/pending.log
    connect pending || return 1
    start_editor pending-editor pending
    expect "the editor asks for the identity" await 1 '^identity request' "$log" || return 1
    expect "the editor sends the pending preset once connected" await 1 '^preset message' "$log" || return 1
    expect "the N-Plank got the identity request first" \
        [ "$(head -c 6 "$results/pending.bin")" = "$identity_request" ] || return 1
    expect "the N-Plank got the editor's preset message to the byte, and nothing else" \
        [ "$(without_identity_requests "$results/pending.bin")" = "$(as_hex < "$data/editor-preset.syx")" ]
}

# The editor runs while the N-Plank is plugged in, pulled out and plugged in again.
editor_follows_replug() {
    local log=$results/replug.log
    expect "the controller starts" start_controller replug nplank || return 1
    start_editor replug-editor pending
    plug_in nplank dummy_udc.0
    expect "the editor asks the N-Plank it sees arrive for its identity" await 1 '^identity request' "$log" || return 1
    expect "the editor sends the pending preset" await 1 '^preset message' "$log" || return 1
    local asked
    asked=$(count '^identity request' "$log")
    pull_out nplank
    expect "the controller sees itself pulled out" await 1 '^unplugged' "$log" || return 1
    expect "the kernel drops the N-Plank's client" await_clients 0 || return 1
    plug_in nplank dummy_udc.0
    expect "the editor asks for the identity again after the replug" \
        await $((asked + 1)) '^identity request' "$log" || return 1
    sleep $quiet
    expect "the preset went out once, not again after the replug" [ "$(count '^preset message' "$log")" -eq 1 ] || return 1
    expect "the N-Plank got the editor's preset message to the byte, and nothing else" \
        [ "$(without_identity_requests "$results/replug.bin")" = "$(as_hex < "$data/editor-preset.syx")" ]
}

# update_firmware FOLDER WAY: nplank-syx updates an N-Plank with the files in FOLDER, by WAY:
# "rawmidi", through the card's rawmidi device at the N-Plank's own pace, the N-Plank on
# firmware 0.9.5 going through both of its restarts; or "paced", through the sequencer, while
# another client writes to the N-Plank's port and so holds that device (as a desktop's MIDI
# bridge does). For that one the N-Plank waits in its bootloader from the start: a restart would
# take the other client's connection with it.
update_firmware() {
    local name=update-$(basename "$1")-$2
    local bootloader=$1/N-Plank_EnterBootloader.syx firmware=$1/N-Plank.syx
    local log=$results/$name.log way sent restarts
    if [ "$2" = paced ]; then
        connect "$name" --bootloader --version 0.9.5 --firmware "$firmware" || return 1
        expect "the MIDI Through client writes to the N-Plank's port" aconnect 'Midi Through:0' 'N-Plank:0' || return 1
        way="^  through the MIDI sequencer, paced at [0-9.]+ bytes/ms, as another program is using the N-Plank's MIDI device hw:[0-9]+,0,0"
        sent=$firmware
        restarts=1
    else
        connect "$name" --version 0.9.5 --firmware "$firmware" || return 1
        way="^  through its MIDI device hw:[0-9]+,0,0, at the N-Plank's own pace$"
        sent="$bootloader $firmware"
        restarts=2
    fi
    "$syx" update "$bootloader" "$firmware" "${patient[@]}" > "$results/$name.out" 2> "$results/$name.err"
    expect "nplank-syx update ends with 0" [ $? -eq 0 ] || return 1
    expect "it says the way the firmware went: $2" grep -qE "$way" "$results/$name.err" || return 1
    expect "it reports the update" grep -qx "updated the N-Plank with $firmware ($(stat -c %s "$firmware") bytes): it runs firmware 1.0.0" \
        "$results/$name.out" || return 1
    expect "it tells the progress up to 100%" grep -qx '  100%' "$results/$name.err" || return 1
    [ "$2" = paced ] || expect "the N-Plank restarted into its bootloader" grep -qx 'restarting into its bootloader' "$log" || return 1
    expect "its bootloader took the firmware, the file to the byte" \
        grep -qx "firmware of $(stat -c %s "$firmware") bytes complete, the file to the byte" "$log" || return 1
    expect "it restarted $restarts times" [ "$(count '^restarting' "$log")" -eq $restarts ] || return 1
    expect "it answered from firmware 1.0.0 at the end" \
        [ "$(grep '^identity request' "$log" | tail -n 1 | cut -d: -f2)" = " application 1.0.0" ] || return 1
    # $sent unquoted: one file or two
    expect "the N-Plank got what was sent, every byte in order" \
        [ "$(without_identity_requests "$results/$name.bin")" = "$(cat $sent | as_hex)" ]
}

update_64k_rawmidi() {
    update_firmware "$data/firmware-64k" rawmidi
}

update_256k_rawmidi() {
    update_firmware "$data/firmware-256k" rawmidi
}

update_64k_paced() {
    update_firmware "$data/firmware-64k" paced
}

update_256k_paced() {
    update_firmware "$data/firmware-256k" paced
}

two_controllers() {
    expect "the first controller starts" start_controller first nplank || return 1
    expect "the second controller starts" start_controller second nplank-second || return 1
    plug_in nplank dummy_udc.0
    plug_in nplank-second dummy_udc.1
    expect "the kernel lists two N-Plank clients" await_clients 2 || return 1
    expect "each has its port \"N-Plank MIDI 1\"" \
        [ "$(grep -A1 -E '^Client +[0-9]+ : "N-Plank"' /proc/asound/seq/clients | grep -c 'Port   0 : "N-Plank MIDI 1"')" -eq 2 ] || return 1
    "$syx" ports > "$results/two-ports.out" 2> "$results/two-ports.err"
    expect "nplank-syx ports ends with 0" [ $? -eq 0 ] || return 1
    expect "nplank-syx ports lists both N-Planks' inputs" [ "$(count '^\* in   N-Plank$' "$results/two-ports.out")" -eq 2 ] || return 1
    expect "nplank-syx ports lists both N-Planks' outputs" [ "$(count '^\* out  N-Plank$' "$results/two-ports.out")" -eq 2 ]
}

no_overrun() {
    expect "the kernel log has no \"$overrun\"" [ "$(overruns)" -eq 0 ]
}

run_case "the kernel's sound and USB gadget modules load" set_up || exit
{ uname -r; cat /proc/asound/version; } > "$results/kernel-version.txt"
run_case "the kernel names the N-Plank's port, and nplank-syx ports marks it" port_names
run_case "nplank-syx identify reads firmware 1.0.0 in application mode" identify_application
run_case "nplank-syx identify reads the bootloader and ends with 5" identify_bootloader
run_case "nplank-syx send delivers a preset to the byte" send_preset
run_case "the editor sends a pending preset to the byte once connected" editor_sends_pending_preset
run_case "the editor asks again after an unplug and replug, and sends the pending preset once" editor_follows_replug
run_case "nplank-syx update installs 64 KB of firmware through the rawmidi device" update_64k_rawmidi
run_case "nplank-syx update installs 256 KB of firmware through the rawmidi device" update_256k_rawmidi
run_case "nplank-syx update installs 64 KB of firmware paced, the rawmidi device held by another client" update_64k_paced
run_case "nplank-syx update installs 256 KB of firmware paced, the rawmidi device held by another client" update_256k_paced
run_case "two N-Planks are listed apart" two_controllers
run_case "no MIDI output buffer overrun in the kernel log" no_overrun
