#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in build/ and once more
# under AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/; then runs each
# fuzz target with libFuzzer for a bounded time (build-fuzz/, clang).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$shellbench_root"

shellbench_ensure_packages

echo "== build (build/)"
shellbench_build build
echo "== tests (build/)"
(cd build && ctest --output-on-failure --parallel "$(nproc)")

echo "== build under AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
shellbench_build build-sanitize -- -DSHELLBENCH_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== tests under the sanitizers (build-sanitize/)"
# Qt and fontconfig keep caches that live until exit; leaks are not what this run checks.
# A worker that still uses a finished function's locals is caught as well.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest --output-on-failure --parallel "$(nproc)")

echo "== fuzz targets with libFuzzer (build-fuzz/)"
# Each starts from its corpus in tests/fuzz/corpus and adds what it finds to a scratch
# directory; an input that fails is written to build-fuzz/findings/: add it to the corpus
# once mended, and ctest runs it from then on.
fuzz_seconds=${SHELLBENCH_FUZZ_SECONDS:-25}
CC=clang-14 CXX=clang++-14 shellbench_build build-fuzz -- -DSHELLBENCH_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Debug
mkdir -p build-fuzz/findings
for target in layout description hostnames; do
  echo "-- fuzz_$target for $fuzz_seconds s"
  scratch=$(mktemp -d)
  build-fuzz/bin/fuzz_$target -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
    "$scratch" "tests/fuzz/corpus/$target"
  rm -rf "$scratch"
done
