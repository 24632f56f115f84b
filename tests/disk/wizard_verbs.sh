#!/usr/bin/env bash
# Checks the verbs of the system information check, run under Wine: sysinfo
# on the demo machine and on a fixture without WMI answers, and wmi against
# Wine's own WMI.
set -u
CLI="$1"
source "$(dirname "$0")/../support/cli_checks.sh"
DEMO=$(winepath -w "$ROOT/assets/demo" 2>/dev/null)
has() { grep -q -- "$1" "$WORK/out" || fail "$2: no line matching '$1' in: $(cat "$WORK/out")"; }

run sysinfo "$DEMO\\VevoreSim.machine"
[ "$rc" = 0 ] || fail "sysinfo demo rc=$rc $(cat "$WORK/err")"
has "^record=sysinfo	system=Microsoft Windows 10 专业版 10.0.19045 [36][24]位	drive=C: (Harddisk0\\\\Partition2)	style=传统 BIOS + MBR	board=B460M-PRO (MS-7C83)	cpu=Intel(R) Core(TM) i5-10400 CPU @ 2.90GHz	memory=8.0 GB	graphics=NVIDIA GeForce GTX 1650	disk=Samsung SSD 860 EVO 500GB	folder=D:\\\\VevoreImages	network=[^	]*	systemPartitionIndex=1	imageFolder=D:\\\\VevoreImages	imageFolderStage=1	gpt=0	memoryBytes=8589934592	catalogLoaded=[01]	preBootChoice=2$" "sysinfo demo"

# No [machine] facts: 8 GiB, legacy BIOS; no [wmi]: those facts stay empty.
run sysinfo "$MACHINES\\mbr-basic.machine"
[ "$rc" = 0 ] || fail "sysinfo mbr-basic rc=$rc"
has "^record=sysinfo	system=	drive=C: (Harddisk0\\\\Partition1)	style=传统 BIOS + MBR	board=	cpu=	memory=8.0 GB	graphics=	disk=WDC WD5000AAKX-00ERMA0	folder=D:\\\\VevoreImages	.*	preBootChoice=2$" "sysinfo mbr-basic"

run sysinfo "$MACHINES\\no-such.machine"
[ "$rc" = 1 ] || fail "sysinfo of a missing file: rc=$rc"

run wmi Win32_OperatingSystem Caption
[ "$rc" = 0 ] || fail "wmi rc=$rc $(cat "$WORK/err")"
has "^record=wmi	class=Win32_OperatingSystem	property=Caption	value=." wmi
run wmi Win32_OperatingSystem NoSuchProperty
[ "$rc" = 3 ] || fail "wmi without a value: rc=$rc"
run wmi "Win32_OperatingSystem WHERE 1=1" Caption
[ "$rc" = 2 ] || fail "wmi with a query in the class: rc=$rc"

[ "$failures" = 0 ] && echo "wizard verbs: all passed"
exit "$failures"
