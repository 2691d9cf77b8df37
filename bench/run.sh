#!/usr/bin/env bash
# The benchmark: builds a release executable, generates closure lists of a
# station's sizes and one large list, checks every page byte for byte against
# an independent awk conversion, then measures, side by side:
#   1. instructions per input byte under callgrind, and peak memory
#      (/usr/bin/time), which do not drift with a busy machine;
#   2. closure-report against the floor of publishing the same page
#      (bench/floor.c: one C process that copies the finished page into a new
#      file, fsyncs and renames it) as a station's scheduler runs it
#      (bench/pairs.py): a fresh process per run on a settled disk, floor and
#      program taking turns in pairs, the ratio taken within each pair; once
#      on an otherwise idle machine and once with one core kept busy;
#   3. wall time with its spread (hyperfine, no shell in between), for
#      closure-report, the floor, an iostream version, mawk and Python;
#   4. closure-report on lists holding GBK, Shift_JIS and Big5 text, in a
#      UTF-8 locale and in the list's own double-byte locale.
# Tables and a plot are made by bench/report.py.
#
#   bench/run.sh           the full run (about a quarter of an hour); results go to
#                          bench/results/ (JSON, tables, plot, setting)
#   bench/run.sh --smoke   small lists and few runs, for CI: checks every
#                          page and every step in about a minute, leaves no file
#
# The lists and pages (about 2 GB in the full run) go to a temporary folder
# removed at the end; BENCH_DIR=/some/folder keeps them there instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

smoke=0
case "${1:-}" in
  --smoke) smoke=1 ;;
  "") ;;
  *) echo "usage: bench/run.sh [--smoke]" >&2; exit 2 ;;
esac

if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR"
  work=$(cd "$BENCH_DIR" && pwd)
else
  work=$(mktemp -d /tmp/closure-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

if [ $smoke = 1 ]; then
  sizes=(500 5000)
  results=$work/results
  rounds=1
else
  sizes=(500 5000 50000 2000000)
  results=$root/bench/results
  rounds=10
fi
# Runs per timed command and round: 60 in all where a run takes a few
# milliseconds, 30 at 50,000 lines, 15 for the large list. The runs of a
# station's lists take milliseconds and are spread over ten rounds, those of
# the large list over three.
runs_for() {
  if [ $smoke = 1 ]; then echo 3; return; fi
  case $1 in
    500 | 5000) echo 6 ;;
    50000) echo 3 ;;
    *) echo 5 ;;
  esac
}
rounds_for() {
  if [ $smoke = 0 ] && [ "$1" -ge 1000000 ]; then echo 3; else echo "$rounds"; fi
}
code_pages=(gbk sjis big5)
declare -A locale_of=([gbk]=zh_CN.GBK [sjis]=ja_JP.SJIS [big5]=zh_TW.BIG5)
declare -A charmap_of=([gbk]=GBK [sjis]=SHIFT_JIS [big5]=BIG5)

# Pairs of floor and program runs per list, in each of the two rounds.
pairs_for() {
  if [ $smoke = 1 ]; then echo 5; else echo 25; fi
}

rm -rf "$results"
rm -rf "$work/hyperfine" "$work/pairs"
mkdir -p "$results" "$work/hyperfine" "$work/pairs" "$work/bin" "$work/locale"

# --- build
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCLOSURE_REPORT_TESTS=OFF -DCLOSURE_REPORT_BENCH=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build-bench -j 2 >/dev/null
cp build-bench/closure-report "$work/bin/closure-report"
prog=$work/bin/closure-report
gen=$root/build-bench/bench/closure-generate
naive=$root/build-bench/bench/closure-naive-iostream
floor=$root/build-bench/bench/closure-floor

# --- the setting every figure was taken in
compile_flags=$(python3 - build-bench/compile_commands.json <<'EOF'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("src/main.cpp"):
        words = entry["command"].split()
        print(" ".join(w for w in words[1:] if w.startswith("-") and not w.startswith(("-I", "-o", "-c"))))
EOF
)
{
  commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
  if [ -n "$(git status --porcelain -- src bench CMakeLists.txt ':!bench/results' ':!bench/README.md' 2>/dev/null)" ]; then commit="$commit (with uncommitted changes)"; fi
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "commit: $commit"
  echo "cpu: $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) logical CPUs"
  echo "kernel: $(uname -sr)"
  echo "compiler: $(c++ --version | head -n 1)"
  echo "flags: $compile_flags; linked -static-libstdc++ -static-libgcc"
  echo "hyperfine: $(hyperfine --version)"
  echo "mawk: $(mawk -W version 2>&1 | head -n 1)"
  echo "python: $(python3 --version 2>&1)"
  echo "valgrind: $(valgrind --version)"
  echo "file system: $(stat -f -c %T "$work")"
} >"$results/setting.txt"

# --- double-byte locales, built into a folder of our own
for cp in "${code_pages[@]}"; do
  # -c: Shift_JIS gives 0x5C to the yen sign, which localedef reports as not
  # ASCII-compatible; the locale still works.
  localedef -c -i "${locale_of[$cp]%%.*}" -f "${charmap_of[$cp]}" "$work/locale/${locale_of[$cp]}" >/dev/null 2>&1 || true
  [ -d "$work/locale/${locale_of[$cp]}" ] || { echo "localedef could not build ${locale_of[$cp]}" >&2; exit 1; }
done

# --- lists, and the pages checked against the independent awk conversion
faketime_lib=$(find /usr/lib -path '*/faketime/libfaketime.so.1' -print -quit 2>/dev/null)
[ -n "$faketime_lib" ] || { echo "libfaketime is missing (Debian package faketime)" >&2; exit 1; }
export HTML_OPEN='<html>' BODY_OPEN='<body bgcolor="#C0C0C0">' BODY_CLOSE='</body>' HTML_CLOSE='</html>'
export HEADER='<h2><font color="#FF0000">On-Air report for March 05, 2024 at 09:07:02 AM </font></h2>'
NOTICE=$(printf '%s\n<BR>\n<BR>\nThere are no closures or delays currently being reported.\n<BR>\n<BR>\nx' "$HEADER")
export NOTICE=${NOTICE%x}
# Runs the program under a fixed clock and compares its page with awk's.
check() { # LIST LOCALE
  local list=$1 locale=$2
  TZ=UTC LOCPATH=$work/locale LC_ALL=$locale LD_PRELOAD=$faketime_lib FAKETIME_FMT=%s FAKETIME=1709629622 \
    "$prog" "$work/$list.csv" "$work/check.html" >/dev/null
  LC_ALL=C awk -f bench/reference.awk "$work/$list.csv" >"$work/expected-$list.html"
  cmp "$work/check.html" "$work/expected-$list.html"
}
rm -f "$prog.ini"
seed=1
for n in "${sizes[@]}"; do
  "$gen" "$n" "$work/list-$n.csv" "$seed"
  check "list-$n" C.UTF-8
  for cp in "${code_pages[@]}"; do
    "$gen" "$n" "$work/list-$n-$cp.csv" "$seed" "$cp"
    check "list-$n-$cp" "${locale_of[$cp]}"
  done
  seed=$((seed + 1))
done
"$gen" --long-line 8000000 "$work/longline.csv"
check longline C.UTF-8
rm -f "$work/check.html"
echo "every page matches the independent awk conversion byte for byte" >&2
# The settings file is now complete: the measured runs read it and never write it.
ini_before=$(stat -c '%Y.%i' "$prog.ini")

export LOCPATH=$work/locale LC_ALL=C.UTF-8

# --- instructions per input byte under callgrind, and peak memory in KiB
instructions() { # NAME LOCALE LIST PAGE
  LC_ALL=$2 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$prog" "$3" "$4" 2>"$work/callgrind.log" >/dev/null
  echo "$1	$(grep -o 'Collected : [0-9]*' "$work/callgrind.log" | awk '{print $3}')	$(stat -c %s "$3")"
}
peak() { # NAME COMMAND...
  local name=$1
  shift
  echo "$name	$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)"
}
for n in "${sizes[@]}"; do
  list=$work/list-$n.csv
  {
    instructions "$n closure-report" C.UTF-8 "$list" "$work/out-$n.html"
    for cp in "${code_pages[@]}"; do
      [ $smoke = 1 ] && [ "$cp" != gbk ] && continue  # a second or two each under callgrind
      instructions "$n $cp in UTF-8" C.UTF-8 "$work/list-$n-$cp.csv" "$work/out-$n-$cp.html"
      instructions "$n $cp in $cp" "${locale_of[$cp]}" "$work/list-$n-$cp.csv" "$work/out-$n-$cp.html"
    done
  } >>"$results/instructions.tsv"
  {
    peak "$n floor" "$floor" "$work/expected-list-$n.html" "$work/floor-$n.html"
    cmp "$work/floor-$n.html" "$work/expected-list-$n.html" >&2  # the floor publishes the same page
    peak "$n closure-report" "$prog" "$list" "$work/out-$n.html"
    peak "$n iostream" "$naive" "$list" "$work/naive-$n.html"
    peak "$n mawk" env LC_ALL=C mawk -f bench/reference.awk "$list"
    peak "$n python3" python3 bench/naive.py "$list" "$work/py-$n.html"
    peak "$n gbk in gbk" env LC_ALL=zh_CN.GBK "$prog" "$work/list-$n-gbk.csv" "$work/out-$n-gbk.html"
  } >>"$results/memory.tsv"
done
peak "longline closure-report" "$prog" "$work/longline.csv" "$work/out-long.html" >>"$results/memory.tsv"
rm -f "$work/callgrind.log" "$work"/*.html.new

# --- closure-report against the floor, as a station sees it: fresh processes
# in alternating pairs on a settled disk (bench/pairs.py), first on an idle
# machine, then with one core kept busy by a process of the script's own,
# which stops by itself and is killed when its round is done.
for load in idle busy; do
  busy_seconds=0
  [ $load = busy ] && busy_seconds=900
  for n in "${sizes[@]}"; do
    python3 bench/pairs.py --pairs "$(pairs_for "$n")" --busy "$busy_seconds" --json "$work/pairs/${n}_$load.json" \
      "$floor" "$work/expected-list-$n.html" "$work/floor-$n.html" -- "$prog" "$work/list-$n.csv" "$work/out-$n.html" \
      2>>"$work/pairs.log"
  done
done
# Every pair of both rounds, in one file keyed by list and round.
python3 - "$work/pairs" >"$results/pairs.json" <<'EOF'
import json, os, sys
folder = sys.argv[1]
json.dump({name[:-len(".json")]: json.load(open(os.path.join(folder, name))) for name in sorted(os.listdir(folder))},
          sys.stdout, indent=1)
EOF

# --- wall time: hyperfine starts each command itself (-N, no shell), so even
# a run of a millisecond or two is measured without a shell's start-up. The
# runs of every command are spread over rounds, so that a machine whose speed
# drifts (other jobs come and go) slows every command alike, not just the one
# measured at the time; the report joins each command's rounds.
hf() { # "LINES NAME" RUNS OUTPUT-OR-null COMMAND
  local name=$1 runs=$2 output=$3 command=$4
  hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --output "$output" \
    --export-json "$work/hyperfine/${name// /_}_round$round.json" -n "${name#* }" "$command" >>"$work/hyperfine.log" 2>&1
}
for round in $(seq "$rounds"); do
  for n in "${sizes[@]}"; do
    [ "$round" -le "$(rounds_for "$n")" ] || continue
    runs=$(runs_for "$n")
    slow_runs=$runs warmup=3
    if [ "$n" -ge 1000000 ]; then slow_runs=2 warmup=1; fi  # mawk and Python take seconds there
    [ $smoke = 1 ] && slow_runs=2 warmup=1
    list=$work/list-$n.csv
    hf "$n floor" "$runs" null "$floor $work/expected-list-$n.html $work/floor-$n.html"
    hf "$n closure-report" "$runs" null "$prog $list $work/out-$n.html"
    hf "$n iostream" "$runs" null "$naive $list $work/naive-$n.html"
    LC_ALL=C hf "$n mawk" "$slow_runs" "$work/awk-$n.html" "mawk -f $root/bench/reference.awk $list"
    hf "$n python3" "$slow_runs" null "python3 $root/bench/naive.py $list $work/py-$n.html"
    for cp in "${code_pages[@]}"; do
      hf "$n $cp in UTF-8" "$runs" null "$prog $work/list-$n-$cp.csv $work/out-$n-$cp.html"
      LC_ALL=${locale_of[$cp]} hf "$n $cp in $cp" "$runs" null "$prog $work/list-$n-$cp.csv $work/out-$n-$cp.html"
    done
  done
done
cp "$work/hyperfine.log" "$results/hyperfine.log"
# Every export of hyperfine unchanged, in one file keyed by list, command and round.
python3 - "$work/hyperfine" >"$results/hyperfine.json" <<'EOF'
import json, os, sys
folder = sys.argv[1]
exports = {name[:-len(".json")]: json.load(open(os.path.join(folder, name))) for name in sorted(os.listdir(folder))}
json.dump(exports, sys.stdout, indent=1)
EOF

[ "$(stat -c '%Y.%i' "$prog.ini")" = "$ini_before" ] || { echo "the settings file was rewritten" >&2; exit 1; }
if [ $smoke = 1 ]; then python3 bench/report.py "$results" --smoke; else python3 bench/report.py "$results"; fi
