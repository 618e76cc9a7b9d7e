#!/usr/bin/env bash
# Runs the MIDI cases on the real Linux MIDI stack. Boots Debian's own kernel under QEMU (no KVM
# needed) with this machine's root, read-only, as the guest's, and the project's source and build
# folders beside it. In the guest a USB MIDI gadget named "N-Plank" on dummy_hcd is taken by
# snd-usb-audio for a real controller; nplank-gadget-controller plays the controller on the
# gadget's side, and nplank-syx and the editor (offscreen) talk to it (tests/kernel/cases.sh).
# Closes on "N passed, N failed" and exits non-zero on any failure. Without QEMU's packages it
# says so and exits 0, or 1 under CI=true.
#
# Works in build/kernel-midi/ (or $BUILD_DIR/kernel-midi/): the unpacked kernel, kept for the
# next run, the initramfs, the test files, and results/ with each case's logs, the console and
# the kernel's log.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

build=$(realpath -m "${BUILD_DIR:-build}")
work=$build/kernel-midi
results=$work/results
# Generous: the guest's cases wait on events with limits of their own.
vm_limit_s=${NPLANK_VM_LIMIT_S:-1200}

skip() {
    echo "test-kernel-midi: $1: the kernel MIDI cases are not run" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 0
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

[ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] || skip "they need Debian on amd64"
tools/setup.sh qemu-system-x86 busybox-static alsa-utils kmod >&2 || skip "QEMU's packages cannot be installed"
tools/build.sh

# Debian's current kernel, unpacked, never installed.
kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
package=$(kernel_package)
if [ -z "$package" ]; then
    $sudo apt-get update -q >&2 || true
    package=$(kernel_package)
fi
[ -n "$package" ] || skip "Debian's kernel package cannot be found"
version=${package#linux-image-}
kernel=$work/kernel
if [ ! -f "$kernel/boot/vmlinuz-$version" ]; then
    echo "Fetching $package"
    rm -rf "$kernel" "$work/package"
    mkdir -p "$work/package"
    # As root, apt's download user cannot write into the folder: it runs as root.
    as_root=()
    [ "$(id -u)" -eq 0 ] && as_root=(-o APT::Sandbox::User=root)
    (cd "$work/package" && apt-get "${as_root[@]}" download "$package" >/dev/null) || skip "$package cannot be fetched"
    dpkg-deb -x "$work"/package/*.deb "$kernel"
    rm -rf "$work/package"
    /sbin/depmod -b "$kernel" "$version"
fi

# The initramfs: static busybox, the modules that reach the 9p shares, and the first process.
initramfs_modules="drivers/virtio/virtio_ring drivers/virtio/virtio drivers/virtio/virtio_pci_modern_dev
    drivers/virtio/virtio_pci_legacy_dev drivers/virtio/virtio_pci fs/netfs/netfs fs/fscache/fscache
    net/9p/9pnet net/9p/9pnet_virtio fs/9p/9p"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{bin,dev,proc,sys,newroot}
cp /bin/busybox "$tree/bin/"
install -m 755 tests/kernel/init.sh "$tree/init"
for module in $initramfs_modules; do
    install -D -m 644 "$kernel/lib/modules/$version/kernel/$module.ko" "$tree/lib/modules/$version/kernel/$module.ko"
    echo "$module" >> "$tree/modules"
done
(cd "$tree" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) > "$work/initramfs.cpio.gz"

# The files the cases send, made here, where programs start fast.
data=$work/data
rm -rf "$data" "$results"
mkdir -p "$data/firmware-64k" "$data/firmware-256k" "$results"
syx=$build/tools/nplank-syx/nplank-syx
"$syx" defaults -o "$data/preset.json"
"$syx" encode "$data/preset.json" -o "$data/preset.syx"
# What the editor sends: its shipped preset, which it copies for a user who cannot write there.
"$syx" encode "$build/NPlankEditor/Resources/presets/nplank.json" -o "$data/editor-preset.syx"
"$build/testsupport/nplank-test-firmware" "$data/firmware-64k" $((64 * 1024))
"$build/testsupport/nplank-test-firmware" "$data/firmware-256k" $((256 * 1024))

shares=()
share() { # share TAG FOLDER [readonly]
    shares+=(-virtfs "local,path=$2,mount_tag=$1,security_model=none,multidevs=remap${3:+,readonly=on}")
}
share hostroot / readonly
share source "$PWD" readonly
share build "$build" readonly
share results "$results"
echo "Booting Linux $version under QEMU (TCG); each case's logs go to $results"
vm_started=$(date +%s)
# One processor, which is also the faster: with two, a busy host may run the one that sends while
# the one that drains the USB MIDI buffer waits, and the kernel drops what overflows (seen once in
# three runs); real hardware drains on its own.
timeout "$vm_limit_s" qemu-system-x86_64 -accel tcg -smp 1 -m 2048 -cpu max \
    -nographic -no-reboot -monitor none -serial stdio -net none \
    -kernel "$kernel/boot/vmlinuz-$version" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 panic=-1 loglevel=4" "${shares[@]}" \
    < /dev/null 2>&1 | tr -d '\r' | tee "$results/console.log" | grep --line-buffered -oE '(PASS|FAIL) .*' || true
vm_ended=$(date +%s)

passed=$(grep -c '^PASS ' "$results/cases.txt" 2>/dev/null || true)
failed=$(grep -c '^FAIL ' "$results/cases.txt" 2>/dev/null || true)
passed=${passed:-0} failed=${failed:-0}
if [ ! -f "$results/finished" ]; then
    tail -n 20 "$results/console.log"
    echo "FAIL the virtual machine ran its cases to the end (see $results/console.log)"
    failed=$((failed + 1))
fi
echo "virtual machine: $((vm_ended - vm_started)) s, its cases $(cat "$results/finished" 2>/dev/null || echo '?') s;" \
     "whole run: $(($(date +%s) - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
