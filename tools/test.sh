#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the tests; then runs the tests again
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and each libFuzzer target for a
# bounded time on its committed corpus.
#
#   SANITIZE=0   skips the sanitizer build and run
#   FUZZ=0       skips the fuzz targets;  FUZZ_SECONDS=N  seconds per target (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
JOBS="$(nproc)"
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS" --timeout 1200

SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0"

if [ "${SANITIZE:-1}" != 0 ]; then
  ASAN_DIR="${ASAN_BUILD_DIR:-build-asan}"
  # -O1 with line tables only: half the build time of an optimised build with full debug
  # information, and the reports still name file and line.
  cmake -S . -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=None -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$SAN_FLAGS -O1 -g1" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
  cmake --build "$ASAN_DIR" -j"$JOBS"
  ctest --test-dir "$ASAN_DIR" --output-on-failure -j"$JOBS" --timeout 1200 -E '^shell_under_xvfb$'
  # The window journeys under the virtual display: the X and GL driver modules that SDL loads
  # and unloads again leave a few allocations behind that no longer name their module, so no
  # suppression can match them; memory errors are still caught, leaks are not looked for here.
  if ctest --test-dir "$ASAN_DIR" -N -R '^shell_under_xvfb$' | grep -q 'Total Tests: 1'; then
    LSAN_OPTIONS="$LSAN_OPTIONS" ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
      ctest --test-dir "$ASAN_DIR" --output-on-failure --timeout 1200 -R '^shell_under_xvfb$'
  fi
fi

if [ "${FUZZ:-1}" != 0 ]; then
  FUZZ_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
  # clang 14 cannot build coroutines with its function-type check (-fsanitize=function) on; the
  # other UBSan checks stay.
  cmake -S . -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF -DKESTROVA_FUZZ=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
  cmake --build "$FUZZ_DIR" -j"$JOBS" --target fuzz_targets
  SECONDS_EACH="${FUZZ_SECONDS:-20}"
  pids=()
  for corpus in fuzz/corpus/*/; do
    name="$(basename "$corpus")"
    # New inputs go to a scratch folder; the committed corpus is only read.
    scratch="$FUZZ_DIR/corpus-$name"
    mkdir -p "$scratch"
    "$FUZZ_DIR/${name}_fuzz" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$FUZZ_DIR/crash-$name-" -print_final_stats=0 "$scratch" "$corpus" \
      >"$FUZZ_DIR/fuzz-$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  failed=0
  for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then
      echo "fuzz target ${entry#*:} failed; its log:" >&2
      tail -n 60 "$FUZZ_DIR/fuzz-${entry#*:}.log" >&2
      failed=1
    fi
  done
  [ "$failed" = 0 ] || exit 1
  echo "fuzz targets ran ${SECONDS_EACH}s each without a fault"
fi
