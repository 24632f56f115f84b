#!/usr/bin/env bash
# The machine set-up: deb-src entries derived from both forms of apt
# sources (or a refusal when there is nothing to derive from), the check
# that Debian's patches were applied, the Wine users' own folders, and package names that name real
# packages (a virtual one would make every run call the package manager).
set -euo pipefail
root="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
expect() { if [ "$2" != "$3" ]; then echo "FAIL: $1"; echo "  wanted: $2"; echo "  got:    $3"; fail=1; fi; }

apt="$work/apt"
mkdir -p "$apt/sources.list.d"
cat > "$apt/sources.list.d/debian.sources" <<'X'
Types: deb
# a comment
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example.org/debian-security
Suites: bookworm-security
Components: main

Types: deb
Enabled: no
URIs: http://off.example.org/debian
Suites: bookworm

Types: deb deb-src
URIs: http://both.example.org/debian
Suites: bookworm
X
printf 'Types: deb-src\nURIs: http://old.example.org\nSuites: x\n' > "$apt/sources.list.d/vevore-src.sources"
printf 'deb http://classic.example.org/debian bookworm main\n# deb http://commented.example.org x main\n  deb [arch=amd64] http://classic.example.org/debian-security bookworm-security main\ndeb-src http://src.example.org x main\n' > "$apt/sources.list"
expect "deb822 stanzas" "Types: deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://mirror.example.org/debian-security
Suites: bookworm-security
Components: main" "$("$root/scripts/apt-src-entries" "$apt" sources)"
expect "one-line entries" "deb-src http://classic.example.org/debian bookworm main
deb-src [arch=amd64] http://classic.example.org/debian-security bookworm-security main" \
  "$("$root/scripts/apt-src-entries" "$apt" list)"
empty="$work/empty"
mkdir -p "$empty/sources.list.d"
printf '# nothing here\n' > "$empty/sources.list"
if "$root/scripts/apt-src-entries" "$empty" sources >/dev/null; then
  echo "FAIL: a configuration without deb entries was accepted"; fail=1
fi

tree="$work/tree"
mkdir -p "$tree/debian/patches" "$tree/.pc"
printf 'one.patch\n# a comment\ntwo.patch -p1\n\n' > "$tree/debian/patches/series"
printf 'one.patch\n' > "$tree/.pc/applied-patches"
if "$root/scripts/check-debian-patches" "$tree" 2>/dev/null; then
  echo "FAIL: a tree missing two.patch passed"; fail=1
fi
printf 'one.patch\ntwo.patch\n' > "$tree/.pc/applied-patches"
"$root/scripts/check-debian-patches" "$tree" || { echo "FAIL: a fully patched tree was refused"; fail=1; }

# The prefix's users get folders of their own: Wine's links to the home
# folder become real folders with the sample files; the home is untouched.
home="$work/home"
users="$work/users"
mkdir -p "$home" "$users/someone/Favorites" "$users/Public/Documents"
printf 'secret\n' > "$home/id_key"
for name in Desktop Documents Downloads Music Pictures Videos; do ln -s "$home" "$users/someone/$name"; done
printf 'mine\n' > "$users/someone/Favorites/本机示例.url"
"$root/scripts/wine-user-folders" "$users"
"$root/scripts/wine-user-folders" "$users"
expect "no shell folder links out" "" "$(find "$users" -type l)"
expect "the home is untouched" "id_key" "$(ls "$home")"
expect "sample documents" "$(cd "$root/assets/demo-user/Documents" && ls)" "$(ls "$users/someone/Documents")"
expect "sample desktop" "$(cd "$root/assets/demo-user/Desktop" && ls)" "$(ls "$users/someone/Desktop")"
expect "a file already there is kept" "mine" "$(cat "$users/someone/Favorites/本机示例.url")"
expect "Public is left alone" "Documents" "$(ls "$users/Public")"

# One question for all: a purely virtual name has no candidate version.
packages=$(sed -n '/^PACKAGES=(/,/^)/p' "$root/scripts/setup" | sed '1d;$d')
# shellcheck disable=SC2086
virtual=$(apt-cache policy $packages | awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1) }
                                           /^  Candidate: \(none\)/ { print name }')
[ $(wc -w <<<"$packages") -gt 20 ] || { echo "FAIL: the package list was not found"; fail=1; }
if [ -n "$virtual" ]; then echo "FAIL: not real packages (no version to install):" $virtual; fail=1; fi

[ "$fail" = 0 ] && echo "setup scripts: ok"
exit "$fail"
