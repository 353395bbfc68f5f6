#!/usr/bin/env bash
# Installs every Debian package the program, its tests and benchmarks need
# (idempotent: one quick dpkg query first), then configures and builds
# (nothing when no file changed since the last build).
# Usage: scripts/setup.sh [--no-build]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev libqt6opengl6-dev qt6-base-dev-tools libqt6svg6 qt6-image-formats-plugins
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils xvfb xauth
  zlib1g-dev libtinyxml-dev libzip-dev libjpeg-dev libpng-dev libtiff-dev
  fonts-ipafont-gothic
  qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  poppler-utils ghostscript emf2svg zip unzip assimp-utils locales
  python3-ezdxf fonts-liberation2
  libasound2-dev
)

# One query for all of them (a query per package costs seconds).
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so that tests can show numbers in files do
# not follow the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  $sudo_cmd locale-gen >/dev/null
fi

[ "${1:-}" = "--no-build" ] && exit 0

build="${FOLDERON_BUILD_DIR:-$here/build}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
fi
# Nothing in the tree newer than the last complete build: nothing to build.
# (A find is a few milliseconds; the build tool's own check re-runs CMake's
# glob checks and costs a large part of a second.)
stamp="$build/.built"
if [ -f "$stamp" ] && [ -z "$(find "$here" \( -path "$here/.git" -o -path "$here/build*" -o -path "$build" \) \
    -prune -o -newer "$stamp" -print -quit)" ]; then
  exit 0
fi
touch "$stamp.next"
cmake --build "$build" -j "$(nproc)"
mv "$stamp.next" "$stamp"
