#!/usr/bin/env bash
# Builds everything with ThreadSanitizer in build-tsan and runs the whole test suite there:
#   tools/sanitize-thread.sh [ctest args...]
# Any finding fails its test (the program then ends with ThreadSanitizer's exit code).
# Findings inside Qt or Chromium are suppressed, each with its reason, in
# tools/sanitize/tsan.supp; races in our code are bugs to fix, not to suppress.
set -euo pipefail
source "$(dirname "$0")/common.sh"
corvane_setup
TSAN="${CORVANE_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
JOBS="${CORVANE_JOBS:-3}"
if [ ! -f "$TSAN/build.ninja" ]; then
  cmake -S "$ROOT" -B "$TSAN" -G Ninja -DCORVANE_TSAN=ON
fi
nice cmake --build "$TSAN" -j"$JOBS"

supp="$ROOT/tools/sanitize"
# Chromium's page processes are separate programs and not instrumented; the browser's
# own threads run in the test process through libQt6WebEngineCore.
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
ctest --test-dir "$TSAN" --output-on-failure --parallel "$JOBS" "$@"
