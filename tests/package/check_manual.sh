#!/usr/bin/env bash
# The manual page must format without a single complaint from groff (every warning on) or from
# mandoc's lint, Debian's two formatters of manual pages.
set -euo pipefail
page=$1
complaints=$( { groff -man -ww -z "$page"; mandoc -T lint "$page"; } 2>&1) || true
if [ -n "$complaints" ]; then
  printf '%s\n' "$complaints" >&2
  exit 1
fi
# Both forms of the command are in the synopsis.
man_text=$(mandoc -T ascii "$page" | sed 's/.\x08//g')
grep -q '^ *morvane$' <<<"$man_text" || { echo "synopsis lacks the interactive form" >&2; exit 1; }
grep -q '^ *morvane \[option\]\.\.\. document odd even$' <<<"$man_text" ||
  { echo "synopsis lacks the command-line form" >&2; exit 1; }
echo "manual page clean: $page"
