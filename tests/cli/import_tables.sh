#!/usr/bin/env bash
# Every program and library we ship imports at start only libraries that
# Windows protects (known DLLs on Windows 7 to 11, where a copy beside the
# program is never taken instead), plus the common controls, which the
# program's manifest binds to the system's side-by-side copy and our tools
# load from the work folder that only administrators may write. Everything
# else is delay-loaded after the search was limited to System32.
# Usage: import_tables.sh OBJDUMP FILE...
set -euo pipefail
objdump="$1"; shift
allowed=" advapi32.dll comdlg32.dll gdi32.dll imagehlp.dll imm32.dll kernel32.dll msvcrt.dll normaliz.dll
  nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shell32.dll shlwapi.dll user32.dll
  wldap32.dll ws2_32.dll comctl32.dll "
allowed=$(tr '\n' ' ' <<<"$allowed")
failed=0 checked=0
for file in "$@"; do
  case "$file" in *.exe|*.dll) ;; *) continue ;; esac
  [ -f "$file" ] || { echo "FAIL: $file was not built"; failed=1; continue; }
  names=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  [ -n "$names" ] || { echo "FAIL: no import table read from $file"; failed=1; continue; }
  for name in $names; do
    case "$allowed" in *" $name "*) ;; *) echo "FAIL: $(basename "$file") imports $name at start"; failed=1 ;; esac
  done
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || { echo "FAIL: no program checked"; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "import_tables: $checked files, only protected libraries at start"
