#!/usr/bin/env bash
# Times what CI does on a two-core machine: a clean clone of this repository's
# HEAD, then .ci/run, pinned to two cores.
#
#   tools/measure-ci.sh cold   # ccache off: every unit compiled
#   tools/measure-ci.sh warm   # ccache on, as filled by an earlier build in
#                              # another folder (run "cold" with CCACHE_DISABLE
#                              # unset, or build once elsewhere, first)
#
# Environment: CORVANE_MEASURE_CPUS (default "0,1"), CORVANE_MEASURE_DIR (where
# the clone goes; default a fresh folder under /tmp, removed afterwards unless
# CORVANE_MEASURE_KEEP=1).
# Prints the wall time of the whole run, of configure+build and of the tests,
# the compile, moc and link shares of the build (from .ninja_log), the units
# that missed the compiler cache, and the ten slowest build steps and tests.
set -euo pipefail
mode="${1:?usage: tools/measure-ci.sh cold|warm}"
here="$(cd "$(dirname "$0")/.." && pwd)"
cpus="${CORVANE_MEASURE_CPUS:-0,1}"
dir="${CORVANE_MEASURE_DIR:-$(mktemp -d /tmp/corvane-ci.XXXXXX)}"

case "$mode" in
  cold) export CCACHE_DISABLE=1 ;;
  warm) unset CCACHE_DISABLE ;;
  *) echo "mode must be cold or warm" >&2; exit 2 ;;
esac

git clone -q "$here" "$dir/src"
cd "$dir/src"
log="$dir/ci.log"
# Other work on the machine slows the pinned processors too: the load is
# printed beside the times, and the processor seconds are what load disturbs
# least (two processors kept busy take about half of them in wall time).
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start=$(date +%s.%N)
status=0
# Which units hit the compiler cache in this run alone.
export CCACHE_STATSLOG="$dir/ccache-stats.log"
/usr/bin/time -f '%e s wall, %U s user, %S s system' -o "$dir/time.txt" \
  taskset -c "$cpus" .ci/run > "$log" 2>&1 || status=$?
end=$(date +%s.%N)

echo "== .ci/run, $mode ccache, cpus $cpus: exit $status"
echo "whole run: $(cat "$dir/time.txt")"
echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$dir/src/build/.ninja_log" "$log" "$CCACHE_STATSLOG" "$dir/src/build-fuzz/.ninja_log" <<'EOF'
import os, re, sys
def steps(log):
    rows = {}
    if not os.path.exists(log):
        return []
    with open(log) as f:
        for line in f:
            if line.startswith('#'):
                continue
            start, end, _, out, cmdhash = line.rstrip('\n').split('\t')
            # A step with several outputs has a line for each.
            rows.setdefault((int(start), int(end), cmdhash), out)
    return [(s, e, out) for (s, e, _), out in rows.items()]
def kind(out):
    if out.endswith('.o'):
        return 'compile'
    if out.startswith('bin/') or out.endswith('.a'):
        return 'link'
    if '_autogen/' in out:
        return 'moc'
    return 'other'
def summary(name, rows):
    span = (max(e for _, e, _ in rows) - min(s for s, _, _ in rows)) / 1000
    total = {}
    for s, e, out in rows:
        total[kind(out)] = total.get(kind(out), 0) + (e - s) / 1000
    print(f"{name}: {span:.0f} s wall, {len(rows)} steps; step time "
          + ", ".join(f"{k} {v:.0f} s" for k, v in sorted(total.items())))
rows = steps(sys.argv[1])
if rows:
    summary("build", rows)
    # The libraries' own units against the test programs' and the rest.
    lib = sum((e - s) / 1000 for s, e, out in rows
              if kind(out) == 'compile' and '/corvane_' in out and '_tests' not in out
              and 'corvane_pch' not in out)
    print(f"  of which compiling the libraries: {lib:.0f} s")
    print("ten slowest build steps:")
    for s, e, out in sorted(rows, key=lambda r: r[0] - r[1])[:10]:
        print(f"  {(e - s) / 1000:7.1f} s  {out}")
fuzz = steps(sys.argv[4])
if fuzz:
    summary("fuzz build", fuzz)
if os.path.exists(sys.argv[3]):
    calls = []  # (unit, its counters), one a compiler call
    for line in open(sys.argv[3], errors='replace'):
        line = line.strip()
        if line.startswith('# '):
            calls.append((line[2:], set()))
        elif calls and line:
            calls[-1][1].add(line)
    misses = sorted(u for u, r in calls if 'cache_miss' in r)
    print(f"compiler cache: {len(calls) - len(misses)} of {len(calls)} calls hit")
    for u in misses[:10]:
        print(f"  missed: {u}")
text = open(sys.argv[2], errors='replace').read()
for line in re.findall(r'^== fuzzers? .*$', text, re.M):
    if ' s' in line and (' built in ' in line or ' run in ' in line or 'failed' in line):
        print(line.lstrip('= '))
m = re.search(r'Total Test time \(real\) =\s*([\d.]+) sec', text)
if m:
    print(f"tests: {float(m.group(1)):.0f} s wall")
m = re.search(r'(\d+)% tests passed, (\d+) tests failed out of (\d+)', text)
if m:
    print(f"tests: {m.group(3)} run, {m.group(2)} failed")
tests = re.findall(r'Test\s+#\d+: (\S+) \.+\s*(?:\S+\s+)*?([\d.]+) sec', text)
if tests:
    print("ten slowest tests:")
    for name, secs in sorted(tests, key=lambda t: -float(t[1]))[:10]:
        print(f"  {float(secs):7.1f} s  {name}")
EOF
if [ "${CORVANE_MEASURE_KEEP:-0}" != 1 ] && [ -z "${CORVANE_MEASURE_DIR:-}" ]; then
  rm -rf "$dir"
else
  echo "kept in $dir"
fi
exit "$status"
