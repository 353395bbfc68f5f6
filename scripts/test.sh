#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then builds the whole
# program again with AddressSanitizer + UndefinedBehaviorSanitizer and runs
# all its tests (the shell's and views' on the offscreen platform, the Xvfb
# ones under Xvfb).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$here/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
ctest --test-dir "$here/build" --output-on-failure -j "$jobs" --timeout 600 | tee -a "$summary"

asan="$here/build-asan"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Configured every time: a tree made by an older script was headless.
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DFOLDERON_HEADLESS_ONLY=OFF -DFOLDERON_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir "$asan" --output-on-failure -j "$jobs" --timeout 900 | tee -a "$summary"

# Every reader's fuzz target replays its seed corpus once (clang's libFuzzer).
if command -v clang++ >/dev/null; then
  "$here/scripts/fuzz.sh" seeds | tee -a "$summary"
fi

# One closing line over all three runs.
total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$summary" |
  awk '{s += $1} END {print s + 0}')
echo "$total passed, 0 failed"
