#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-san and runs
# the whole test suite there:  tools/sanitize.sh [ctest args...]
# Any finding fails its test. Findings inside third-party libraries are suppressed, each with
# its reason, in tools/sanitize/*.supp; findings in our code are bugs to fix, not to suppress.
set -euo pipefail
source "$(dirname "$0")/common.sh"
corvane_setup
SAN="${CORVANE_SAN_BUILD_DIR:-$ROOT/build-san}"
JOBS="${CORVANE_JOBS:-3}"
if [ ! -f "$SAN/build.ninja" ]; then
  cmake -S "$ROOT" -B "$SAN" -G Ninja -DCORVANE_SANITIZE=ON
fi
nice cmake --build "$SAN" -j"$JOBS"

supp="$ROOT/tools/sanitize"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:strict_init_order=1:check_initialization_order=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"

# Tests that start Qt WebEngine (Chromium) in the test process: the preview suites (keys
# in the previews and the whole program's preview beside a page among them), the menu walks, which run the preview commands with the
# rest, and the suites of pages the program hosts (code tools, plug-in browsers and
# catalogue, the AI chat, the terminal). Chromium runs under ASan (its page processes are
# separate, uninstrumented programs), but it frees an object through a base class of
# another size inside libQt6WebEngineCore, which ASan reports as a new/delete type
# mismatch. That check can only be switched off for a whole process, so these tests run
# on their own with it off, and every other test keeps it.
browser='^((SeparatePreview|PageBridge|ChromiumDataPipe|PreviewInBrowser|PreviewWindow|PreviewKeys'
browser+='|MenuWalk|SearchMenuWalk|ProgramMenuWalk|CodeToolPage|CodeToolFaults|CodeToolRuns|CodeToolPackages'
browser+='|CodeToolDocumentRuns|ProgramCodeTools|PluginCatalog|BrowserObjects|ChatPanel|ChatFlows'
browser+='|AgentLaunch|TerminalLinks|TerminalPanel|AIChatCommand|SitePreview|PreviewWindowOnX11'
browser+='|PreviewPaneOnX11|PreviewSandbox|PreviewEngineLifetime|PreviewScripts|PreviewReturn)\.'
browser+='|WithDocuments\.ASecondTerminalDocksAsATabOfTheFirst$'
browser+='|AIProgram\.FilesAddedInTheChatGoInOneRequestNamedOnce$)'
# Every case that shows the program on X11 runs it as a child on a display of its own
# (testing_support::runChildTestOnX11), and that child preloads this library, which keeps
# every library loaded to the end (tools/sanitize/keep-loaded.c says why).
cc -shared -fPIC -o "$SAN/keep-loaded.so" "$supp/keep-loaded.c"
export CORVANE_X11_PRELOAD="$SAN/keep-loaded.so"
status=0
ctest --test-dir "$SAN" --output-on-failure --parallel "$JOBS" -E "$browser" "$@" || status=$?
# A test that starts Chromium but is missing above stops at that mismatch: those tests run
# again with the check off, and are named so that they join the list. Any other failure
# (a mismatch in our own code among them) still fails the run.
if [ "$status" -ne 0 ]; then
  mapfile -t found < <(python3 "$supp/chromium-mismatches.py" \
    "$SAN/Testing/Temporary/LastTest.log" "$SAN/Testing/Temporary/LastTestsFailed.log")
  missed=${found[0]:-} others=${found[1]:-1}
  if [ -n "$missed" ]; then
    echo "sanitize: add these tests, which start Chromium, to the list in tools/sanitize.sh:" \
      "$missed" >&2
    [ "$others" -eq 0 ] && status=0
    ASAN_OPTIONS="new_delete_type_mismatch=0:$ASAN_OPTIONS" \
      ctest --test-dir "$SAN" --output-on-failure --parallel "$JOBS" -R "^($missed)\$" || status=$?
  fi
fi
ASAN_OPTIONS="new_delete_type_mismatch=0:$ASAN_OPTIONS" \
  ctest --test-dir "$SAN" --output-on-failure --parallel "$JOBS" -R "$browser" "$@" \
  || status=$?
exit "$status"
