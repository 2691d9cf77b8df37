"""Makes the benchmark's tables (results.md) and plot (results.png) from the
files bench/run.sh leaves in its results folder: the paired runs of the floor
and the program (bench/pairs.py), hyperfine's JSON exports, the callgrind
counts, the peak memory and the setting.

    python3 bench/report.py RESULTS_FOLDER [--smoke]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

results = sys.argv[1]
smoke = "--smoke" in sys.argv[2:]  # few runs: the timings show that it works, nothing more
PEERS = ["floor", "closure-report", "iostream", "mawk", "python3"]
LABEL = {
    "floor": "floor: one C process copies the page, fsync, rename",
    "closure-report": "closure-report",
    "iostream": "C++ with `std::getline` and `ofstream <<`",
    "mawk": "mawk",
    "python3": "Python 3, streaming, binary",
}
CODE_PAGES = [("gbk", "GBK"), ("sjis", "Shift_JIS"), ("big5", "Big5")]
STATION = (500, 50000)


def read_tsv(name):
    rows = {}
    with open(os.path.join(results, name)) as f:
        for line in f:
            key, *values = line.rstrip("\n").split("\t")
            size, what = key.split(" ", 1)
            rows[(size, what)] = [int(v) for v in values]
    return rows


timings = {}  # (lines, name) -> {"times", "median", "min", "max"}, the rounds joined
with open(os.path.join(results, "hyperfine.json")) as f:
    exports = json.load(f)  # "LINES_NAME_roundN" -> the export of one hyperfine run
for key, export in exports.items():
    size = key.split("_", 1)[0]
    for r in export["results"]:
        timings.setdefault((size, r["command"]), {"times": []})["times"] += r["times"]
for t in timings.values():
    t["median"], t["min"], t["max"] = statistics.median(t["times"]), min(t["times"]), max(t["times"])
with open(os.path.join(results, "pairs.json")) as f:
    pair_rounds = json.load(f)  # "LINES_idle" / "LINES_busy" -> {"busy", "pairs"}
LOADS = [("idle", "idle machine"), ("busy", "one core busy beside the runs")]


def paired(n, load):
    """The paired figures of one list and round: medians of the floor's and
    the program's wall and CPU times, and the median of the ratios."""
    pairs = pair_rounds[f"{n}_{load}"]["pairs"]
    med = lambda who, what: statistics.median(p[who][what] for p in pairs)
    return {"count": len(pairs), "floor": med("floor", "wall"), "program": med("program", "wall"),
            "floor_cpu": med("floor", "cpu"), "program_cpu": med("program", "cpu"),
            "ratio": statistics.median(p["program"]["wall"] / p["floor"]["wall"] for p in pairs)}


instructions = read_tsv("instructions.tsv")
memory = read_tsv("memory.tsv")
sizes = sorted({int(size) for size, _ in timings})
with open(os.path.join(results, "setting.txt")) as f:
    setting = f.read().strip().splitlines()


def ms(seconds):
    value = seconds * 1000
    return f"{value:.3g}" if value < 100 else f"{value:.0f}"


def spread(r):
    return f"{ms(r['median'])} ({ms(r['min'])}–{ms(r['max'])})"


def per_byte(size, what):
    count, size_bytes = instructions.get((str(size), what), (0, 0))
    return count / size_bytes if size_bytes else None


def per_byte_text(size, what):
    value = per_byte(size, what)
    return "–" if value is None else f"{value:.2f}"


def mib(size, what):
    return memory[(str(size), what)][0] / 1024


out = []
out.append("Setting: " + "; ".join(setting) + ".")
out.append("")
out.append("Instructions per input byte (callgrind) and peak memory (MiB, `/usr/bin/time -f %M`); "
           "they do not drift with a busy machine.")
out.append("")
out.append("| list (lines) | list size | instructions per input byte | " +
           " | ".join(f"memory: {p}" for p in PEERS) + " |")
out.append("|---:|---:|---:|" + "---:|" * len(PEERS))
for n in sizes:
    size_bytes = instructions[(str(n), "closure-report")][1]
    size_text = f"{size_bytes / 1e6:.1f} MB" if size_bytes >= 1e6 else f"{size_bytes / 1e3:.0f} kB"
    out.append(f"| {n:,} | {size_text} | {per_byte_text(n, 'closure-report')} | " +
               " | ".join(f"{mib(n, p):.1f}" for p in PEERS) + " |")
if ("longline", "closure-report") in memory:
    out.append("")
    out.append(f"A list of one 8 MB line: peak memory {mib('longline', 'closure-report'):.1f} MiB.")

out.append("")
out.append("closure-report against the floor as a station's scheduler runs it (`bench/pairs.py`): every run a "
           "fresh process on a synced, settled disk, floor and program alternating in pairs. Medians in ms of "
           "wall time and of CPU time (user + system), and the median of the ratios taken within each pair; "
           f"{paired(sizes[0], 'idle')['count']} pairs per list and round.")
out.append("")
out.append("| list (lines) | round | floor: wall | closure-report: wall | floor: CPU | closure-report: CPU | "
           "**closure-report ÷ floor**, paired |")
out.append("|---:|---|---:|---:|---:|---:|---:|")
for n in sizes:
    for load, label in LOADS:
        r = paired(n, load)
        out.append(f"| {n:,} | {label} | {r['floor']:.3g} | {r['program']:.3g} | {r['floor_cpu']:.3g} | "
                   f"{r['program_cpu']:.3g} | **{r['ratio']:.2f}** |")

out.append("")
runs = ", ".join(f"{n:,} lines {len(timings[(str(n), 'closure-report')]['times'])}" for n in sizes)
slow_runs = len(timings[(str(sizes[-1]), "mawk")]["times"])
out.append(f"Wall time per run in ms: median (min–max), hyperfine without a shell; runs per command: {runs} "
           f"(mawk and Python on {sizes[-1]:,} lines: {slow_runs}), spread over rounds.")
out.append("")
out.append("| command | " + " | ".join(f"{n:,} lines" for n in sizes) + " |")
out.append("|---|" + "---:|" * len(sizes))
for p in PEERS:
    out.append(f"| {LABEL[p]} | " + " | ".join(spread(timings[(str(n), p)]) for n in sizes) + " |")
def ratio(a, b):
    return f"{a['median'] / b['median']:.2f} ({a['min'] / b['min']:.2f})"


out.append("")
out.append("hyperfine runs each command in bursts, back to back, and its medians are taken apart from the "
           "floor's: the ratio to the floor is the paired table's above.")

out.append("")
out.append("Lists holding double-byte text, the same list in a UTF-8 locale and in its own code page's: "
           "instructions per input byte, and wall time per run in ms, median (min–max).")
out.append("")
out.append("| list (lines) | code page | instructions per byte, UTF-8 → code page | "
           "wall time in UTF-8 | wall time in the code page | ratio: medians (fastest runs) |")
out.append("|---:|---|---:|---:|---:|---:|")
for n in sizes:
    for cp, name in CODE_PAGES:
        utf8, own = timings[(str(n), f"{cp} in UTF-8")], timings[(str(n), f"{cp} in {cp}")]
        out.append(f"| {n:,} | {name} | {per_byte_text(n, f'{cp} in UTF-8')} → {per_byte_text(n, f'{cp} in {cp}')} | "
                   f"{spread(utf8)} | {spread(own)} | {ratio(own, utf8)} |")

# The goals, each against the figures above.
largest, station = sizes[-1], [n for n in sizes if n < 1000000]
goals = []
# A ratio goal holds in every round: the worse of the idle and the busy one.
floor_ratio = {n: max(paired(n, load)["ratio"] for load, _ in LOADS) for n in sizes}
if largest >= 1000000:
    goals.append((f"{largest:,} lines within 1.10 times the floor in every round", floor_ratio[largest] <= 1.10,
                  f"{floor_ratio[largest]:.2f}"))
    goals.append((f"instructions per input byte on {largest:,} lines at or below 4.42",
                  per_byte(largest, "closure-report") <= 4.42, f"{per_byte(largest, 'closure-report'):.2f}"))
for n in station:
    goals.append((f"{n:,} lines within 1.25 times the floor in every round", floor_ratio[n] <= 1.25,
                  f"{floor_ratio[n]:.2f}"))
worst = max((timings[(str(n), f"{cp} in {cp}")]["median"] / timings[(str(n), f"{cp} in UTF-8")]["median"], n, cp)
            for n in sizes for cp, _ in CODE_PAGES)
goals.append(("double-byte within 1.15 times UTF-8", worst[0] <= 1.15,
              f"worst {worst[0]:.2f} ({worst[2]}, {worst[1]:,} lines)"))
peak = max(mib(n, "closure-report") for n in sizes)
goals.append(("peak memory under 4 MiB", peak < 4, f"{peak:.1f} MiB at most"))
out.append("")
if smoke:
    out.append("Goals: judged on the full run only (a smoke run's few runs show that each step works).")
else:
    out.append("Goals: " + "; ".join(f"{text}: {'met' if ok else 'NOT met'} ({figure})" for text, ok, figure in goals) + ".")

text = "\n".join(out) + "\n"
with open(os.path.join(results, "results.md"), "w") as f:
    f.write(text)
print(text)

# The plot: time per run against list size, log-log, a band from the fastest
# to the slowest run around each median, the range of a station's lists shaded.
colours = {"floor": "#555555", "closure-report": "#d62728", "iostream": "#1f77b4", "mawk": "#2ca02c",
           "python3": "#9467bd"}
script = [
    "set terminal pngcairo size 960,600 font 'DejaVu Sans,11'",
    f"set output '{os.path.join(results, 'results.png')}'",
    "set logscale xy",
    "set xlabel 'lines in the closure list'",
    "set ylabel 'wall time per run (ms)'",
    "set format x '%.0s%c'",
    "set grid xtics ytics mxtics mytics lc rgb '#dddddd'",
    "set key bottom right box opaque",
    f"set xrange [{sizes[0] / 1.6}:{sizes[-1] * 1.6}]",
    f"set object 1 rect from {STATION[0]}, graph 0 to {STATION[1]}, graph 1 fc rgb '#fff3d6' fs solid 1.0 noborder behind",
    f"set label 1 \"a station's lists\" at {(STATION[0] * STATION[1]) ** 0.5}, graph 0.96 center",
    "set title 'Time per run: median, and a band from the fastest to the slowest run'",
]
plots = []
for p in PEERS:
    rows = "\n".join(f"{n} {timings[(str(n), p)]['median'] * 1000} {timings[(str(n), p)]['min'] * 1000} "
                     f"{timings[(str(n), p)]['max'] * 1000}" for n in sizes)
    block = "$" + p.replace("-", "_").replace("3", "")
    script.append(f"{block} << EOD\n{rows}\nEOD")
    plots.append(f"{block} using 1:3:4 with filledcurves lc rgb '{colours[p]}' fs transparent solid 0.2 noborder notitle")
    plots.append(f"{block} using 1:2 with linespoints lw 2 pt 7 ps 0.8 lc rgb '{colours[p]}' title '{p}'")
script.append("plot " + ", \\\n     ".join(plots))
with tempfile.NamedTemporaryFile("w", suffix=".gp", delete=False) as f:
    f.write("\n".join(script) + "\n")
try:
    subprocess.run(["gnuplot", f.name], check=True)
finally:
    os.unlink(f.name)
