#!/usr/bin/env bash
# Checks boot-plan and ini-decipher of vevore-cli on fixture machines, run
# under Wine.
set -u
CLI="$1"
source "$(dirname "$0")/../support/cli_checks.sh"
has() { grep -q -- "$1" "$WORK/out" || fail "$2: no line matching '$1'"; }
count() { grep -c -- "$1" "$WORK/out"; }
E='{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41}'
O='{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a42}'

# GPT: the EFI system partition gets a temporary letter and the GPT store.
run boot-plan "$MACHINES\\gpt-uefi.machine" 'C:\VevoreImages\PE\vpe.wim'
[ "$rc" = 0 ] || fail "boot-plan gpt rc=$rc $(cat "$WORK/err")"
has '^firmware UEFI' gpt
has '^boot partition [D-Y]: GPT [D-Y]:\\EFI\\Microsoft\\Boot\\BCD$' gpt
[ "$(count '^boot partition')" = 1 ] || fail "gpt: one boot partition"
has "^run /store \"[D-Y]:\\\\EFI\\\\Microsoft\\\\Boot\\\\BCD\" /set $E device ramdisk=\\[C:\\]\\\\VevoreImages\\\\PE\\\\vpe.wim,$O$" gpt
has "^run .* /set $O ramdisksdipath \\\\VevoreImages\\\\PE\\\\boot.sdi$" gpt
has 'winload.efi$' gpt
# The gate note follows the entry-creation command.
grep -A1 -- "/create $E" "$WORK/out" | tail -1 | grep -q '^(entry created' || fail "gpt: gate after creation"
has '^armed 1$' gpt

# MBR: the active C: with the BIOS store.
run boot-plan "$MACHINES\\mbr-basic.machine" 'D:\PE\vpe.wim'
[ "$rc" = 0 ] || fail "boot-plan mbr rc=$rc $(cat "$WORK/err")"
has '^firmware BIOS' mbr
has '^boot partition C: MBR C:\\Boot\\BCD$' mbr
has "^run /store \"C:\\\\Boot\\\\BCD\" /set $E osdevice ramdisk=\\[D:\\]\\\\PE\\\\vpe.wim,$O$" mbr
has 'winload.exe$' mbr
has '^armed 1$' mbr

# UEFI on an MBR disk (the description says so): the 0xEF partition takes
# the entry in the GPT store; under a BIOS nothing is bootable.
run boot-plan "$MACHINES\\uefi-mbr.machine" 'C:\VevoreImages\PE\vpe.wim'
[ "$rc" = 0 ] || fail "boot-plan uefi-mbr rc=$rc $(cat "$WORK/err")"
has '^firmware UEFI' uefi-mbr
has '^boot partition [D-Y]: GPT [D-Y]:\\EFI\\Microsoft\\Boot\\BCD$' uefi-mbr
has 'winload.efi$' uefi-mbr
has '^armed 1$' uefi-mbr
run boot-plan "$MACHINES\\uefi-mbr.machine" 'C:\VevoreImages\PE\vpe.wim' bios
has '^firmware BIOS' "uefi-mbr bios"
[ "$(count '^boot partition')" = 0 ] || fail "uefi-mbr bios: no boot partition"
has '^armed 0$' "uefi-mbr bios"

# ini-decipher: a file written with the program's cipher reads back plain.
run encrypt 'task key' 'Win10 专业版.iso'
hex=$(cat "$WORK/out")
printf '[VevoreInstall]\r\nInstall=%s\r\nImageFile=%s\r\nOdd=plain\r\n' \
  "$(run encrypt 'task key' 1; cat "$WORK/out")" "$hex" > "$WORK/task.ini"
run ini-decipher "$(winepath -w "$WORK/task.ini" 2>/dev/null)" 'task key'
[ "$rc" = 0 ] || fail "ini-decipher rc=$rc $(cat "$WORK/err")"
[ "$(cat "$WORK/out")" = "$(printf '[VevoreInstall]\nInstall=1\nImageFile=Win10 专业版.iso\nOdd=(not enciphered with this key) plain')" ] \
  || fail "ini-decipher output: $(cat "$WORK/out")"

run boot-plan "$MACHINES\\gpt-uefi.machine" 'C:\x.wim' firmware
[ "$rc" = 2 ] || fail "boot-plan: a bad firmware word is refused (rc=$rc)"

if [ "$failures" -gt 0 ]; then
  echo "--- last output"; cat "$WORK/out"; cat "$WORK/err"
  exit 1
fi
echo "boot verbs: all checks passed"
