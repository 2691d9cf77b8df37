#!/usr/bin/env bash
# Builds a release executable, generates closure lists, checks the page byte
# for byte against an independent awk conversion, and prints median wall time,
# CPU time, peak memory and the ratio to the copy floor, plus instructions per
# input byte under callgrind.
#
#   bench/run.sh           the full benchmark (2,000,000-line list)
#   bench/run.sh --smoke   a small, quick run that only shows it all works
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

large_lines=2000000 runs=7 callgrind_lines=200000
if [ "${1:-}" = "--smoke" ]; then large_lines=20000 runs=2 callgrind_lines=2000; fi
# The generated lists and pages take about 2 GB: a folder of our own is
# removed at the end; one named by BENCH_DIR is kept for a look afterwards.
if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
else
  work=$(mktemp -d /tmp/closure-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/bin"

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCLOSURE_REPORT_TESTS=OFF -DCLOSURE_REPORT_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
cp build-bench/closure-report "$work/bin/closure-report"
prog=$work/bin/closure-report
gen=build-bench/bench/closure-generate
naive=$root/build-bench/bench/closure-naive-iostream

"$gen" "$large_lines" "$work/large.csv" 1
"$gen" 500 "$work/small.csv" 2
"$gen" 1000 "$work/thousand.csv" 3
"$gen" "$callgrind_lines" "$work/callgrind.csv" 4
"$gen" --long-line 8000000 "$work/longline.csv"

# --- correctness: the program under a fixed clock against the awk reference
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
export HTML_OPEN='<html>' BODY_OPEN='<body bgcolor="#C0C0C0">' BODY_CLOSE='</body>' HTML_CLOSE='</html>'
export HEADER='<h2><font color="#FF0000">On-Air report for March 05, 2024 at 09:07:02 AM </font></h2>'
NOTICE=$(printf '%s\n<BR>\n<BR>\nThere are no closures or delays currently being reported.\n<BR>\n<BR>\nx' "$HEADER")
export NOTICE=${NOTICE%x}
rm -f "$prog.ini"
for list in large small thousand longline; do
  TZ=UTC LD_PRELOAD=$faketime_lib FAKETIME_FMT=%s FAKETIME=1709629622 "$prog" "$work/$list.csv" "$work/$list.html" >/dev/null
  LC_ALL=C awk -f bench/reference.awk "$work/$list.csv" >"$work/expected-$list.html"
  cmp "$work/$list.html" "$work/expected-$list.html"
done
echo "pages match the independent awk conversion byte for byte"
# The settings file is now complete: the timed runs read it and never write it.
ini_before=$(stat -c '%Y.%i' "$prog.ini")

# --- a double-byte code page, for the slower exact searches
dbcs_env=()
if localedef -i zh_CN -f GBK "$work/zh_CN.GBK" >/dev/null 2>&1; then
  dbcs_env=(env LOCPATH="$work" LC_ALL=zh_CN.GBK)
fi

# --- wall and CPU time
hf=(hyperfine --style none --warmup 2 --runs "$runs")
large_cmds=(-n floor "cat $work/expected-large.html > $work/floor.html"
  -n closure-report "$prog $work/large.csv $work/out.html"
  -n iostream "$naive $work/large.csv $work/naive.html"
  -n mawk "LC_ALL=C mawk -f $root/bench/reference.awk $work/large.csv > $work/awk.html")
if command -v gawk >/dev/null; then large_cmds+=(-n gawk "LC_ALL=C gawk -f $root/bench/reference.awk $work/large.csv > $work/gawk.html"); fi
if command -v python3 >/dev/null; then large_cmds+=(-n python3 "python3 $root/bench/naive.py $work/large.csv $work/py.html"); fi
if [ ${#dbcs_env[@]} -gt 0 ]; then large_cmds+=(-n "closure-report, GBK" "${dbcs_env[*]} $prog $work/large.csv $work/out-gbk.html"); fi
"${hf[@]}" --export-json "$work/large.json" "${large_cmds[@]}" >/dev/null
# The same with no earlier page: each run creates its file anew (the timed
# runs above write over the page of the run before, as a scheduled job does).
"${hf[@]}" --export-json "$work/fresh.json" --prepare "rm -f $work/fresh-floor.html $work/fresh-out.html" \
  -n floor "cat $work/expected-large.html > $work/fresh-floor.html" \
  -n closure-report "$prog $work/large.csv $work/fresh-out.html" >/dev/null
"${hf[@]}" --export-json "$work/small.json" \
  -n floor "cat $work/small.csv > $work/floor-small.html" \
  -n closure-report "$prog $work/small.csv $work/out-small.html" \
  -n iostream "$naive $work/small.csv $work/naive-small.html" \
  -n mawk "LC_ALL=C mawk -f $root/bench/reference.awk $work/small.csv > $work/awk-small.html" >/dev/null

# --- peak resident memory, in KiB
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
{
  echo "floor $(peak sh -c "cat $work/expected-large.html > $work/floor.html")"
  echo "closure-report $(peak "$prog" "$work/large.csv" "$work/out.html")"
  echo "iostream $(peak "$naive" "$work/large.csv" "$work/naive.html")"
  echo "mawk $(peak env LC_ALL=C mawk -f bench/reference.awk "$work/large.csv" -o /dev/null)"
  echo "thousand $(peak "$prog" "$work/thousand.csv" "$work/out-1k.html")"
  echo "longline $(peak "$prog" "$work/longline.csv" "$work/out-long.html")"
} >"$work/memory.txt"

# --- instructions per input byte (does not drift with a noisy machine)
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$prog" "$work/callgrind.csv" \
    "$work/callgrind.html" 2>"$work/callgrind.log" >/dev/null
  grep -o 'Collected : [0-9]*' "$work/callgrind.log" | awk '{print $3}' >"$work/instructions.txt"
fi

[ "$(stat -c '%Y.%i' "$prog.ini")" = "$ini_before" ] || { echo "the settings file was rewritten"; exit 1; }
python3 bench/report.py "$work" "$large_lines"
