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
# in any case and with the trailing dots Windows drops.
cat > "$WORK/hostile.ini" <<'EOF'
[os_kept]
displayName=Kept
fileName=kept.iso
url=http://127.0.0.1:8741/files/kept.iso
EOF
i=0
for name in VevoreTask.ini vevorecfg.INI "Vevore_images.ini." BOOT.SDI Vevore 'a:b' CON.iso '..\x.iso'; do
  i=$((i + 1))
  printf '[os_hostile%s]\ndisplayName=Hostile\nfileName=%s\n' "$i" "$name" >> "$WORK/hostile.ini"
done
"$RUN" "$CLI" catalog "$W\\hostile.ini" | tr -d '\r' > "$WORK/hostile.txt" || fail "hostile catalog exit"
[ "$(grep -c '^entry' "$WORK/hostile.txt")" = 1 ] || fail "a hostile file name listed: $(grep '^entry' "$WORK/hostile.txt")"
grep -q $'^entry\tindex=0\tsectionName=os_kept' "$WORK/hostile.txt" || fail "plain entry beside hostile ones"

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
