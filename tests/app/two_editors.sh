#!/bin/sh
# two_editors.sh PROGRAM
# One editor per preset file, as the musician meets it: a second start of PROGRAM on the same
# preset file ends at once, and the first logs that it came to the front. The first is then
# killed, leaving its lock and socket behind: a third start holds the file, and a fourth is handed
# to it. Each runs from a copy in a scratch application folder, with a scratch home and runtime
# folder. Gives up on any step after 20 seconds.
set -u
program=$1
work=$(mktemp -d)
pids=""
trap 'kill $pids 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/app/bin" "$work/app/Resources/presets" "$work/run"
chmod 700 "$work/run"
cp "$program" "$work/app/bin/"
editor="$work/app/bin/$(basename "$program")"

# Run in the background, the editor takes the place of the shell that starts it: its id is $!.
start() {
    exec env HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
        QT_LOGGING_RULES="nplank.claim.info=true" "$editor" >"$work/$1.log" 2>&1
}

# Until the log holds the line, or the time is up.
logged() {
    for _ in $(seq 200); do
        grep -qF "$2" "$work/$1.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "--- $1 never logged: $2"; cat "$work/$1.log"
    return 1
}

# A later start ends by itself, having handed over, and opens nothing.
handsOver() {
    start "$1" &
    later=$!
    pids="$pids $later"
    for _ in $(seq 200); do
        if ! kill -0 "$later" 2>/dev/null; then
            wait "$later"
            status=$?
            [ "$status" -eq 0 ] && return 0
            echo "--- $1 ended with $status"; cat "$work/$1.log"
            return 1
        fi
        sleep 0.1
    done
    echo "--- $1 is still running"; cat "$work/$1.log"
    return 1
}

start first & first=$!
pids="$pids $first"
logged first "listens for later starts" || exit 1
handsOver second || exit 1
logged first "this editor comes to the front" || exit 1
kill -0 "$first" || { echo "--- the first editor ended"; cat "$work/first.log"; exit 1; }

kill -9 "$first"
wait "$first" 2>/dev/null
ls "$work"/run/nplank-editor-*.lock >/dev/null || { echo "--- the killed editor left no lock"; exit 1; }
start third & third=$!
pids="$pids $third"
logged third "listens for later starts" || exit 1
handsOver fourth || exit 1
logged third "this editor comes to the front" || exit 1
exit 0
