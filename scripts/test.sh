#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in build/ and once more
# under AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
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
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest --output-on-failure --parallel "$(nproc)")
