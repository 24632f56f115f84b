#!/usr/bin/env bash
# Checks an image of our FAT image builder with host tools (partition table,
# file system check, files and label) and boots it in QEMU with SeaBIOS:
# syslinux's MBR code loads the active partition's boot sector, whose code
# writes "VEVORE BOOT" to the serial port. Usage: fat_image_check.sh MAKE_FAT_IMAGE
set -u
MAKE="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
MBR=/usr/lib/syslinux/mbr/mbr.bin
for tool in sfdisk fsck.fat mdir mtype mlabel; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool missing (scripts/setup installs fdisk, dosfstools, mtools)"; exit 1; }
done
[ -f "$MBR" ] || { echo "FAIL $MBR missing (scripts/setup installs syslinux-common)"; exit 1; }

mkdir -p "$WORK/in/EFI/Boot" "$WORK/in/boot/中文目录"
head -c 3000000 /dev/urandom >"$WORK/in/boot/pe x64.wim"
echo "menu" >"$WORK/in/EFI/Boot/bootx64.efi"
printf 'stamp 2026-12-16\n' >"$WORK/in/boot/中文目录/说明.txt"
: >"$WORK/in/EMPTY.TXT"
"$MAKE" "$WORK/stick.img" "$WORK/in" VEVORE "$MBR" || { echo "FAIL image builder exit $?"; exit 1; }

# Partition table: one active FAT32 (LBA) partition from sector 2048.
sfdisk -d "$WORK/stick.img" >"$WORK/table" 2>/dev/null
grep -q 'start=        2048, size=.*type=c, bootable' "$WORK/table" || fail "partition table: $(cat "$WORK/table")"
cmp -s -n 440 "$MBR" "$WORK/stick.img" || fail "MBR code is not syslinux's"

export MTOOLS_SKIP_CHECK=1
IMG="$WORK/stick.img@@1048576"
dd if="$WORK/stick.img" of="$WORK/part.img" bs=1M skip=1 status=none
fsck.fat -n -v "$WORK/part.img" >"$WORK/fsck" 2>&1 || fail "fsck.fat: $(tail -5 "$WORK/fsck")"
grep -q '32 bit entries' "$WORK/fsck" || fail "fsck.fat does not see FAT32"
mlabel -s -i "$IMG" :: | grep -q 'VEVORE' || fail "label: $(mlabel -s -i "$IMG" ::)"
mtype -i "$IMG" "::/boot/pe x64.wim" | cmp -s - "$WORK/in/boot/pe x64.wim" || fail "pe x64.wim differs"
mtype -i "$IMG" "::/boot/中文目录/说明.txt" | cmp -s - "$WORK/in/boot/中文目录/说明.txt" || fail "Chinese names"
mtype -i "$IMG" "::/EFI/Boot/bootx64.efi" | grep -qx menu || fail "bootx64.efi"
mdir -i "$IMG" ::/ | grep -q 'EMPTY    TXT' || fail "empty file"

# Boot it (bounded): SeaBIOS, the MBR, the partition's boot sector.
if command -v qemu-system-x86_64 >/dev/null; then
  timeout 30 qemu-system-x86_64 -machine accel=tcg -m 64 -display none -no-reboot -nodefaults \
    -drive file="$WORK/stick.img",format=raw,if=ide -serial file:"$WORK/serial" >/dev/null 2>&1 &
  qemu=$!
  for _ in $(seq 1 50); do
    grep -q 'VEVORE BOOT' "$WORK/serial" 2>/dev/null && break
    sleep 0.5
  done
  kill "$qemu" 2>/dev/null; wait "$qemu" 2>/dev/null
  grep -q 'VEVORE BOOT' "$WORK/serial" 2>/dev/null || fail "QEMU: the chain did not reach the boot sector: $(cat "$WORK/serial" 2>/dev/null)"
else
  echo "SKIP QEMU boot: qemu-system-x86 is not installed (scripts/setup installs it)"
fi

[ "$failures" = 0 ] && echo "fat image: all checks passed"
exit "$failures"
