#!/usr/bin/env bash
# The build refuses a deployment whose catalogue address is plain http to
# anything but a loopback host, and takes https and the local demo server.
set -euo pipefail
check="$1"
fail=0
try() {
  local expect="$1" url="$2"
  if cmake -DVEVORE_CATALOG_URL1="$url" -DVEVORE_CATALOG_URL2=https://catalog.example.com/c.ini -P "$check" \
       >/dev/null 2>&1; then got=accepted; else got=refused; fi
  if [ "$got" != "$expect" ]; then echo "FAIL: $url was $got"; fail=1; fi
}
try accepted https://catalog.example.com/catalog.ini
try accepted https://catalog.example.com:8443
try accepted http://127.0.0.1:8741/catalog.ini
try accepted http://127.9.8.7/c.ini
try accepted http://localhost:8741/c.ini
try accepted 'http://[::1]:8741/c.ini'
try refused http://catalog.example.com/catalog.ini
try refused http://127.0.0.1.example.com/c.ini
try refused http://127.0.0.1@catalog.example.com/c.ini
try refused http://localhost.example.com/c.ini
try refused ftp://127.0.0.1/c.ini
try refused 'file:///C:/catalog.ini'
try refused catalog.ini
try refused ''
message=$(cmake -DVEVORE_CATALOG_URL1=http://catalog.example.com/c.ini -DVEVORE_CATALOG_URL2=https://a.example.com/ \
  -P "$check" 2>&1 || true)
grep -q 'VEVORE_CATALOG_URL1' <<<"$message" || { echo "FAIL: the message does not name the setting"; fail=1; }
[ "$fail" = 0 ] && echo "catalog address setting: ok"
exit "$fail"
