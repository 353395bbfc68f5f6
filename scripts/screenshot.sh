#!/usr/bin/env bash
# Writes a PNG of the program's main window: starts it under Xvfb with a fresh
# profile in which the first-start questions are already answered (as for a
# returning user), opens FILE when given, waits until no modal, progress or
# splash window is up (and, with --unfold, until the development is made),
# saves the window and quits. A run that does not get there ends with a
# message and no image.
# Usage: scripts/screenshot.sh [--unfold] OUT.png [FILE]
#   --unfold: unfolds FILE through the program's unfold command first.
#        scripts/screenshot.sh --dialogs OUTDIR
#   writes one PNG per modal dialog and check-box message box (offscreen).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = "--dialogs" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 --dialogs OUTDIR" >&2; exit 2; }
  "$here/scripts/setup.sh" >/dev/null
  mkdir -p "$2"
  dir="$(realpath "$2")"
  FOLDERON_DIALOG_SHOTS="$dir" QT_QPA_PLATFORM=offscreen LANG="${LANG:-ja_JP.UTF-8}" \
    "$here/build/app/folderon3"
  ls "$dir"/*.png
  exit 0
fi
if [ "${1:-}" = "--unfold" ]; then export FOLDERON_UNFOLD=1; shift; fi
[ $# -ge 1 ] || { echo "usage: $0 [--unfold] OUT.png [FILE]" >&2; exit 2; }
out="$(realpath -m "$1")"
shift
"$here/scripts/setup.sh" >/dev/null
exe="$here/build/app/folderon3"
rm -f "$out"
config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/zuziroreraz"
# bFirstLaunch = 0 (one byte) and no update check at start.
cat > "$config/zuziroreraz/フォルデロンデザイナー３高解像度対応版.ini" <<'INI'
[MyOptions]
bFirstLaunch=@ByteArray(\0)
bCheckNewVersionAtStart=@ByteArray(\0)

[Window]
left=0
top=0
right=1400
bottom=860
INI
XDG_CONFIG_HOME="$config" FOLDERON_SCREENSHOT="$out" \
  QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
  LANG="${LANG:-ja_JP.UTF-8}" \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$exe" "$@"
[ -s "$out" ] || { echo "screenshot.sh: no image written" >&2; exit 1; }
echo "$out"
