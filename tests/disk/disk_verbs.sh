#!/usr/bin/env bash
# Checks the disk verbs of vevore-cli on fixture machines, run under Wine.
set -u
CLI="$1"
source "$(dirname "$0")/../support/cli_checks.sh"

count() { grep -c "^record=$1	" "$WORK/out"; }
has() { grep -q -- "$1" "$WORK/out" || fail "$2: no line matching '$1'"; }

run disks "$MACHINES\\gpt-uefi.machine"
[ "$rc" = 0 ] || fail "disks rc=$rc $(cat "$WORK/err")"
[ "$(count disk_info)" = 1 ] || fail "disks: disk_info lines"
[ "$(count driver_letter_info)" = 1 ] || fail "disks: letter lines"
[ "$(count partition_info)" = 4 ] || fail "disks: partition_info lines"
[ "$(count total_partition_info)" = 4 ] || fail "disks: summary lines"
has "^record=disk_info	diskNumber=0	devicePath=\\\\\\\\?\\\\scsi#disk&ven_nvme.*	model=NVMeSamsung SSD 970 EVO Plus 500GB	busType=17	removable=0	partitionStyleText=GPT	sizeBytes=500105249280$" disks
has "partitionNumber=1	partitionKey=Harddisk0\\\\Partition1	startingOffset=1048576	typeName=EFI System	idText={0B3D5F71-93A5-4C7E-8D21-6E4F8A0B2C13}	typePrefixFlag=0	attributesText=0x8000000000000000	nameText=EFI system partition	letter=<无>	mountedLetter=<无>	fileSystem=<无>	label=<无>	installedSystem=<无>	freeMiB=0.000	sizeMiB=100.000$" disks

run usb-disks "$MACHINES\\usb.machine"
[ "$rc" = 0 ] || fail "usb-disks rc=$rc"
[ "$(count usb_disk_info)" = 3 ] || fail "usb-disks: disk lines"
[ "$(count usb_driver_letter_info)" = 4 ] || fail "usb-disks: letter lines"
has "diskNumber=2	.*	model=SanDisk Cruzer Blade    	busType=7	removable=1	reserved=	sizeBytes=16006394880	size=17 GB$" usb-disks

run image-folder "$MACHINES\\two-disks.machine" C: 8192
[ "$rc" = 0 ] || fail "image-folder rc=$rc"
has "^record=image_folder	folder=D:\\\\VevoreImages	stage=1	systemPartitionIndex=0$" image-folder
run image-folder "$MACHINES\\two-disks.machine" C: 25000 Images
has "^record=image_folder	folder=E:\\\\Images	stage=2	systemPartitionIndex=0$" image-folder-2

run image-folder "$MACHINES\\two-disks.machine" C: lots
[ "$rc" = 2 ] || fail "image-folder with a bad size: rc=$rc"
run disks "$MACHINES\\no-such.machine"
[ "$rc" = 1 ] || fail "disks of a missing file: rc=$rc"
grep -q "cannot open" "$WORK/err" || fail "disks of a missing file: $(cat "$WORK/err")"

[ "$failures" = 0 ] && echo "disk verbs: all checks passed"
exit "$failures"
