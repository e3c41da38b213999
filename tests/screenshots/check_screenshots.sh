#!/usr/bin/env bash
# The pictures are taken twice: both runs must give the same files, and those must be the
# pictures in docs/, so that a changed screen cannot go unnoticed with old pictures beside it.
set -euo pipefail
tool=$1
committed=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work/first" >/dev/null & first=$!
"$tool" "$work/second" >/dev/null & second=$!
first_status=0 second_status=0
wait $first || first_status=$?
wait $second || second_status=$?
[ $first_status -eq 0 ] || exit $first_status
[ $second_status -eq 0 ] || exit $second_status
for picture in screen-title screen-request screen-progress screen-farewell; do
  cmp "$work/first/$picture.png" "$work/second/$picture.png" ||
    { echo "$picture.png differs between two runs" >&2; exit 1; }
  cmp "$work/first/$picture.png" "$committed/$picture.png" ||
    { echo "docs/$picture.png is not what the program shows now: run make screenshots" >&2; exit 1; }
done
echo "the four pictures are the same in two runs and in docs/"
