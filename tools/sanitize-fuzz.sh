#!/usr/bin/env bash
# Builds every fuzzer (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each over its corpus (<folder>/fuzz/corpus/<fuzzer>/, which the test
# suite replays), seeds and dictionary for a while:
#
#   tools/sanitize-fuzz.sh [SECONDS]   # seconds per fuzzer, default 5; as many
#                                      # fuzzers at a time as there are processors
#   tools/sanitize-fuzz.sh --build-only
#
# Any finding (a crash, a leak, undefined behaviour, a time-out) fails the run; libFuzzer
# writes the input that found it beside the log (printed at the end): add it to the
# fuzzer's corpus with its fix. CI runs it with
# CORVANE_FUZZ_QUICK=1: unoptimised, which halves the build and still runs every seed.
# Environment: CORVANE_FUZZ_BUILD_DIR (default build-fuzz), CORVANE_JOBS (build jobs).
set -euo pipefail
source "$(dirname "$0")/common.sh"
corvane_setup
FUZZ="${CORVANE_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
build_only=0
if [ "${1:-}" = --build-only ]; then
  build_only=1
  shift
fi
seconds="${1:-5}"

if [ ! -f "$FUZZ/build.ninja" ]; then
  flags=()
  if [ "${CORVANE_FUZZ_QUICK:-0}" = 1 ]; then
    flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1")
  fi
  cmake -S "$ROOT" -B "$FUZZ" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCORVANE_FUZZ=ON -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=OFF "${flags[@]}"
fi

# One line a fuzzer: its name, its folder, its dictionary (in <folder>/fuzz/), the
# longest input it is given and more seed folders (":"-separated, under the
# source root; "-" for none). Every fuzzer starts from its corpus,
# <folder>/fuzz/corpus/<name>/, which the test suite replays on every run.
fuzzers=(
  "fuzz_html_items language html.dict 65536 language/tests/fixtures/pages"
  "fuzz_js_outline language js.dict 65536 language/tests/fixtures/pages"
  "fuzz_php_parser language php.dict 8192 -"
  "fuzz_css_outline language css.dict 65536 -"
  "fuzz_css_validator language css.dict 65536 language/fuzz/corpus/fuzz_css_outline"
  "fuzz_rtf_reader editor rtf.dict 8192 -"
)
# A fuzzer added to the build without a line here would go unrun.
built=$(cd "$ROOT" && git ls-files '*/fuzz/*.cpp' | xargs -n1 basename | sed 's/\.cpp$//' | sort)
listed=$(printf '%s\n' "${fuzzers[@]}" | cut -d' ' -f1 | sort)
if [ "$built" != "$listed" ]; then
  echo "tools/sanitize-fuzz.sh: the fuzzers built and the fuzzers listed differ:" >&2
  diff <(echo "$built") <(echo "$listed") >&2 || true
  exit 1
fi

started=$SECONDS
nice cmake --build "$FUZZ" --parallel "${CORVANE_JOBS:-$(nproc)}" --target $listed
echo "== fuzzers built in $((SECONDS - started)) s"
if [ "$build_only" = 1 ]; then
  exit 0
fi
started=$SECONDS

supp="$ROOT/tools/sanitize"
# A quarantine of 32 MB, not the default 256: the style sheet parsers allocate some 70 MB
# a long input, in strings of every size, and the sanitizer's allocator keeps every page it
# ever gave a size class, so with the default quarantine the fuzzer's resident size climbs
# past its 2 GB limit within 15 minutes while the parsers' own live heap stays under 1 MB
# (an uninstrumented run of the same inputs, in one process, peaks at 31 MB). 32 MB still
# holds a freed block back for hundreds of thousands of allocations.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=32:allocator_release_to_os_interval_ms=1000:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

# An input that runs longer than this is a finding. The quick (unoptimised) build runs
# five to six times slower than the optimised one, so it gets as much more time: the
# corpus's slowest sheet takes 2.4 s in the optimised build and 12.7 s in the quick one.
timeout=10
if [ "${CORVANE_FUZZ_QUICK:-0}" = 1 ]; then
  timeout=60
fi

work="$(mktemp -d /tmp/corvane-fuzz.XXXXXX)"
# run_fuzzer NAME FOLDER DICT MAXLEN SEEDS: one fuzzer over its corpus and
# seeds; its log goes to $work/NAME.log and its exit status to $work/NAME.status.
run_fuzzer() {
  local name=$1 folder=$2 dict=$3 maxlen=$4 seeds=$5
  local scratch="$work/$name" rc=0
  mkdir -p "$scratch"
  # New inputs go to the first folder, a scratch one; the corpus and the
  # seeds are only read.
  local dirs=("$scratch" "$ROOT/$folder/fuzz/corpus/$name") more d
  if [ "$seeds" != - ]; then
    IFS=: read -r -a more <<< "$seeds"
    for d in "${more[@]}"; do dirs+=("$ROOT/$d"); done
  fi
  "$FUZZ/bin/$name" -max_total_time="$seconds" -max_len="$maxlen" -timeout="$timeout" \
    -rss_limit_mb=2048 -dict="$ROOT/$folder/fuzz/$dict" -artifact_prefix="$work/$name-" \
    -print_final_stats=1 "${dirs[@]}" > "$work/$name.log" 2>&1 || rc=$?
  echo "$rc" > "$work/$name.status"
}
# Each fuzzer is one process on one processor for SECONDS: they run as many at
# a time as there are processors (CORVANE_JOBS caps it).
jobs_max="${CORVANE_JOBS:-$(nproc)}"
for line in "${fuzzers[@]}"; do
  read -r name folder dict maxlen seeds <<< "$line"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
    wait -n || true
  done
  run_fuzzer "$name" "$folder" "$dict" "$maxlen" "$seeds" &
done
wait
status=0
for line in "${fuzzers[@]}"; do
  read -r name folder _ <<< "$line"
  echo "== $name: $seconds s"
  if [ "$(cat "$work/$name.status")" != 0 ]; then
    status=1
    tail -n 60 "$work/$name.log"
    echo "== $name failed; its log and the input that failed are in $work:" >&2
    echo "   add the input to $folder/fuzz/corpus/$name/ with its fix" >&2
  else
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
  fi
done
echo "== fuzzers run in $((SECONDS - started)) s"
if [ "$status" -eq 0 ]; then
  rm -rf "$work"
fi
exit "$status"
