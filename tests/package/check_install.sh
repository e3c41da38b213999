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
  opt/morvane/share/doc/morvane/README.md \
  opt/morvane/share/doc/morvane/changelog.gz \
  opt/morvane/share/doc/morvane/copyright \
  opt/morvane/share/man/man1/morvane.1.gz)
found=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort)
if [ "$found" != "$expected" ]; then
  echo "installed files differ from those expected:" >&2
  diff <(echo "$expected") <(echo "$found") >&2 || true
  exit 1
fi
[ -x "$stage/opt/morvane/bin/morvane" ] || { echo "bin/morvane is not executable" >&2; exit 1; }
gzip -t "$stage/opt/morvane/share/man/man1/morvane.1.gz"
zcat "$stage/opt/morvane/share/man/man1/morvane.1.gz" | mandoc -T utf8 >/dev/null
cmp -s "$source_dir/README.md" "$stage/opt/morvane/share/doc/morvane/README.md" ||
  { echo "the installed README differs from the source's" >&2; exit 1; }
echo "install tree complete under DESTDIR"
