#!/usr/bin/env bash
# `make install` with PREFIX and DESTDIR puts every file in place under the staging root, and
# nothing else; the installed manual page is gzipped and formats.
set -euo pipefail
source_dir=$1
build_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

make -s -C "$source_dir" install BUILD="$build_dir" PREFIX=/opt/morvane DESTDIR="$stage" >/dev/null

expected=$(printf '%s\n' \
  opt/morvane/bin/morvane \
  opt/morvane/lib/morvane/modules/morvane-pdf.so \
  opt/morvane/lib/morvane/modules/morvane-print.so \
  opt/morvane/share/doc/morvane/README.md \
  opt/morvane/share/doc/morvane/changelog.gz \
  opt/morvane/share/doc/morvane/copyright \
  opt/morvane/share/doc/morvane/docs/screen-farewell.png \
  opt/morvane/share/doc/morvane/docs/screen-progress.png \
  opt/morvane/share/doc/morvane/docs/screen-request.png \
  opt/morvane/share/doc/morvane/docs/screen-title.png \
  opt/morvane/share/man/man1/morvane.1.gz)
found=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort)
if [ "$found" != "$expected" ]; then
  echo "installed files differ from those expected:" >&2
  diff <(echo "$expected") <(echo "$found") >&2 || true
  exit 1
fi
[ -x "$stage/opt/morvane/bin/morvane" ] || { echo "bin/morvane is not executable" >&2; exit 1; }
# Installed stripped, as the package is: no debugging information, no symbol table.
for installed in bin/morvane lib/morvane/modules/morvane-pdf.so lib/morvane/modules/morvane-print.so; do
  sections=$(readelf -S -W "$stage/opt/morvane/$installed")
  if grep -qE '\.(debug_|symtab)' <<<"$sections"; then
    echo "$installed is installed with its debugging information" >&2
    exit 1
  fi
done
# The installed program finds its PDF module where it was installed.
qpdf --empty "$stage/empty.pdf"
summary=$("$stage/opt/morvane/bin/morvane" "$stage/empty.pdf" "$stage/odd.pdf" "$stage/even.pdf" 2>&1) ||
  { echo "the installed program cannot split a PDF: $summary" >&2; exit 1; }
# And refuses them once others could change them.
modules="$stage/opt/morvane/lib/morvane/modules"
chmod o+w "$modules"
if summary=$("$stage/opt/morvane/bin/morvane" "$stage/empty.pdf" "$stage/odd.pdf" "$stage/even.pdf" 2>&1) ||
  ! grep -qF "cannot read PDF ($modules can be written by others than its owner)" <<<"$summary"; then
  echo "the installed program loads modules that others can write: $summary" >&2
  exit 1
fi
chmod o-w "$modules"
rm -f "$stage/empty.pdf" "$stage/odd.pdf" "$stage/even.pdf"
# Every picture the installed README links to is installed beside it.
for picture in $(grep -oE 'docs/screen-[a-z]+\.png' "$source_dir/README.md" | sort -u); do
  [ -f "$stage/opt/morvane/share/doc/morvane/$picture" ] ||
    { echo "the README's $picture is not installed" >&2; exit 1; }
done
gzip -t "$stage/opt/morvane/share/man/man1/morvane.1.gz"
zcat "$stage/opt/morvane/share/man/man1/morvane.1.gz" | mandoc -T utf8 >/dev/null
cmp -s "$source_dir/README.md" "$stage/opt/morvane/share/doc/morvane/README.md" ||
  { echo "the installed README differs from the source's" >&2; exit 1; }
echo "install tree complete under DESTDIR"
