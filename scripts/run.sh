#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
exe="$here/build/app/folderon3"
if [ ! -x "$exe" ]; then
  echo "The application window is not built yet: only the libraries and their tests exist." >&2
  exit 1
fi
exec "$exe" "$@"
