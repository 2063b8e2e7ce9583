#!/usr/bin/env bash
# check_install.sh <part> <build dir> <source dir> <desktop id> <version>
# Installs the build into a throw-away prefix and checks one part of the result:
#   desktop-files  the desktop entry, the AppStream metadata and the icons
#   man-pages      every manual page renders without a warning and names every command and option
#                  its tool's --help lists
#   programs       kovra --version / --help answer without a display, and kovra-demo sets up the
#                  demo (twice: the second run changes nothing), none of them touching a path in
#                  the source or build tree
#   package        cpack makes the Debian package with its control fields and the installed files
set -euo pipefail
part=$1 build=$(realpath "$2") source=$(realpath "$3") id=$4 version=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# The width and height a PNG file's header gives, as "WxH".
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

check_desktop_files() {
  local desktop=$prefix/share/applications/$id.desktop metainfo=$prefix/share/metainfo/$id.metainfo.xml
  desktop-file-validate "$desktop" || problem "desktop-file-validate $desktop"
  grep -qx 'Categories=Development;Database;.*' "$desktop" || problem "Categories do not start with Development;Database;"
  grep -qx "Icon=$id" "$desktop" || problem "the desktop entry does not name the icon $id"
  local report
  report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || problem "appstreamcli validate: $report"
  if grep -E '^[EWP]:' <<<"$report"; then problem "appstreamcli reports the issues above"; fi
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || problem "no launchable"
  grep -q "<release version=\"$version\"" "$metainfo" || problem "no release $version"
  # Every screenshot the metadata names is a picture of docs/.
  for shot in $(grep -o '[^/]*\.png</image>' "$metainfo" | sed 's#</image>##'); do
    [ -f "$source/docs/$shot" ] || problem "the screenshot $shot is not in docs/"
  done
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || problem "no scalable icon"
  for size in 16 22 24 32 48 64 128 256; do
    local png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    if [ ! -f "$png" ]; then problem "no ${size}px icon"; continue; fi
    [ "$(png_size "$png")" = "${size}x${size}" ] || problem "$png is $(png_size "$png")"
  done
}

# The words a manual page must name: the tool's commands and options as its own --help lists them.
help_words() {
  "$prefix/bin/$1" --help | grep -oE '(^  [a-z][a-z-]+)|((^|[ [,])-{1,2}[a-zA-Z][a-zA-Z-]*)' | sed 's/^[ [,]*//' | sort -u
}

check_man_pages() {
  for tool in kovra-store kovra-localdb kovra-demo; do
    local page=$prefix/share/man/man1/$tool.1.gz text warnings
    if [ ! -f "$page" ]; then problem "no manual page $page"; continue; fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || problem "man -l $page failed"
    [ -z "$warnings" ] || problem "$tool(1) renders with warnings: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx)
    local words
    words=$(help_words "$tool")
    [ -n "$words" ] || problem "$tool --help lists nothing"
    for word in $words; do
      grep -qF -- "$word" <<<"$text" || problem "$tool(1) does not name $word"
    done
    grep -q 'EXIT STATUS' <<<"$text" || problem "$tool(1) has no EXIT STATUS"
  done
  # Every command of kovra-store has its own entry.
  local store_text
  store_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/kovra-store.1.gz" 2>/dev/null | col -bx)
  for command in $("$prefix/bin/kovra-store" --help | sed -n 's/^  \([a-z-]*\) .*/\1/p'); do
    grep -qE "^       $command( |$)" <<<"$store_text" || problem "kovra-store(1) has no entry for $command"
  done
}

# Runs an installed program under strace from a folder outside both trees with a private home and
# no display; fails when any file access names a path in the source or build tree.
run_isolated() {
  local log=$work/trace.$RANDOM
  # LeakSanitizer cannot run under strace (a sanitizer build of the tests): leaks are looked for
  # by the other tests.
  (cd "$work/home" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -e trace=%file,%process -o "$log" "$@")
  local rc=$?
  if grep -qF -e "$source" -e "$build" "$log"; then
    grep -F -m5 -e "$source" -e "$build" "$log"
    problem "$* reached into the source or build tree"
  fi
  return $rc
}

check_programs() {
  mkdir -p "$work/home"
  local out
  out=$(run_isolated "$prefix/bin/kovra" --version) || problem "kovra --version failed"
  [ "$out" = "KOVRA $version" ] || problem "kovra --version said '$out'"
  out=$(run_isolated "$prefix/bin/kovra" --help) || problem "kovra --help failed"
  grep -q '^Usage: kovra' <<<"$out" || problem "kovra --help said '$out'"
  out=$(run_isolated "$prefix/bin/kovra-demo" 2>&1) || problem "kovra-demo failed: $out"
  grep -q 'Created the embedded database KovraDemo' <<<"$out" || problem "kovra-demo said '$out'"
  out=$(run_isolated "$prefix/bin/kovra-localdb" run -d KovraDemo /dev/stdin <<<'SELECT COUNT(*) AS n FROM dbo.Orders' 2>&1) ||
    problem "the demo database cannot be queried: $out"
  out=$(run_isolated "$prefix/bin/kovra-demo" 2>&1) || problem "kovra-demo failed the second time: $out"
  [ "$out" = 'The demo project "KOVRA Demo" is ready.' ] || problem "the second kovra-demo said '$out'"
  [ -d "$work/home/data/kovra/demo/store" ] || problem "no demo store in the private home"
}

check_package() {
  (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || { problem "cpack -G DEB failed"; return; }
  local deb
  deb=$(ls "$work/package"/kovra_"$version"_*.deb)
  [ "$(dpkg-deb -f "$deb" Package)" = kovra ] || problem "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || problem "package version"
  [ "$(dpkg-deb -f "$deb" Section)" = devel ] || problem "package section"
  # grep reads the whole field (no -q): stopping at the first match could end dpkg-deb by a broken
  # pipe while it still writes, which pipefail counts as a failure.
  dpkg-deb -f "$deb" Maintainer | grep '<.*@.*>' >/dev/null || problem "no maintainer address"
  dpkg-deb -f "$deb" Description | grep 'SQL Server' >/dev/null || problem "no description"
  # The dependencies come from the libraries the programs link.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libqt6widgets6 libqt6core6 libsqlite3-0 libodbc2 libc6; do
    grep -q "$library" <<<"$depends" || problem "Depends lacks $library: $depends"
  done
  local files
  files=$(dpkg-deb -c "$deb")
  for file in ./usr/bin/kovra ./usr/bin/kovra-store ./usr/bin/kovra-localdb ./usr/bin/kovra-demo \
    ./usr/share/kovra/help/KovraHelp.htm "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" ./usr/share/man/man1/kovra-store.1.gz; do
    grep -q " $file\$" <<<"$files" || problem "the package lacks $file"
  done
}

case "$part" in
  desktop-files) check_desktop_files ;;
  man-pages) check_man_pages ;;
  programs) check_programs ;;
  package) check_package ;;
  *) echo "unknown part $part" >&2; exit 2 ;;
esac
exit $fail
