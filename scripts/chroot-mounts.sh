# SPDX-License-Identifier: MIT
# What the proofs on clean systems (try-package.sh, try-anywhere.sh) share,
# sourced by them: the mounts a run makes in a chroot, unmounted in reverse
# order however the run ends (the sourcing script sets trap unmount_all EXIT).

mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" || umount -l "${mounted[i]}" || true
    done
    mounted=()
}
# The mount points at or below a folder.
mounts_below() { awk -v r="$1" '$2 == r || index($2, r "/") == 1' /proc/mounts; }
