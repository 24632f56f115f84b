#!/usr/bin/env bash
# Checks iso-list and wim-info of vevore-cli under Wine on images made here.
# genisoimage: UDF with a file over 4 GiB (sparse) and nested Chinese
# folders, a file hidden from ISO 9660, Joliet-only and plain ISO 9660
# images; `7zz l` is the oracle for every listing. wimtools: three images
# with edition and architecture, a solid .esd, an LZMS .esd, a split .swm
# set; `wiminfo` is the oracle for the image lists.
# Usage: image_verbs.sh CLI
set -u
CLI="$1"
source "$(dirname "$0")/../support/cli_checks.sh"
W="Z:${WORK//\//\\}"  # Wine sees the host's root as Z:

# "kind<TAB>size<TAB>path" of every entry, sorted: ours and 7zz's.
ours_listing() { grep '^record=entry' "$WORK/out" | sed -E 's/^record=entry\tkind=([a-z]*)\tsize=([0-9]*)\tpath=(.*)$/\1\t\2\t\3/' |
                 awk -F'\t' '{ if ($1 == "folder") $2 = 0; print $1 "\t" $2 "\t" $3 }' OFS='\t' | sort; }
oracle_listing() { 7zz l -slt "$1" | awk -F' = ' '
    /^Path = / { path = $2 } /^Folder = / { folder = $2 } /^Size = / { size = $2 }
    /^$/ && path != "" && folder != "" { gsub("/", "\\", path); print (folder == "+" ? "folder\t0" : "file\t" size) "\t" path; path = ""; folder = "" }' |
    sort; }
check_listing() {  # IMAGE FORMAT WHAT
    run iso-list "$W\\$1"
    [ "$rc" = 0 ] || fail "$3: iso-list exit $rc: $(cat "$WORK/out" "$WORK/err")"
    grep -q "^record=disc	format=$2	" "$WORK/out" || fail "$3: format: $(head -1 "$WORK/out")"
    diff <(ours_listing) <(oracle_listing "$WORK/$1") >"$WORK/diff" || fail "$3: listing differs from 7zz l: $(cat "$WORK/diff")"
}

# A Windows-like tree: the installation image, a file over 4 GiB, Chinese names.
mkdir -p "$WORK/w/Windows/System32" "$WORK/t/sources" "$WORK/t/驱动/网卡/英特尔" "$WORK/t/efi/boot"
for i in 1 2 3; do echo "file $i" > "$WORK/w/Windows/System32/f$i.dll"; done
head -c 2000000 /dev/urandom > "$WORK/w/Windows/big.bin"
wimcapture "$WORK/w" "$WORK/t/sources/install.wim" "Windows 10 专业版" >/dev/null
wimappend "$WORK/w" "$WORK/t/sources/install.wim" "Windows 10 家庭版" >/dev/null
wimappend "$WORK/w" "$WORK/t/sources/install.wim" "Windows 11 ARM" >/dev/null
wiminfo "$WORK/t/sources/install.wim" 1 --image-property WINDOWS/EDITIONID=Professional --image-property WINDOWS/ARCH=9 >/dev/null
wiminfo "$WORK/t/sources/install.wim" 2 --image-property WINDOWS/EDITIONID=Core --image-property WINDOWS/ARCH=0 >/dev/null
wiminfo "$WORK/t/sources/install.wim" 3 --image-property WINDOWS/EDITIONID=Professional --image-property WINDOWS/ARCH=12 >/dev/null
echo 说明 > "$WORK/t/驱动/网卡/英特尔/说明.txt"
echo efi > "$WORK/t/efi/boot/bootx64.efi"
truncate -s 4200M "$WORK/t/sources/huge.bin"
# The image is mostly the sparse file's zeros: keep it sparse on disk too.
genisoimage -quiet -udf -J -allow-limited-size "$WORK/t" 2>/dev/null | cp --sparse=always /dev/stdin "$WORK/udf.iso"
check_listing udf.iso udf "UDF image"
grep -qP '^record=entry\tkind=file\tsize=4404019200\tpath=sources\\huge.bin$' "$WORK/out" || fail "file over 4 GiB: $(grep huge "$WORK/out")"
grep -qP '^record=install\tpath=sources\\install.wim$' "$WORK/out" || fail "install image not named"
rm -f "$WORK/t/sources/huge.bin"

# Hidden from ISO 9660 (no Joliet tree): only UDF has the installation image.
genisoimage -quiet -udf -hide "$WORK/t/sources/install.wim" -o "$WORK/hidden.iso" "$WORK/t" 2>/dev/null
isoinfo -l -i "$WORK/hidden.iso" | grep -qi install && fail "fixture: install.wim visible in ISO 9660"
check_listing hidden.iso udf "hidden from ISO 9660"
grep -q '^record=install' "$WORK/out" || fail "hidden install image not found"
genisoimage -quiet -J -o "$WORK/joliet.iso" "$WORK/t" 2>/dev/null
check_listing joliet.iso joliet "Joliet image"
genisoimage -quiet -o "$WORK/plain.iso" "$WORK/t" 2>/dev/null
run iso-list "$W\\plain.iso"
grep -qP '^record=entry\tkind=file\tsize=\d+\tpath=SOURCES\\INSTALL.WIM$' "$WORK/out" || fail "plain ISO 9660 names: $(cat "$WORK/out")"
grep -q '^record=install' "$WORK/out" || fail "install image in upper case not found"

# wim-info: ours against wiminfo, index by index.
ours_images() { grep '^record=image' "$WORK/out" | sed -E 's/^record=image\tindex=([0-9]+)\tedition=([^\t]*)\tarch=(-?[0-9]+)\tarchName=([^\t]*)\ttotalBytes=([0-9]+)\tname=(.*)$/\1|\6|\2|\5/'; }
oracle_images() { wiminfo "$1" | awk -F': *' '/^Index:/ {i=$2} /^Name:/ {n=$2} /^Total Bytes:/ {t=$2} /^Edition ID:/ {e=$2; print i "|" n "|" e "|" t}'; }
check_wim() {  # FILE SOURCE WHAT
    run wim-info "$W\\$1"
    [ "$rc" = 0 ] || fail "$3: wim-info exit $rc: $(cat "$WORK/out" "$WORK/err")"
    grep -qP "^record=wim\tsource=\Q$2\E\t" "$WORK/out" || fail "$3: source: $(head -1 "$WORK/out")"
    diff <(ours_images) <(oracle_images "$WORK/t/sources/install.wim") >"$WORK/diff" || fail "$3: images differ from wiminfo: $(cat "$WORK/diff")"
}
cp "$WORK/t/sources/install.wim" "$WORK/install.wim"
check_wim install.wim "" "WIM file"
grep -qP '^record=wim\tsource=\tpart=1\tparts=1\timages=3\tcompression=lzx\tsolid=0\t' "$WORK/out" || fail "WIM header: $(head -1 "$WORK/out")"
grep -q 'index=3	edition=Professional	arch=12	archName=arm64	' "$WORK/out" || fail "ARM64 image: $(cat "$WORK/out")"
check_wim udf.iso 'sources\install.wim' "WIM read in place in the ISO"
check_wim hidden.iso 'sources\install.wim' "WIM hidden from ISO 9660"
wimexport "$WORK/install.wim" all "$WORK/solid.esd" --solid >/dev/null
check_wim solid.esd "" "solid ESD"
grep -qP '^record=wim\t.*\tcompression=lzms\tsolid=1\t' "$WORK/out" || fail "solid ESD header: $(head -1 "$WORK/out")"
wimexport "$WORK/install.wim" all "$WORK/lzms.esd" --compress=LZMS >/dev/null
check_wim lzms.esd "" "LZMS ESD"
wimsplit "$WORK/install.wim" "$WORK/install.swm" 1 >/dev/null
[ -f "$WORK/install2.swm" ] || fail "fixture: wimsplit made one part"
check_wim install.swm "" "split set, part 1"
grep -qP '^record=wim\tsource=\tpart=1\tparts=[2-9]\t' "$WORK/out" || fail "split part: $(head -1 "$WORK/out")"
mkdir -p "$WORK/s/sources" && cp "$WORK/install.swm" "$WORK/s/sources/"
genisoimage -quiet -udf -o "$WORK/split.iso" "$WORK/s" 2>/dev/null
check_wim split.iso 'sources\install.swm' "split part 1 inside an ISO"

# Refusals: a clear line and exit 1.
refused() {  # WHAT REASON VERB FILE
    run "$3" "$W\\$4"
    [ "$rc" = 1 ] || fail "$1: exit $rc"
    grep -qP "^refused\t.*$2" "$WORK/out" || fail "$1: $(cat "$WORK/out")"
}
rm -rf "$WORK/t/sources"
genisoimage -quiet -udf -o "$WORK/none.iso" "$WORK/t" 2>/dev/null
refused "no installation image" "no sources.install.wim" wim-info none.iso
head -c 100000 /dev/urandom > "$WORK/noise.bin"
refused "random bytes, listed" "not an ISO 9660 or UDF image" iso-list noise.bin
refused "random bytes, as a WIM" "neither a WIM" wim-info noise.bin
head -c 300 "$WORK/install.wim" > "$WORK/cut.wim"
refused "WIM cut short" "damaged" wim-info cut.wim
refused "missing file" "cannot open" iso-list missing.iso

[ "$failures" = 0 ] && echo "image verbs: all checks passed"
exit "$failures"
