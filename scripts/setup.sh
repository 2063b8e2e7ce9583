#!/usr/bin/env bash
# Installs every Debian package that building, testing and running KOVRA need, and registers the
# ODBC drivers the data-access layer expects. Safe to run more than once.
#   setup.sh          what building and running the program need
#   setup.sh --tests  and what only the tests use (LibreOffice to check generated Word documents,
#                     xdotool to drive the program for the README screenshots, the desktop and
#                     manual-page checkers for the installed program)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6xml6 libqt6sql6-sqlite qt6-svg-dev
  libqscintilla2-qt6-dev
  unixodbc-dev unixodbc odbcinst libsqliteodbc tdsodbc freetds-bin
  libsqlite3-dev libzip-dev libsodium-dev libdtl-dev libpq-dev
  tzdata
  qtkeychain-qt6-dev
  xvfb xauth fonts-dejavu-core imagemagick x11-apps
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(libreoffice-writer-nogui poppler-utils xdotool postgresql)
  # The checks of the installed program and its package: desktop entry, AppStream metadata, manual
  # pages (man, groff, col), no access to the source or build tree (strace), cpack's DEB generator.
  packages+=(desktop-file-utils appstream man-db groff-base bsdextrautils strace dpkg-dev)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# One dpkg query for the whole list: a second run with everything installed costs a fraction of a second.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" && $(NF-1) == "ok" { sub(/:.*/, "", $1); print $1 }')
missing=()
for p in "${packages[@]}"; do
  [[ " ${installed[*]} " == *" $p "* ]] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# FreeTDS registers itself as [FreeTDS]; the system speaks to the driver by the name "SQL Server".
if ! odbcinst -q -d -n "SQL Server" >/dev/null 2>&1; then
  lib=$(odbcinst -q -d -n FreeTDS 2>/dev/null | sed -n 's/^Driver=//p' | head -1)
  [ -n "$lib" ] || lib=$(dpkg -L tdsodbc | grep -m1 'libtdsodbc.so$')
  tmpl=$(mktemp)
  printf '[SQL Server]\nDescription=FreeTDS driver for Microsoft SQL Server\nDriver=%s\nUsageCount=1\n' "$lib" >"$tmpl"
  $SUDO odbcinst -i -d -f "$tmpl" >/dev/null
  rm -f "$tmpl"
fi
