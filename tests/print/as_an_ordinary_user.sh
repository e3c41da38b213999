#!/usr/bin/env bash
# The print tests again as an ordinary user (nobody), when they run as root: cupsd of the tests'
# own must start, take jobs and reach its printer without root, as it does for a user who runs
# make test. The test binary and the print module are copied where nobody can read them, laid
# out as an installed program and its modules are; the end-to-end print tests run as nobody too
# when their build is readable by nobody.
set -euo pipefail
print_tests=$1
module=$2
e2e_tests=${3:-}
if [ "$(id -u)" -ne 0 ]; then
  echo "already an ordinary user: the print tests ran as one"
  exit 0
fi
command -v setpriv >/dev/null || { echo "setpriv is missing" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
chmod 0755 "$stage"
mkdir "$stage/bin" "$stage/lib" "$stage/lib/morvane" "$stage/lib/morvane/modules"
cp "$print_tests" "$stage/bin/"
cp "$module" "$stage/lib/morvane/modules/"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)
cd "$stage"
"${as_nobody[@]}" env CI="${CI:-}" "$stage/bin/$(basename "$print_tests")"
[ -n "$e2e_tests" ] || exit 0
if "${as_nobody[@]}" test -x "$e2e_tests"; then
  "${as_nobody[@]}" env CI="${CI:-}" "$e2e_tests" --gtest_filter='*Print*'
elif [ -n "${CI:-}" ]; then
  echo "the end-to-end print tests are not readable by nobody, and under CI every test must run" >&2
  exit 1
else
  echo "the end-to-end print tests are not readable by nobody here; they ran as root only"
fi
