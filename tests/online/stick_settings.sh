#!/usr/bin/env bash
# Checks vevore-cli stick-settings: a catalogue with stick keys (good
# values read, bad ones refused with their default and a problem line), a
# catalogue without them (every default), and a missing or broken file.
set -u
CLI="$1"
source "$(dirname "$0")/../support/cli_checks.sh"
CATALOGS=$(winepath -w "$ROOT/tests/fixtures/catalog" 2>/dev/null)
T=$'\t'
has() { grep -Fqx -- "$1" "$WORK/out" || fail "$2: no line '$1'"; }
count() { grep -c -- "$1" "$WORK/out"; }

run stick-settings "$CATALOGS\\stick.ini"
[ "$rc" = 0 ] || fail "stick.ini rc=$rc $(cat "$WORK/err")"
has "record=folder${T}name=U盘组件" folder
[ "$(count '^record=component')" = 6 ] || fail "six components (the empty name skipped)"
has "record=component${T}index=0${T}name=ud${T}present=1${T}displayName=U盘启动文件${T}fileName=ud.7z${T}checksum=1${T}verifyMode=1${T}expectedHash=0123456789ABCDEF0123456789ABCDEF${T}required=1${T}mirrors=0,1" ud
has "record=component${T}index=1${T}name=efi${T}present=1${T}displayName=U盘组件 efi${T}fileName=efi.7z${T}checksum=0${T}verifyMode=0${T}expectedHash=11111111111111111111111111111111${T}required=1${T}mirrors=2" efi
# Mirrors and the digest through a link section: the unsafe address
# refused, a shared address stored once.
has "record=component${T}index=2${T}name=bios${T}present=1${T}displayName=U盘组件 bios${T}fileName=bios.7z${T}checksum=1${T}verifyMode=1${T}expectedHash=22222222222222222222222222222222${T}required=0${T}mirrors=0,3" bios
# A refused file name leaves the component absent, never a name made up
# in its place.
has "record=component${T}index=3${T}name=area${T}present=0${T}displayName=U盘组件 area${T}fileName=${T}checksum=1${T}verifyMode=1${T}expectedHash=NO-DIGEST:AREA${T}required=1${T}mirrors=" area
has "record=component${T}index=4${T}name=pe${T}present=1${T}displayName=U盘组件 pe${T}fileName=pe.wim${T}checksum=1${T}verifyMode=1${T}expectedHash=44444444444444444444444444444444${T}required=1${T}mirrors=4" pe
has "record=component${T}index=5${T}name=missing${T}present=1${T}displayName=U盘组件 missing${T}fileName=missing.wim${T}checksum=1${T}verifyMode=1${T}expectedHash=NO-DIGEST:MISSING${T}required=1${T}mirrors=" missing
has "record=indices${T}count=6${T}A=4${T}B=4${T}C=-1" indices
has "record=extra${T}index=-1${T}name=stick_extra${T}present=1${T}displayName=工具盘${T}fileName=tools.iso${T}checksum=1${T}verifyMode=1${T}expectedHash=55555555555555555555555555555555${T}required=0${T}mirrors=5" extra
has "record=secondPart${T}index=-1${T}name=stick_part2${T}present=0${T}displayName=第二部分${T}fileName=${T}checksum=1${T}verifyMode=1${T}expectedHash=NO-DIGEST:STICK_PART2${T}required=1${T}mirrors=" "second part"
has "record=names${T}stickLabel=VEVORE${T}alternateLabel=启动U盘${T}useAlternateLabel=1${T}label=启动U盘${T}extraName=VevoreTools.iso${T}baseName=我的U盘" names
has "record=offer${T}systems=1${T}mode=1${T}offered=1${T}imageRequired=1" offer
has "record=link${T}index=1${T}kind=1${T}url=https://127.0.0.1:8742/us/ud.7z" "link kind"
[ "$(count '^record=link')" = 6 ] || fail "six links"
# Every refused value names its key and the value used instead.
for p in \
  'global.stickComponents: "missing" refused (no such section); missing used' \
  'global.stickEntryImage: "4x" refused (no such component); -1 used' \
  'global.stickImageRequired: "yes" refused (not 0 or 1); 1 used' \
  'global.stickExtraName: "..\tools.iso" refused (not a plain file name); VevoreTools.iso used' \
  'global.stickLabel: "VEVORE-STICK-LABEL" refused (not a FAT32 volume label); VEVORE used' \
  'global.stickOfferMode: "7" refused (not a whole number in range); 1 used' \
  'boot_area.fileName: "C:\Windows\area.img" refused (not a plain file name); nothing used' \
  'boot_area.required: "maybe" refused (not 0 or 1); 1 used' \
  'boot_pe.verify: "9" refused (not a whole number in range); 1 used' \
  'shared_links.url_1: "file:///C:/Windows/System32/cmd.exe" refused (not a web address); nothing used'; do
  has "record=problem${T}text=$p" problem
done
[ "$(count '^record=problem')" = 10 ] || fail "ten problems, got $(count '^record=problem')"

# Hostile names: a component name or file name that leaves the folder, a
# device, a stream, or a name the program keeps in the image folder itself
# (also as Windows reads it, without case or trailing dots) makes the
# component absent; such a folder or base name falls back to its default.
# So does a missing digest, over http or https.
cat > "$WORK/hostile.ini" <<'EOF'
[global]
stickComponents=..\up|CON|a:b|ok|task|registry|sdi|copy|plain|secure|short
stickFolder=Vevore
stickBaseName=VevoreCfg.ini
[boot_ok]
fileName=ok.wim
md5=0123456789abcdef0123456789abcdef
[boot_plain]
fileName=plain.wim
url=http://127.0.0.1:8741/cn/plain.wim
[boot_secure]
fileName=secure.wim
url=https://127.0.0.1:8742/us/secure.wim
[boot_task]
fileName=VevoreTask.ini
[boot_registry]
fileName=vevore_images.INI.
[boot_sdi]
fileName=BOOT.SDI
[boot_copy]
fileName=vevore
[boot_short]
fileName=VEVORE~1.INI
md5=0123456789abcdef0123456789abcdef
EOF
run stick-settings "$(winepath -w "$WORK/hostile.ini" 2>/dev/null)"
[ "$rc" = 0 ] || fail "hostile.ini rc=$rc"
has "record=folder${T}name=VevoreUsb" "reserved folder name"
grep -q "^record=names${T}.*${T}baseName=Vevore$" "$WORK/out" || fail "reserved base name"
while IFS='|' read -r index name; do
  grep -Fq "record=component${T}index=$index${T}name=$name${T}present=0${T}" "$WORK/out" \
    || fail "component $name is absent"
done <<'EOF'
0|..\up
1|CON
2|a:b
4|task
5|registry
6|sdi
7|copy
8|plain
9|secure
10|short
EOF
grep -q "^record=component${T}index=3${T}name=ok${T}present=1${T}.*${T}fileName=ok.wim${T}" "$WORK/out" || fail "ok.wim"
[ "$(grep -c "^record=component${T}.*${T}fileName=${T}" "$WORK/out")" = 10 ] || fail "ten components without a file"
[ "$(count '^record=link')" = 0 ] || fail "a link without a digest"
for p in \
  'boot_..\up.fileName: "..\up.wim" refused (not a plain file name); nothing used' \
  'boot_CON.fileName: "CON.wim" refused (not a plain file name); nothing used' \
  'boot_a:b.fileName: "a:b.wim" refused (not a plain file name); nothing used' \
  'boot_task.fileName: "VevoreTask.ini" refused (not a plain file name); nothing used' \
  'boot_sdi.fileName: "BOOT.SDI" refused (not a plain file name); nothing used' \
  'boot_short.fileName: "VEVORE~1.INI" refused (not a plain file name); nothing used' \
  'boot_plain.md5: "" refused (no digest); nothing used' \
  'boot_secure.md5: "" refused (no digest); nothing used' \
  'global.stickFolder: "Vevore" refused (not a plain file name); VevoreUsb used'; do
  has "record=problem${T}text=$p" "hostile problem"
done

# Without stick keys every setting is its default.
run stick-settings "$CATALOGS\\sample.ini"
[ "$rc" = 0 ] || fail "sample.ini rc=$rc"
has "record=folder${T}name=VevoreUsb" "default folder"
[ "$(count '^record=component')" = 5 ] || fail "five default components"
has "record=component${T}index=4${T}name=pe${T}present=1${T}displayName=U盘组件 pe${T}fileName=pe.wim${T}checksum=1${T}verifyMode=1${T}expectedHash=NO-DIGEST:PE${T}required=1${T}mirrors=" "default component"
has "record=indices${T}count=5${T}A=-1${T}B=-1${T}C=-1" "default indices"
has "record=names${T}stickLabel=VEVORE${T}alternateLabel=VEVORE_PE${T}useAlternateLabel=0${T}label=VEVORE${T}extraName=VevoreTools.iso${T}baseName=Vevore" "default names"
has "record=offer${T}systems=0${T}mode=1${T}offered=0${T}imageRequired=1" "default offer"
grep -q "^record=extra${T}.*${T}present=0${T}" "$WORK/out" || fail "no extra record"
[ "$(count 'refused (no such section)')" = 5 ] || fail "the default components' sections are missing"

# Not a catalogue: a clear error, no crash.
run stick-settings "$CATALOGS\\none.ini"
[ "$rc" = 2 ] || fail "missing catalogue rc=$rc"
grep -q "cannot read" "$WORK/err" || fail "missing catalogue message"
printf '\xff\xfe\x00[gl\x00' > "$WORK/broken.ini"
run stick-settings "$(winepath -w "$WORK/broken.ini" 2>/dev/null)"
[ "$rc" = 0 ] || fail "broken catalogue rc=$rc"
has "record=folder${T}name=VevoreUsb" "broken catalogue defaults"

if [ "$failures" -gt 0 ]; then
  echo "--- last output"; cat "$WORK/out"; cat "$WORK/err"
  exit 1
fi
