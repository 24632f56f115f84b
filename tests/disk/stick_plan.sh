#!/usr/bin/env bash
# Checks vevore-cli stick-plan under Wine on the USB fixture machine (stick
# E: F: is disk 2, USB hard disk G: disk 1): each mode's commands against
# the expected sequences in stick-plan/, worked out from the procedures and
# docs/stick-layout.md, and the refusals.
set -u
CLI="$1"
source "$(dirname "$0")/../support/cli_checks.sh"
EXPECTED="$(dirname "$0")/stick-plan"

for mode in two-partition one-partition refresh; do
    run stick-plan "$MACHINES\\usb.machine" 2 "$mode"
    [ "$rc" = 0 ] || fail "$mode: rc=$rc $(cat "$WORK/out" "$WORK/err")"
    diff -u "$EXPECTED/$mode.txt" "$WORK/out" >"$WORK/diff" || fail "$mode: $(cat "$WORK/diff")"
done
# Automatic mode: the two-partition layout when it works.
run stick-plan "$MACHINES\\usb.machine" 2 auto
diff -q "$EXPECTED/two-partition.txt" "$WORK/out" >/dev/null || fail "auto differs from two-partition"

run stick-plan "$MACHINES\\usb.machine" 1 refresh
[ "$rc" = 1 ] || fail "refresh of a USB hard disk: rc=$rc"
[ "$(cat "$WORK/out")" = "refused	移动硬盘不能更新，请重新制作" ] || fail "hard disk refusal: $(cat "$WORK/out")"
run stick-plan "$MACHINES\\usb.machine" 0 auto
[ "$rc" = 1 ] && grep -qx 'refused	no USB disk 0' "$WORK/out" || fail "system disk: rc=$rc $(cat "$WORK/out")"
run stick-plan "$MACHINES\\usb.machine" 2 sideways
[ "$rc" = 2 ] || fail "unknown mode: rc=$rc"
[ -s "$WORK/out" ] && fail "unknown mode printed $(cat "$WORK/out")"

[ "$failures" = 0 ] && echo "stick-plan: all passed"
exit "$failures"
