#!/usr/bin/env bash
# Checks the online verbs of vevore-cli: catalog, decode-address, download.
#   online_verbs.sh CLI SERVERS_FOLDER ADDRESS_TABLE PASSPHRASE ADDRESS1
set -u
CLI="$1"
SERVERS="$2"
TABLE="$3"
PASSPHRASE="$4"
ADDRESS1="$5"
HERE="$(cd "$(dirname "$0")" && pwd)"
RUN="$HERE/../../scripts/wine-run"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
W=$(winepath -w "$WORK" 2>/dev/null)
FIXTURE=$(winepath -w "$HERE/../fixtures/catalog/sample.ini" 2>/dev/null)

"$RUN" "$CLI" catalog "$FIXTURE" > "$WORK/catalog.txt" || fail "catalog exit $?"
tr -d '\r' < "$WORK/catalog.txt" > "$WORK/lines.txt"
grep -q $'^entry\tindex=0\tsectionName=os_win10\tdisplayName=Windows 10 专业版\tlabel=22H2' "$WORK/lines.txt" || fail "entry line"
grep -q $'expectedHash=D41D8CD98F00B204E9800998ECF8427E' "$WORK/lines.txt" || fail "hash upper case"
[ "$(grep -c '^entry' "$WORK/lines.txt")" = 2 ] || fail "unsafe entry listed"
[ "$(grep -c '^group' "$WORK/lines.txt")" = 1 ] || fail "group shared"
[ "$(grep -c '^link' "$WORK/lines.txt")" = 3 ] || fail "links shared"
grep -q $'^preboot\tindex=2\tsectionName=10pe.*verifyMode=2' "$WORK/lines.txt" || fail "preboot completed"
grep -q $'^global.*maxPollFailures=30.*osCategoryOrder=gzmp\tosCategoryShow=1010' "$WORK/lines.txt" || fail "global"
"$RUN" "$CLI" catalog "$W\\missing.ini" >/dev/null 2>&1; [ $? = 2 ] || fail "missing catalogue exit"

# Names the program keeps in the image folder are no record's file name,
# in any case and with the trailing dots Windows drops. A record without a
# digest is no entry, and gets no link over http or https.
cat > "$WORK/hostile.ini" <<'EOF'
[os_kept]
displayName=Kept
fileName=kept.iso
md5=0123456789abcdef0123456789abcdef
url=http://127.0.0.1:8741/files/kept.iso
[os_plain]
displayName=Plain
url=http://127.0.0.1:8741/files/plain.iso
[os_secure]
displayName=Secure
url=https://127.0.0.1:8742/files/secure.iso
[boot_10pe]
url=http://127.0.0.1:8741/files/10pe.wim
EOF
i=0
for name in VevoreTask.ini vevorecfg.INI "Vevore_images.ini." BOOT.SDI Vevore 'a:b' CON.iso '..\x.iso'; do
  i=$((i + 1))
  printf '[os_hostile%s]\ndisplayName=Hostile\nfileName=%s\n' "$i" "$name" >> "$WORK/hostile.ini"
done
"$RUN" "$CLI" catalog "$W\\hostile.ini" | tr -d '\r' > "$WORK/hostile.txt" || fail "hostile catalog exit"
[ "$(grep -c '^entry' "$WORK/hostile.txt")" = 1 ] || fail "a hostile file name listed: $(grep '^entry' "$WORK/hostile.txt")"
grep -q $'^entry\tindex=0\tsectionName=os_kept' "$WORK/hostile.txt" || fail "plain entry beside hostile ones"
[ "$(grep -c '^link' "$WORK/hostile.txt")" = 1 ] || fail "a link without a digest: $(grep '^link' "$WORK/hostile.txt")"
grep -q $'^preboot\tindex=2\tsectionName=10pe.*\tlinkCount=0\tlinkIndex=-1' "$WORK/hostile.txt" || fail "pre-boot link without a digest"
for section in os_plain os_secure 10pe; do
  grep -Fqx "problem"$'\t'"text=$section: no digest; nothing of it is downloaded or used" "$WORK/hostile.txt" \
    || fail "no problem line for $section"
done

LIST=$(sed -n 's/^W kCatalogAddress1 //p' "$TABLE")
[ "$("$RUN" "$CLI" decode-address "$LIST" "$PASSPHRASE" | tr -d '\r')" = "$ADDRESS1" ] \
    || fail "decode-address"
"$RUN" "$CLI" decode-address "1,0,3" key >/dev/null 2>&1; [ $? = 2 ] || fail "malformed list exit"

PORT=$(sed -n 's/.*"http": \([0-9]*\).*/\1/p' "$SERVERS/servers.json")
head -c 300000 /dev/urandom > "$SERVERS/www/cli.bin"
"$RUN" "$CLI" download "http://127.0.0.1:$PORT/cli.bin" "$W" cli.bin | tr -d '\r' > "$WORK/polls.txt" || fail "download exit"
cmp -s "$SERVERS/www/cli.bin" "$WORK/cli.bin" || fail "downloaded content"
grep -q $'^poll\tstatus=4\tcode=0\tdone=300000\ttotal=300000\tspeed=0$' "$WORK/polls.txt" || fail "finished poll line"
"$RUN" "$CLI" download "http://127.0.0.1:$PORT/none.bin" "$W" none.bin | tr -d '\r' > "$WORK/polls.txt"
[ "${PIPESTATUS[0]}" = 1 ] || fail "failed download exit"
grep -q $'^poll\tstatus=1\tcode=404' "$WORK/polls.txt" || fail "404 poll line"

[ "$failures" = 0 ] && echo "online verbs: all checks passed"
exit "$failures"
