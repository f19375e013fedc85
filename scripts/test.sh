#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in build/ and once more
# under AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/; then runs each
# fuzz target with libFuzzer for a bounded time (build-fuzz/, clang). A failing test or
# fuzz target does not stop the run: it ends with every case that was skipped and why, and
# one verdict line; the exit status is 1 when anything failed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$shellbench_root"

shellbench_ensure_packages

# What this run keeps for itself: mktemp makes it with a name no one can guess, mode 0700,
# owned by the user; it goes when the script ends.
session=$(mktemp -d "${TMPDIR:-/tmp}/shellbench-test.XXXXXXXX")
trap 'rm -rf "$session"' EXIT
trap 'exit 130' INT TERM
# The tests get a runtime directory of their own, as a login session would give them: not
# the desktop's (a test never leaves anything in it), and not Qt's fallback in /tmp, which
# would stay behind.
export XDG_RUNTIME_DIR=$session/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

failed=0
verdicts=()

# run_ctest DIR: runs every test in DIR; its verdict ("80/80 tests passed") joins verdicts.
run_ctest() {
  local dir=$1 status=0 closing
  (cd "$dir" && ctest --output-on-failure --parallel "$(nproc)") | tee "$session/ctest.out" ||
    status=$?
  closing=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' \
    "$session/ctest.out" | tail -n 1 || true)
  if [[ $closing =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    verdicts+=("$dir/ $((BASH_REMATCH[2] - BASH_REMATCH[1]))/${BASH_REMATCH[2]} tests passed")
  else
    verdicts+=("$dir/ ctest ended without a result (status $status)")
  fi
  [ "$status" -eq 0 ] || failed=1
}

# skipped_cases DIR: each case that ctest's last run in DIR skipped, as "test: case: why".
# Qt Test writes "SKIP   : tst_X::f(row) why"; Python's unittest (verbosity 2) writes
# "test_f (module.Class.test_f) ... skipped 'why'", with the docstring's first line
# between the name and the dots when there is one: that case is "Class.test_f".
skipped_cases() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
    /^SKIP   : / {
      line = substr($0, 10)
      if (match(line, /^[^ ]+::[^(]*\([^)]*\) /)) {
        print test ": " substr(line, 1, RLENGTH - 1) ": " substr(line, RLENGTH + 1)
      } else {
        print test ": " line
      }
      next
    }
    /^[A-Za-z_][A-Za-z_0-9]* \([^ ]+\)/ {
      inner = substr($2, 2, length($2) - 2)
      parts = split(inner, part, ".")
      named = (part[parts] == $1 ? part[parts - 1] : part[parts]) "." $1
    }
    / \.\.\. skipped .*$/ {
      why = $0
      sub(/^.* \.\.\. skipped /, "", why)
      gsub(/^'\''|'\''$/, "", why)
      print test ": " named ": " why
    }
  ' "$log"
}

echo "== build (build/)"
shellbench_build build
echo "== tests (build/)"
run_ctest build

echo "== build under AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
shellbench_build build-sanitize -- -DSHELLBENCH_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== tests under the sanitizers (build-sanitize/)"
# Qt and fontconfig keep caches that live until exit; leaks are not what this run checks.
# A worker that still uses a finished function's locals is caught as well.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest build-sanitize

echo "== fuzz targets with libFuzzer (build-fuzz/)"
# Each starts from its corpus in tests/fuzz/corpus and adds what it finds to a scratch
# directory; an input that fails is written to build-fuzz/findings/: add it to the corpus
# once mended, and ctest runs it from then on. libFuzzer's output goes to
# build-fuzz/fuzz_<target>.log; a failing target's report is printed.
fuzz_seconds=${SHELLBENCH_FUZZ_SECONDS:-25}
CC=clang-14 CXX=clang++-14 shellbench_build build-fuzz -- -DSHELLBENCH_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Debug
mkdir -p build-fuzz/findings
fuzz_runs=()
for target in layout description hostnames; do
  echo "-- fuzz_$target for $fuzz_seconds s"
  log=build-fuzz/fuzz_$target.log
  scratch=$(mktemp -d "$session/fuzz.XXXXXXXX")
  status=0
  build-fuzz/bin/fuzz_$target -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
    "$scratch" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    fuzz_runs+=("$target ${runs:-?} runs")
    echo "   ${runs:-?} runs, no finding"
  else
    failed=1
    fuzz_runs+=("$target FAILED (status $status)")
    # The report without libFuzzer's progress lines; the whole output stays in the log.
    grep -Ev '^#[0-9]+[[:space:]]' "$log" || true
    echo "   fuzz_$target failed (status $status); its whole output: $log"
  fi
done

skips=$( (skipped_cases build; skipped_cases build-sanitize) | sort -u)
skip_count=0
echo "== skipped cases, and why"
if [ -n "$skips" ]; then
  skip_count=$(printf '%s\n' "$skips" | wc -l)
  printf '%s\n' "$skips" | sed 's/^/  /'
else
  echo "  none"
fi
fuzz_summary=$(IFS=,; echo "${fuzz_runs[*]}" | sed 's/,/, /g')
echo "== verdict: ${verdicts[0]}; ${verdicts[1]}; fuzz: $fuzz_summary;" \
  "$skip_count cases skipped (listed above)"
exit "$failed"
