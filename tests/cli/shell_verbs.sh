#!/usr/bin/env bash
# Checks the shell verbs of vevore-cli: results on stdout, exit codes, usage.
set -u
CLI="$1"
RUN="$(dirname "$0")/../../scripts/wine-run"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

check() {  # check NAME EXPECTED_RC EXPECTED_STDOUT ARGS...
    local name="$1" rc_want="$2" out_want="$3"
    shift 3
    local out rc
    "$RUN" "$CLI" "$@" >"$WORK/out" 2>"$WORK/err"
    rc=$?
    out=$(tr -d '\r' < "$WORK/out")
    if [ "$rc" != "$rc_want" ] || [ "$out" != "$out_want" ]; then
        echo "FAIL $name: rc=$rc out='$out' (want rc=$rc_want out='$out_want')"
        failures=$((failures + 1))
    fi
}

printf 'abc' > "$WORK/abc.txt"
printf '\xEF\xBB\xBFx' > "$WORK/bom.txt"
printf '[s]\r\nk=v\r\n' > "$WORK/a.ini"
W=$(winepath -w "$WORK" 2>/dev/null)

check md5 0 "900150983CD24FB0D6963F7D28E17F72" md5 "$W\\abc.txt"
check md5-missing 2 "" md5 "$W\\missing.txt"
check md5-usage 2 "" md5
check encrypt 0 "0770776B21" encrypt key hello
check decrypt 0 "hello" decrypt key 0770776b21
check version-newer 0 "1" version-compare 1.10 1.9
check version-padded 0 "0" version-compare 1.2.3 1.2.3.0
check encoding-bom 0 "4" detect-encoding "$W\\bom.txt"
check encoding-missing 2 "-1" detect-encoding "$W\\missing.txt"
check ini-get 0 "v" ini-get "$W\\a.ini" s k
check unknown-verb 2 "" no-such-verb
grep -q 'usage' "$WORK/err" || { echo "FAIL usage text missing"; failures=$((failures + 1)); }

[ "$failures" = 0 ] && echo "cli shell verbs: all passed"
exit "$failures"
