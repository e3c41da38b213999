#!/usr/bin/env bash
# Installs the Debian packages that building and testing MORVANE needs, and nothing when they are
# all there already. Works as root, or through sudo for a user.
set -euo pipefail

# With the argument `run`, only what building and running the program need; without it, also
# everything the tests, the benchmarks, the fuzzers and the package need.
packages=(
  cmake ninja-build g++ make pkg-config
  libasound2-dev libqpdf-dev libcups2-dev
)
if [ "${1:-}" != run ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    libvterm-dev
    strace
    groff-base mandoc
    # groff makes the tests' PDF and PostScript documents, qpdf and pdftotext check what was
    # written, psutils' psselect is what the benchmark measures against.
    groff qpdf poppler-utils psutils
    # A print service of the tests' own: cupsd, its tools, the socket backend (in cups), and
    # ipptool to read a job's attributes back.
    cups-daemon cups-client cups cups-ipp-utils
    # Queues with a driver, as most people's are: cups-filters brings pdftopdf and pdftops and
    # the generic PDF printer's PPD (pstops and the generic PostScript PPD come with cups), and
    # ghostscript renders what the printer got so that the tests can read each page back.
    cups-filters cups-filters-core-drivers ghostscript
    dpkg-dev file lintian binutils
    libpng-dev console-data
    clang-14 libclang-rt-14-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != *'install ok installed'* ]]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
