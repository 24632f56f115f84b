#!/usr/bin/env bash
# Addresses in what we ship and test with (literal tables, deployment
# settings, catalogues, demo data, tests) name the local demo server or a
# reserved example domain, never a real domain we do not own.
set -euo pipefail
root="$1"
cd "$root"
fail=0
while IFS= read -r hit; do
  file="${hit%%:*}"
  host=$(sed -E 's|.*https?://([^/:?#"'"'"' \\]+).*|\1|' <<<"${hit#*:}")
  case "$host" in
    127.*|localhost|\[::1\]) ;;
    example.com|*.example.com|example.org|*.example.org|example.net|*.example.net) ;;
    *.example|*.test|*.invalid|*.localhost|*.测试) ;;
    *.*) echo "FAIL: $file: $host is not the demo server or a reserved example domain"; fail=1 ;;
  esac
done < <(grep -rhoE --with-filename 'https?://[^/:?#"'"'"' \\]+' assets/literals config scripts tests \
           --include='*.txt' --include='*.cmake' --include='*.in' --include='*.ini' --include='*.cpp' \
           --include='*.h' --include='*.py' --include='*.sh' --include='demo-*' 2>/dev/null || true)
[ "$fail" = 0 ] && echo "reserved addresses: ok"
exit "$fail"
