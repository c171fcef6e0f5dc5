#!/usr/bin/env bash
# Runs test programs again and again, several copies at once, to bring out what only load
# and timing show (a race, a wait that is too short, a crash on a busy machine):
#
#   tools/repeat-tests.sh [-n REPEATS] [-c COPIES] [-f GTEST_FILTER] [-b BUSY] [-t SECONDS]
#                         PROGRAM...
#
# PROGRAM is a folder name (shell, agents, ai ...) or a path to a test binary; the default
# build is build/bin. Defaults: 20 repeats, 3 copies, the whole program, no busy loops,
# 1800 s per run. -b starts BUSY processor-bound loops (at the lowest priority) for the
# run's length, for when the machine is quiet. Each copy has a HOME, TMPDIR and XDG folders
# of its own, so the copies share no settings, recovery copies or temporary files. Every
# run is a new process: a crash ends that run, not the copy. A failed run keeps its whole
# log; the summary names each failure's cases (or the signal that ended it), and the load
# (uptime) at the start and the end.
#
# Environment: CORVANE_REPEAT_DIR (where copies and logs go; default a new folder under
# /tmp, kept), CORVANE_BUILD_DIR (default build).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
repeats=20 copies=3 filter='' busy=0 limit=1800
while getopts 'n:c:f:b:t:' opt; do
  case "$opt" in
    n) repeats=$OPTARG ;;
    c) copies=$OPTARG ;;
    f) filter=$OPTARG ;;
    b) busy=$OPTARG ;;
    t) limit=$OPTARG ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { sed -n '2,17p' "$0" >&2; exit 2; }
bin="${CORVANE_BUILD_DIR:-$root/build}/bin"
out="${CORVANE_REPEAT_DIR:-$(mktemp -d /tmp/corvane-repeat.XXXXXX)}"
mkdir -p "$out"

busy_pids=()
stop_busy() {
  for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null; done
  busy_pids=()
}
trap 'stop_busy' EXIT
for ((i = 0; i < busy; i++)); do
  nice -n 19 bash -c 'while :; do :; done' &
  busy_pids+=($!)
done

# One copy: REPEATS runs of the program, one after the other, in the copy's own folders.
run_copy() {
  local exe=$1 name=$2 copy=$3
  local keep="$out/$name/copy$copy"
  # The copy's folders sit at a short path: the program's sockets go below its runtime
  # folder, and a socket's path may not pass 107 bytes. Cases that play another user
  # reach their files through the copy's folders, open to all as /tmp is.
  local home
  home=$(mktemp -d /tmp/crep.XXXXXX)
  mkdir -p "$keep/logs" "$home/tmp" "$home/run"
  chmod 755 "$home"
  chmod 1777 "$home/tmp"
  chmod 700 "$home/run"
  : > "$keep/results"
  for ((r = 1; r <= repeats; r++)); do
    rm -rf "$home/tmp"/* "$home/run"/* "$home/.config" "$home/.local" "$home/.cache" 2>/dev/null
    local log="$keep/logs/run$r.log" args=()
    [ -n "$filter" ] && args+=("--gtest_filter=$filter")
    local t0=$SECONDS
    (cd "$(dirname "$exe")" && \
      env HOME="$home" TMPDIR="$home/tmp" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_RUNTIME_DIR="$home/run" CORVANE_TEST_HOME= \
        QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
        timeout -k 30 "$limit" nice "$exe" "${args[@]}") > "$log" 2>&1
    local rc=$?
    if [ "$rc" -eq 0 ]; then
      echo "$r pass $((SECONDS - t0))s" >> "$keep/results"
      rm -f "$log"
    else
      local why
      why=$(grep -a '^\[  FAILED  \] [A-Za-z]' "$log" | grep -v ' tests\?, listed' \
            | sed 's/^\[  FAILED  \] //; s/ (.*//' | sort -u | tr '\n' ' ')
      if [ -z "$why" ]; then
        if [ "$rc" -eq 124 ]; then why="timed out after ${limit}s"
        elif [ "$rc" -gt 128 ]; then why="signal $((rc - 128)) ($(kill -l $((rc - 128))))"
        else why="exit $rc"; fi
        why+=" in $(grep -a '^\[ RUN      \]' "$log" | tail -1 | sed 's/^\[ RUN      \] //')"
      fi
      echo "$r FAIL $((SECONDS - t0))s $why log: $log" >> "$keep/results"
    fi
  done
  rm -rf "$home"
}

# The rest is one block, read whole before it runs: the script may change on disk (a branch
# checked out, an edit) during a run of hours.
{
echo "repeat: $repeats x $copies copies, results in $out"
echo "load at start: $(uptime)"
summary="$out/summary"
: > "$summary"
status=0
for prog in "$@"; do
  exe=$prog
  [ -f "$exe" ] && [ -x "$exe" ] || exe="$bin/corvane_${prog}_tests"
  [ -x "$exe" ] || { echo "repeat: no test program $prog" >&2; status=2; continue; }
  # Each run starts from the program's own folder: a relative path would not reach it.
  exe=$(realpath "$exe")
  name=$(basename "$exe")
  t0=$SECONDS
  pids=()
  for ((c = 1; c <= copies; c++)); do
    run_copy "$exe" "$name" "$c" &
    pids+=($!)
  done
  wait "${pids[@]}"
  fails=$(cat "$out/$name"/copy*/results | grep -c ' FAIL ')
  runs=$(cat "$out/$name"/copy*/results | wc -l)
  line="$name: $runs runs ($repeats x $copies), $fails failed, $((SECONDS - t0))s, load: $(uptime | sed 's/.*average: //')"
  echo "$line" | tee -a "$summary"
  grep -H ' FAIL ' "$out/$name"/copy*/results | sed "s|^$out/||" | tee -a "$summary"
  [ "$fails" -eq 0 ] || status=1
done
echo "load at end: $(uptime)"
exit "$status"
}
