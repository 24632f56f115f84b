#!/usr/bin/env bash
# Checks an image of our FAT image builder with host tools (partition table,
# file system check, files and label) and boots it in QEMU: with SeaBIOS,
# syslinux's MBR code loads the active partition's boot sector, which loads
# BOOTMGR (here a stand-in that reports on the serial port); with OVMF the
# firmware starts \EFI\BOOT\BOOTX64.EFI (a stand-in too). The boot manager
# and the UEFI program on a real stick are Windows' own, put there at job time.
# Usage: fat_image_check.sh MAKE_FAT_IMAGE
set -u
MAKE="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
MBR=/usr/lib/syslinux/mbr/mbr.bin
HERE=$(cd "$(dirname "$0")" && pwd)
OVMF=/usr/share/ovmf/OVMF.fd
for tool in sfdisk fsck.fat mdir mtype mlabel nasm x86_64-w64-mingw32-gcc; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool missing (scripts/setup installs fdisk, dosfstools, mtools)"; exit 1; }
done
[ -f "$MBR" ] || { echo "FAIL $MBR missing (scripts/setup installs syslinux-common)"; exit 1; }

mkdir -p "$WORK/in/EFI/Boot" "$WORK/in/boot/中文目录"
head -c 3000000 /dev/urandom >"$WORK/in/boot/pe x64.wim"
x86_64-w64-mingw32-gcc -O2 -ffreestanding -nostdlib -fno-stack-protector -mno-red-zone -Wl,--subsystem,10 \
  -e efi_main -o "$WORK/in/EFI/Boot/bootx64.efi" "$HERE/uefi_standin.c" || { echo "FAIL UEFI stand-in"; exit 1; }
# Enough long names before BOOTMGR that the root folder spans clusters.
for i in $(seq -w 1 40); do echo "$i" >"$WORK/in/A file with a long name $i.txt"; done
cp -r "$WORK/in" "$WORK/without"
nasm -f bin -o "$WORK/in/BOOTMGR" "$HERE/bootmgr_standin.asm" || { echo "FAIL BOOTMGR stand-in"; exit 1; }
printf 'stamp 2026-12-16\n' >"$WORK/in/boot/中文目录/说明.txt"
: >"$WORK/in/EMPTY.TXT"
"$MAKE" "$WORK/stick.img" "$WORK/in" VEVORE "$MBR" || { echo "FAIL image builder exit $?"; exit 1; }
"$MAKE" "$WORK/without.img" "$WORK/without" VEVORE "$MBR" || { echo "FAIL image builder exit $?"; exit 1; }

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
mtype -i "$IMG" "::/BOOTMGR" | cmp -s - "$WORK/in/BOOTMGR" || fail "BOOTMGR differs"
mdir -i "$IMG" ::/ | grep -q 'EMPTY    TXT' || fail "empty file"

# Boots IMAGE in QEMU (bounded) until the serial port shows TEXT.
# Usage: boots IMAGE TEXT [firmware options...]; VERBOSE=1 prints each log.
boots() {
  local image="$1" text="$2" serial="$WORK/serial.$RANDOM"
  shift 2
  timeout 90 qemu-system-x86_64 -machine accel=tcg -m 256 -display none -no-reboot -nodefaults "$@" \
    -drive file="$image",format=raw,if=ide -serial file:"$serial" >/dev/null 2>&1 &
  local qemu=$! found=1
  for _ in $(seq 1 170); do
    grep -q "$text" "$serial" 2>/dev/null && { found=0; break; }
    kill -0 "$qemu" 2>/dev/null || break
    sleep 0.5
  done
  grep -q "$text" "$serial" 2>/dev/null && found=0
  kill "$qemu" 2>/dev/null; wait "$qemu" 2>/dev/null
  if [ "${VERBOSE:-}" = 1 ]; then echo "serial($text): $(tr -d '\r' <"$serial" | tr '\n' '/')"; fi
  [ "$found" = 0 ] || echo "serial: $(tr -d '\r' <"$serial" 2>/dev/null | tail -c 400)"
  return "$found"
}

if command -v qemu-system-x86_64 >/dev/null; then
  # BIOS: MBR code, our boot sector, the whole BOOTMGR with the boot sector and drive kept.
  boots "$WORK/stick.img" 'BOOT SECTOR AND DRIVE KEPT' || fail "QEMU/SeaBIOS: BOOTMGR was not started as expected"
  grep -q 'FILE LOADED' "$WORK"/serial.* || fail "QEMU/SeaBIOS: BOOTMGR was not loaded whole"
  # Control: without the file the boot sector says so after searching the whole root folder.
  boots "$WORK/without.img" 'BOOTMGR missing' || fail "QEMU/SeaBIOS: no message for a missing BOOTMGR"
  if [ -f "$OVMF" ]; then
    boots "$WORK/stick.img" 'VEVORE UEFI PAYLOAD' -bios "$OVMF" || fail "QEMU/OVMF: the firmware did not start the UEFI program"
  else
    echo "SKIP UEFI boot: $OVMF is missing (scripts/setup installs ovmf)"
  fi
else
  echo "SKIP QEMU boot: qemu-system-x86 is not installed (scripts/setup installs it)"
fi

[ "$failures" = 0 ] && echo "fat image: all checks passed"
exit "$failures"
