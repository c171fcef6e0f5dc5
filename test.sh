#!/usr/bin/env bash
# Set up (when needed), build and run every test: ./test.sh [ctest args...]
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
corvane_setup
# The suite runs as shards (a few processes per test program); they spend
# most of their time waiting on timers and Chromium, so twice as many run as
# there are processors. CORVANE_JOBS caps both the build's and the tests'
# parallel jobs on a shared machine.
if [ -n "${CORVANE_JOBS:-}" ]; then
  export CMAKE_BUILD_PARALLEL_LEVEL="$CORVANE_JOBS"
fi
corvane_build -DCORVANE_TEST_SHARDS=ON
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "$BUILD" --output-on-failure --parallel "${CORVANE_JOBS:-$(( $(nproc) * 2 ))}" "$@" || status=$?
# The programs' own output is long (Chromium's logging among it); repeat what
# failed where a reader of the run's tail finds it.
if [ "$status" -ne 0 ]; then
  log="$BUILD/Testing/Temporary/LastTest.log"
  echo "==== failed test cases"
  grep -hE '^\[  FAILED  \] [A-Za-z_]' "$log" | sort -u || true
  echo "==== their failures"
  grep -hE -A8 ': Failure$' "$log" | cut -c1-300 | head -120 || true
fi
exit "$status"
