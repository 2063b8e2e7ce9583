#!/usr/bin/env bash
# The include check must reject a deliberate violation: a small source tree with one file of each
# kind of fault and clean files. Argument: the Qt include root.
set -uo pipefail
here="$(dirname "$0")"
out=$("$here/check_layer_includes.sh" "$here/layering_violation" "$1")
rc=$?
echo "$out"
[ "$rc" -eq 1 ] || { echo "expected the check to fail (exit 1), got $rc"; exit 1; }
for expected in 'src/core/bad/Bad.h:4 includes <QWidget>' \
  'src/platform/bad/Bad.cpp:2 includes <core/common/Guard.h>' \
  'src/tools/bad/bad.cpp:2 includes <app/mainwindow/mdiMain.h>' \
  'src/tools/bad/bad.cpp:3 includes <QtGui/QIcon>' \
  'src/app/bad/Bad.cpp:2 includes <platform/registry/Registry.h>' \
  'src/app/bad/Bad.cpp:3 includes <platform/dataaccess/Connection.h>'; do
  grep -qF "$expected" <<<"$out" || { echo "missing: $expected"; exit 1; }
done
if grep -qE 'core/ok|app/ok' <<<"$out"; then
  echo "a clean file was reported"
  exit 1
fi
echo "the deliberate violation is rejected"
