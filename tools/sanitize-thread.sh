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
# Qt, Chromium (libQt6WebEngineCore, whose browser threads run in the test process), GLib,
# D-Bus and Mesa are not instrumented: what they do to memory through the calls the
# sanitizer intercepts (free, memcpy, the pthread calls of their own locks) would read as
# races with nothing ordering them, so calls from uninstrumented libraries are ignored.
# Races between two accesses of our own code are still found. The tests that run a
# routine in a forked child (a full disk, another user) start threads there, which the
# sanitizer refuses by default in a child of a process with threads.
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:ignore_noninstrumented_modules=1:die_after_fork=0:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
ctest --test-dir "$TSAN" --output-on-failure --parallel "$JOBS" "$@"
