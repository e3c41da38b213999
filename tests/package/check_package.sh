#!/usr/bin/env bash
# The Debian package CPack makes from the build tree: its control fields, its files, lintian's
# verdict, and the program run from a scratch root that the package was unpacked into.
set -euo pipefail
build_dir=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb="$work/out/morvane_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no $deb" >&2; ls "$work/out" >&2; exit 1; }

fail() { echo "$*" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = morvane ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "wrong version"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "wrong section"
dpkg-deb -f "$deb" Depends | grep -q 'libasound2' || fail "libasound2 is not a dependency"
dpkg-deb -f "$deb" Description | grep -q 'form feed' || fail "the description says too little"

expected=$(printf '%s\n' \
  ./usr/bin/morvane \
  ./usr/share/doc/morvane/README.md \
  ./usr/share/doc/morvane/changelog.gz \
  ./usr/share/doc/morvane/copyright \
  ./usr/share/man/man1/morvane.1.gz)
listing=$(dpkg-deb -c "$deb")
found=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
[ "$found" = "$expected" ] ||
  { diff <(echo "$expected") <(echo "$found") >&2 || true; fail "the package's files differ"; }
awk '$2 != "root/root" {bad = 1} END {exit bad}' <<<"$listing" || fail "files not owned by root"

# Lintian's errors fail the package; its other findings are shown.
lintian_output=$(lintian --allow-root "$deb" 2>&1) || true
printf '%s\n' "$lintian_output"
if grep -q '^E: ' <<<"$lintian_output"; then fail "lintian reports errors"; fi

root="$work/root"
dpkg -x "$deb" "$root"
cd "$work"
# Run from the scratch root with no terminal: its libraries load, and with no keys it ends on
# its first question.
report=$(setsid -w "$root/usr/bin/morvane" </dev/null) || fail "the packaged program failed"
grep -q 'Input past end of file' <<<"$report" || fail "the packaged program did not run: $report"
echo "package $(basename "$deb") checked"
