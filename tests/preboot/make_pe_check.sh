#!/usr/bin/env bash
# make-pe on fake stock PE images made here with wimcapture: the result holds
# the runner build for the image's architecture and a winpeshl.ini that starts
# wpeinit, then the runner; the stock image is unchanged; an image we cannot
# use is refused and leaves no output.
set -euo pipefail
MAKE_PE="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A stock PE: System32 with wpeinit.exe and a winpeshl.ini of its own (a
# stock image may carry one; ours replaces it), in the case Windows writes.
mkdir -p stock/Windows/System32 other/Windows/System32
printf 'wpeinit stand-in\r\n' > stock/Windows/System32/wpeinit.exe
printf '[LaunchApp]\r\nAppPath = cmd.exe\r\n' > stock/Windows/System32/winpeshl.ini
printf 'cmd stand-in\r\n' > other/Windows/System32/cmd.exe
printf 'runner build x86\r\n' > vpe-x86.exe
printf 'runner build x64\r\n' > vpe-x64.exe
mkdir -p build/win build/win64
printf 'built runner x86\r\n' > build/win/vpe.exe
printf 'built runner x64\r\n' > build/win64/vpe.exe

# IMAGE ARCH [SOURCE]: a one-image WIM; ARCH is the WINDOWS/ARCH number
# (0 x86, 9 x64, 12 ARM64), "" for none.
stock_image() {
  wimcapture "${3:-stock}" "$1" "Microsoft Windows PE" >/dev/null
  [ -z "$2" ] || wiminfo "$1" 1 --image-property WINDOWS/ARCH="$2" >/dev/null
}
stock_image pe64.wim 9
stock_image pe32.wim 0
stock_image arm.wim 12
stock_image plain.wim ""
stock_image nopeinit.wim 9 other
# Two images, the second marked for booting (as a Setup boot.wim is).
stock_image two.wim 9 other
wimappend stock two.wim "Microsoft Windows Setup" >/dev/null
wiminfo two.wim 2 --image-property WINDOWS/ARCH=9 --boot 2 >/dev/null
cp two.wim two-unmarked.wim
wiminfo two-unmarked.wim --boot 0 >/dev/null 2>&1 || true
stock_sum="$(md5sum < pe64.wim)"

expected_ini="$(printf '[LaunchApps]\r\n%%SYSTEMDRIVE%%\\Windows\\System32\\wpeinit.exe\r\n%%SYSTEMDRIVE%%\\Windows\\System32\\vpe.exe\r\n')"

# OUT INDEX RUNNER-TEXT: the runner and the start file are in image INDEX,
# beside what the stock image had, and INDEX is the boot image.
check_made() {
  local out="$1" index="$2" runner="$3" listing
  listing="$(wimdir "$out" "$index")"
  for path in /Windows/System32/vpe.exe /Windows/System32/winpeshl.ini /Windows/System32/wpeinit.exe; do
    grep -qx "$path" <<<"$listing" || fail "$out image $index lacks $path"
  done
  [ "$(wimextract "$out" "$index" /Windows/System32/vpe.exe --to-stdout)" = "$(printf '%s\r\n' "$runner")" ] ||
    fail "$out: vpe.exe is not '$runner'"
  [ "$(wimextract "$out" "$index" /Windows/System32/winpeshl.ini --to-stdout)" = "$expected_ini" ] ||
    fail "$out: winpeshl.ini differs"
  wiminfo "$out" | grep -q "^Boot Index: *$index$" || fail "$out: image $index is not the boot image"
}

# name | arguments | expected exit | image checked | runner text
while IFS='|' read -r name arguments code index runner; do
  rm -f out.wim
  # shellcheck disable=SC2086
  if "$MAKE_PE" $arguments > "$name.txt" 2>&1; then got=0; else got=$?; fi
  [ "$got" = "$code" ] || { fail "$name: exit $got, expected $code: $(cat "$name.txt")"; continue; }
  if [ "$code" = 0 ]; then
    check_made out.wim "$index" "$runner"
  else
    [ ! -e out.wim ] || fail "$name: a refusal left out.wim"
    grep -q '^make-pe: ' "$name.txt" || fail "$name: no message"
  fi
done <<'CASES'
x64 image gets the x64 runner|--vpe-x86 vpe-x86.exe --vpe-x64 vpe-x64.exe pe64.wim out.wim|0|1|runner build x64
x86 image gets the x86 runner|--vpe-x86 vpe-x86.exe --vpe-x64 vpe-x64.exe pe32.wim out.wim|0|1|runner build x86
runners from a build folder|--build build pe64.wim out.wim|0|1|built runner x64
the boot image of two|--vpe-x64 vpe-x64.exe two.wim out.wim|0|2|runner build x64
an image named of two|--vpe-x64 vpe-x64.exe --index 2 two-unmarked.wim out.wim|0|2|runner build x64
two images and none named|--vpe-x64 vpe-x64.exe two-unmarked.wim out.wim|1||
no such image|--vpe-x64 vpe-x64.exe --index 3 two.wim out.wim|1||
ARM64 has no runner|--vpe-x64 vpe-x64.exe arm.wim out.wim|1||
no architecture named|--vpe-x64 vpe-x64.exe plain.wim out.wim|1||
no runner build for x86|--vpe-x64 vpe-x64.exe --build nowhere pe32.wim out.wim|1||
not a PE|--vpe-x64 vpe-x64.exe nopeinit.wim out.wim|1||
not a WIM|--vpe-x64 vpe-x64.exe vpe-x86.exe out.wim|1||
the stock image is never the output|--vpe-x64 vpe-x64.exe pe64.wim ./pe64.wim|1||
CASES

[ "$(md5sum < pe64.wim)" = "$stock_sum" ] || fail "the stock image was changed"
# The stock image's own start file was in the way: it is replaced, not kept.
"$MAKE_PE" --vpe-x64 vpe-x64.exe pe64.wim out.wim >/dev/null
[ "$(wimdir out.wim 1 | grep -ci '/winpeshl.ini$')" = 1 ] || fail "more than one winpeshl.ini"

[ "$failures" = 0 ] || exit 1
echo "make-pe: every case passed"
