# Shared by the scripts that check vevore-cli verbs under Wine. Source it
# after setting CLI: gives ROOT, MACHINES (the fixture folder as Wine sees
# it), WORK (a scratch folder removed at exit), `fail` (counts in
# $failures) and `run ARGS...` (stdout without CRs in $WORK/out, exit code
# in $rc).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
RUN="$ROOT/scripts/wine-run"
MACHINES=$(winepath -w "$ROOT/tests/fixtures/machines" 2>/dev/null)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() { echo "FAIL $*"; failures=$((failures + 1)); }

run() {
    "$RUN" "$CLI" "$@" >"$WORK/raw" 2>"$WORK/err"
    rc=$?
    tr -d '\r' <"$WORK/raw" >"$WORK/out"
}
