#!/usr/bin/env bash
# Below src/app nothing may include a Qt GUI, Widgets or QScintilla header or a header of src/app,
# and src/platform may not include src/core: the link check alone would miss a header-only use.
# src/app reaches src/platform only through core, except for the headers listed in app_platform.
# Arguments: the source root (the folder holding platform/, core/, app/, tools/) and the Qt include
# root (the folder holding QtCore/, QtWidgets/, ...). Prints every offending line; exit 1 if any.
set -euo pipefail
src="$1"
qt="$2"
gui_modules=(QtGui QtWidgets QtPrintSupport QtSvg QtSvgWidgets QtOpenGL QtOpenGLWidgets Qsci)

# The header names of the GUI modules, as they may be included without their folder (<QWidget>).
forbidden=$(mktemp)
trap 'rm -f "$forbidden"' EXIT
for m in "${gui_modules[@]}"; do
  [ -d "$qt/$m" ] && ls "$qt/$m"
done | sort -u >"$forbidden"
[ -s "$forbidden" ] || { echo "no Qt GUI headers found below $qt"; exit 2; }

# The platform headers a window may include, each for what core does not (and need not) wrap.
declare -A app_platform=(
  [platform/base/KovraError.h]="the error every layer raises: windows catch it to show its text"
  [platform/base/Clock.h]="the one source of the current time, which tests set"
  [platform/base/AtomicFile.h]="the text editor writes the file the user chose, whole or not at all"
  [platform/base/ProcessMemory.h]="start-up tunes the process's memory allocator"
  [platform/help/HelpFiles.h]="the help window finds the installed help pages"
)

status=0
while IFS= read -r -d '' file; do
  rel="${file#"$src"/}"
  layer="${rel%%/*}"
  while IFS=: read -r line path; do
    base="${path##*/}"
    bad=""
    case "$path" in
      app/*) [ "$layer" != app ] && bad="a header of src/app" ;;
      QtGui/* | QtWidgets/* | QtPrintSupport/* | QtSvg/* | QtSvgWidgets/* | QtOpenGL/* | QtOpenGLWidgets/* | Qsci/*)
        [ "$layer" != app ] && bad="a Qt GUI header" ;;
      core/*) [ "$layer" = platform ] && bad="a header of src/core" ;;
      platform/*) [ "$layer" = app ] && [ -z "${app_platform[$path]+x}" ] &&
        bad="a platform header that src/app may not use (it goes through src/core)" ;;
    esac
    if [ -z "$bad" ] && [ "$layer" != app ] && [ "$path" = "$base" ] && grep -qxF "$base" "$forbidden"; then
      bad="a Qt GUI header"
    fi
    if [ -n "$bad" ]; then
      case "$bad" in
        "a platform header"*) echo "src/$rel:$line includes <$path>, $bad" ;;
        *) echo "src/$rel:$line includes <$path>, $bad: only src/app may" ;;
      esac
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" |
    sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1:\2/')
done < <(find "$src/platform" "$src/core" "$src/tools" "$src/app" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)
[ "$status" -eq 0 ] && echo "nothing below src/app includes a Qt GUI header or a header of src/app, and src/app" \
  "includes no platform header outside its list"
exit "$status"
