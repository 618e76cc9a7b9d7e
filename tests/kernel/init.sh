#!/bin/busybox sh
# The virtual machine's first process, inside its initramfs: mounts the machine's own root
# read-only over 9p as the guest's root, gives it writable temporary folders, mounts the
# project's source and build folders (read-only) and the results folder (writable), and hands
# over to the cases. tools/test-kernel-midi.sh names the shares.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
modules=/lib/modules/$(uname -r)/kernel
for module in $(cat /modules); do
    insmod "$modules/$module.ko" || echo "init: cannot load $module"
done

options=trans=virtio,version=9p2000.L,msize=262144
root=/newroot
mount -t 9p -o "$options,cache=loose,ro" hostroot $root || exec sh
for folder in tmp run root var/tmp; do
    mount -t tmpfs -o mode=1777 tmpfs "$root/$folder"
done
# The cases find the project here, wherever it lies on the machine.
shares=$root/run/kernel-midi
mkdir -p "$shares/source" "$shares/build" "$shares/results"
mount -t 9p -o "$options,cache=loose,ro" source "$shares/source" || exec sh
mount -t 9p -o "$options,cache=loose,ro" build "$shares/build" || exec sh
mount -t 9p -o "$options,cache=none" results "$shares/results" || exec sh
for folder in dev proc sys; do
    mount --move "/$folder" "$root/$folder"
done
exec switch_root $root /bin/bash /run/kernel-midi/source/tests/kernel/cases.sh
