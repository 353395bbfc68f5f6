#!/usr/bin/env bash
# Runs the random test of the real window over many seeds, one program run
# per seed under Xvfb, for as long as asked, and lists the seeds that failed
# (their output is kept in the log folder).
# Usage: scripts/random-window.sh [minutes=10] [first seed=100] [steps=400]
# Environment: BUILD (default build; build-asan runs it under the sanitizers),
#              LOGS (default: a new temporary folder).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-10}"
seed="${2:-100}"
steps="${3:-400}"
build="${BUILD:-$here/build}"
program="$build/tests/random_window_tests"
logs="${LOGS:-$(mktemp -d /tmp/random-window.XXXXXX)}"
mkdir -p "$logs"
if [ ! -x "$program" ]; then
  echo "random-window: $program is not built (cmake --build $build --target random_window_tests)" >&2
  exit 2
fi
export QT_QPA_PLATFORM=xcb
# The GL and display libraries leave blocks the leak checker cannot tell
# from ours (see tests/CMakeLists.txt); everything else is checked.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export FOLDERON_RANDOM_STEPS="$steps"

end=$(( $(date +%s) + minutes * 60 ))
failed=()
runs=0
while [ "$(date +%s)" -lt "$end" ]; do
  log="$logs/seed-$seed.log"
  if FOLDERON_RANDOM_SEEDS="$seed" xvfb-run -a -s "-screen 0 1600x1000x24" "$program" >"$log" 2>&1; then
    rm -f "$log"
  else
    failed+=("$seed")
    echo "seed $seed failed: $log"
    grep -m4 -E "step [0-9]+:|changed the work file|Failure|ERROR: AddressSanitizer|runtime error" "$log" | sed 's/^/  /'
  fi
  runs=$((runs + 1))
  seed=$((seed + 1))
done
echo "random-window: $runs seeds of $steps steps, ${#failed[@]} failed${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
