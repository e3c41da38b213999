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
# Each field is read whole before it is searched: a reader that stops at its first match would
# end dpkg-deb with SIGPIPE while it is still writing, and pipefail would fail the check.
depends=$(dpkg-deb -f "$deb" Depends)
description=$(dpkg-deb -f "$deb" Description)
grep -q 'libasound2' <<<"$depends" || fail "libasound2 is not a dependency"
grep -q 'libqpdf' <<<"$depends" || fail "libqpdf is not a dependency"
grep -q 'libcups2' <<<"$depends" || fail "libcups2 is not a dependency"
grep -q 'form feed' <<<"$description" || fail "the description says too little"

expected=$(printf '%s\n' \
  ./usr/bin/morvane \
  ./usr/lib/morvane/modules/morvane-pdf.so \
  ./usr/lib/morvane/modules/morvane-print.so \
  ./usr/share/doc/morvane/README.md \
  ./usr/share/doc/morvane/changelog.gz \
  ./usr/share/doc/morvane/copyright \
  ./usr/share/doc/morvane/docs/screen-farewell.png \
  ./usr/share/doc/morvane/docs/screen-progress.png \
  ./usr/share/doc/morvane/docs/screen-request.png \
  ./usr/share/doc/morvane/docs/screen-title.png \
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
version_text=$("$root/usr/bin/morvane" --version)
[ "${version_text%%$'\n'*}" = "morvane $version" ] || fail "wrong --version"
grep -q '^License MIT' <<<"$version_text" || fail "--version names no licence"
cd "$work"
printf 'one\ftwo\fthree\f' >doc.prn
"$root/usr/bin/morvane" doc.prn odd.prn even.prn 2>summary || fail "the split failed: $(cat summary)"
[ "$(cat odd.prn)" = "$(printf 'one\fthree\f')" ] && [ "$(cat even.prn)" = "$(printf 'two\f')" ] ||
  fail "the split from the package is wrong"
grep -qx 'doc.prn: 3 pages, 2 to odd.prn, 1 to even.prn' summary || fail "summary: $(cat summary)"
# The packaged program finds its PDF module where the package puts it.
qpdf --empty empty.pdf
"$root/usr/bin/morvane" empty.pdf odd.pdf even.pdf 2>summary || fail "no PDF split: $(cat summary)"
grep -qx 'empty.pdf: PDF, 0 pages, 0 to odd.pdf, 0 to even.pdf' summary || fail "summary: $(cat summary)"
echo "package $(basename "$deb") checked"
