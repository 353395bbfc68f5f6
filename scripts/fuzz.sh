#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (in build-fuzz), then
#   scripts/fuzz.sh READER SECONDS   fuzzes one reader for that long
#                                    (READER: obj, mtl, stl_ascii, stl_binary, ...)
#   scripts/fuzz.sh seeds            replays every seed corpus once (ctest -L fuzz)
# New inputs go to build-fuzz/corpus-READER, crashes to build-fuzz/artifacts-READER;
# the seed corpus in fuzz/corpus/READER is only read. An input that runs longer
# than 10 s counts as a failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FOLDERON_FUZZ_BUILD:-$here/build-fuzz}"

usage() {
  echo "usage: $0 READER SECONDS | $0 seeds" >&2
  echo "readers: $(cd "$here/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
}
[ $# -ge 1 ] || usage

if ! command -v clang++ >/dev/null; then
  echo "clang++ is needed for the fuzz targets" >&2
  exit 1
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFOLDERON_HEADLESS_ONLY=ON -DFOLDERON_SANITIZE=ON -DFOLDERON_FUZZ=ON -DFOLDERON_BENCH=OFF \
    "${launcher[@]}"
fi
targets=$(cd "$here/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1

if [ "$1" = seeds ]; then
  # shellcheck disable=SC2086
  cmake --build "$build" --target $targets
  ctest --test-dir "$build" -L fuzz --output-on-failure -j "$(nproc)"
  exit
fi

[ $# -eq 2 ] || usage
reader="$1"
seconds="$2"
[ -f "$here/fuzz/fuzz_$reader.cpp" ] || usage
cmake --build "$build" --target "fuzz_$reader"
work="$build/corpus-$reader"
artifacts="$build/artifacts-$reader"
mkdir -p "$work" "$artifacts"
seeds=()
[ -d "$here/fuzz/corpus/$reader" ] && seeds=("$here/fuzz/corpus/$reader")
exec "$build/fuzz/fuzz_$reader" "$work" "${seeds[@]}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/"
