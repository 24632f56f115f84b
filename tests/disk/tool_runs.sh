#!/usr/bin/env bash
# Runs the simulated builds of our disk tools under Wine on a copy of the USB
# fixture machine and checks what each did to the description, its exit
# code and the tool log. Usage: tool_runs.sh TOOLS-SIM-FOLDER
set -u
TOOLS="$1"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
RUN="${VEVORE_WINE_RUN:-$ROOT/scripts/wine-run}"
mkdir -p "$ROOT/build"
# Inside the tree: volume folders move to the drive letters by renaming,
# which needs the same file system as the Wine prefix.
WORK=$(mktemp -d "$ROOT/build/tool-runs.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
wpath() { local p="Z:$1"; echo "${p//\//\\}"; }  # the Wine path of a host path
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

cp "$ROOT/tests/fixtures/machines/usb.machine" "$WORK/m.machine"
export VEVORE_SIM_MACHINE=$(wpath "$WORK/m.machine")
export VEVORE_TOOL_LOG=$(wpath "$WORK/tools.log")

# tool ARGS...: runs it; exit code in $rc, output in $WORK/out
tool() {
    local name="$1"; shift
    "$RUN" "$TOOLS/$name.exe" "$@" >"$WORK/out" 2>&1
    rc=$?
}
expect() { [ "$rc" = "$1" ] || fail "$2: exit $rc, expected $1: $(tr -d '\r' <"$WORK/out")"; }
# The [disk] section numbered 2 (the stick) and what follows it up to the next disk.
stick() { awk '/^\[disk\]/{d=1; on=0; next} d && /^number = /{on=($3 == "2"); d=0} on' "$WORK/m.machine"; }
has() { stick | grep -q -- "$1" || fail "$2: no '$1' in the stick's description"; }
hasnt() { stick | grep -q -- "$1" && fail "$2: '$1' still in the stick's description"; }

# Refusals: the SATA system disk, a disk that is not there, bad arguments.
tool vpart 1 /del /all /y;               expect 3 "system disk"
tool vpart 9 /del /all /y;               expect 2 "no disk 8"
tool vpart 3 /del /all;                  expect 1 "missing /y"
tool vboot /device=0 /partitions /activate /quiet; expect 3 "boot record on the system disk"
has "letter = E:" "nothing changed by refusals"

# A volume in use stops the deletion.
sed -i '0,/letter = E:/s//letter = E:\nfail = lock/' "$WORK/m.machine"
tool vpart 3 /del /all /y;               expect 4 "volume in use"
sed -i '/^fail = lock$/d' "$WORK/m.machine"

# A scripted exit code: the run changes nothing.
printf 'vpart\t5\n' >"$WORK/tool-exits.txt"
tool vpart 3 /del /all /y;               expect 5 "scripted"
has "letter = E:" "scripted run"
[ -s "$WORK/tool-exits.txt" ] && fail "scripted code not used up"

# The two-partition procedure's first steps.
tool vpart 3 /del /all /y;               expect 0 "delete all"
hasnt "letter = E:" "delete all"
tool vpart 3 /cre /pri /sz:300 /for /q /v:EFI /END /y; expect 0 "EFI at the end"
has "fs = FAT32" "EFI formatted"
has "label = EFI" "EFI labelled"
has "length = 314572800" "EFI size"
tool vpart 3 /cre /pri /sz:64 /typ:0xDA /END /y; expect 0 "area before the EFI partition"
has "type = 0xDA" "area partition"
tool vpart 3 /cre /pri /sz:max /for /fs:NTFS /q /v:VEVORE /y; expect 0 "data over the rest"
has "fs = NTFS" "data formatted"
has "offset = 1048576" "data from the first MiB"
tool vtable /disk=2 /swap=1,2;           expect 0 "swap"
tool vboot /device=2 /partitions /activate /partition=1 /quiet; expect 0 "activate"
[ "$(stick | grep -c '^boot = 1')" = 1 ] || fail "exactly one active entry"
head -c 440 /dev/urandom >"$WORK/mbr.bin"
tool vboot /device=2 /mbr /install "/code=$(wpath "$WORK/mbr.bin")" /keep_dpt /quiet; expect 0 "boot code"
has "bootcode = $(md5sum <"$WORK/mbr.bin" | cut -c1-32)" "boot code marked"
head -c 100 /dev/zero >"$WORK/short.bin"
tool vboot /device=2 /mbr /install "/code=$(wpath "$WORK/short.bin")" /keep_dpt /quiet; expect 1 "short boot code"

# The hidden area: format, write two files (read back by digest), measure.
tool varea /disk=2 /prepare;             expect 0 "prepare"
tool varea /disk=2 /measure;             expect 0 "measure before format"
[ -s "$WORK/out" ] && fail "measure before format printed $(cat "$WORK/out")"
tool varea /disk=2 /write x;             expect 5 "write before format"
tool varea /disk=2 /format /unit=8 /size=60; expect 0 "format area"
has "unit = 8" "area recorded"
has "size = 62914560" "area size"
head -c 3000000 /dev/urandom >"$WORK/pe.wim"
head -c 5000 /dev/urandom >"$WORK/small file.bin"
tool varea /disk=2 /write "$(wpath "$WORK/pe.wim")"; expect 0 "write pe.wim"
[ "$(head -n1 "$WORK/out" | tr -cd . | wc -c)" = 20 ] || fail "write: twenty dots of progress"
tool varea /disk=2 /write /opt=ram "/name=工具.bin" "$(wpath "$WORK/small file.bin")"; expect 0 "write named"
has "md5 = $(md5sum <"$WORK/pe.wim" | cut -c1-32)" "pe.wim digest recorded"
has 'name = 工具.bin' "named file recorded"
has "count = 5860" "pe.wim sectors"
tool varea /disk=2 /measure;             expect 0 "measure"
tr -d '\r' <"$WORK/out" | grep -qx '5860 sectors: pe.wim' || fail "measure report: $(cat "$WORK/out")"
tr -d '\r' <"$WORK/out" | grep -qx '10 sectors: 工具.bin' || fail "measure report names"
# The pre-boot image placed on the data volume and checked by digest.
tool varea /apply "$(wpath "$WORK/pe.wim")" E:; expect 0 "apply"
tool varea /check "$(wpath "$WORK/pe.wim")" E:; expect 0 "check"
head -c 10 /dev/zero >>"$WORK/pe.wim"
tool varea /check "$(wpath "$WORK/pe.wim")" E:; expect 7 "check of another file"
tool varea /apply "$(wpath "$WORK/pe.wim")" C:; expect 3 "apply onto the system disk"
tool varea /refresh;                     expect 0 "refresh"

# The restore tool: one FAT32 partition over the whole 16 GB stick.
tool vrestore /disk=2 /label=STICK;      expect 0 "restore"
[ "$(stick | grep -c '^fs = ')" = 1 ] || fail "restore: one volume"
has "fs = FAT32" "restore file system"
has "label = STICK" "restore label"

# Every run is in the log, with its command line and exit code.
tr -d '\r' <"$WORK/tools.log" >"$WORK/log"
[ "$(wc -l <"$WORK/log")" = 27 ] || fail "log lines: $(wc -l <"$WORK/log")"
grep -qxP 'vpart\t1 /del /all /y\t3' "$WORK/log" || fail "log: refusal line"
grep -qxP 'vpart\t3 /del /all /y\t5' "$WORK/log" || fail "log: scripted line"
grep -qxP 'vpart\t3 /cre /pri /sz:300 /for /q /v:EFI /END /y\t0' "$WORK/log" || fail "log: EFI line"

[ "$failures" = 0 ] && echo "tool runs: all passed"
exit "$failures"
