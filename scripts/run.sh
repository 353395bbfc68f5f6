#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
# Usage: scripts/run.sh [FILE]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
exe="${FOLDERON_BUILD_DIR:-$here/build}/app/folderon3"
if [ ! -x "$exe" ]; then
  echo "run.sh: $exe was not built" >&2
  exit 1
fi
exec "$exe" "$@"
