"""Times closure-report against the floor the way a station's scheduler runs
it: every run a fresh process on a settled machine, the floor and the program
taking turns in pairs, the ratio taken within each pair.

    python3 bench/pairs.py --pairs N [--busy SECONDS] --json OUT.json \\
        FLOOR ARGS... -- PROGRAM ARGS...

Before every run the file systems are synced and the machine is given a
moment, so that no run inherits the disk work of the run before it (a
station's run starts on an idle disk once a minute; runs back to back would
let one run's CPU time hide under the writing the last one left behind).
Pair i runs the floor first when i is even and the program first when it is
odd, so neither always follows the other. Each run is timed from its spawn to
its end (wall time), and its user and system CPU time come from wait4.

--busy SECONDS starts a CPU-burning process of its own beside the runs, one
busy core, as another job on the station would be; it stops by itself after
SECONDS and is killed when the pairs are done.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import time

SETTLE = 0.02  # seconds of quiet after the sync before each run


def parse():
    argv = sys.argv[1:]
    if "--" not in argv:
        sys.exit("usage: pairs.py --pairs N [--busy SECONDS] --json OUT FLOOR ARGS... -- PROGRAM ARGS...")
    cut = argv.index("--")
    parser = argparse.ArgumentParser()
    parser.add_argument("--pairs", type=int, required=True)
    parser.add_argument("--busy", type=float, default=0)
    parser.add_argument("--json", required=True)
    parser.add_argument("floor", nargs="+")
    options = parser.parse_args(argv[:cut])
    options.program = argv[cut + 1:]
    if not options.program:
        sys.exit("pairs.py: no program command after --")
    return options


def run(argv):
    """One fresh process; its wall time and user+system CPU time in ms."""
    os.sync()
    time.sleep(SETTLE)
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = (time.perf_counter_ns() - start) / 1e6
    if status != 0:
        sys.exit(f"pairs.py: {argv[0]} ended with status {os.waitstatus_to_exitcode(status)}")
    return {"wall": wall, "cpu": (usage.ru_utime + usage.ru_stime) * 1e3}


def main():
    options = parse()
    burner = None
    if options.busy > 0:
        # Bounded: it ends by itself even if this script is killed.
        burner = subprocess.Popen([sys.executable, "-c",
                                   "import time\nend = time.monotonic() + %f\nwhile time.monotonic() < end: pass\n"
                                   % options.busy])
    try:
        # Once each, unmeasured: the executables and the list in the page cache.
        run(options.floor)
        run(options.program)
        pairs = []
        for i in range(options.pairs):
            first, second = ("floor", "program") if i % 2 == 0 else ("program", "floor")
            pair = {"first": first}
            for name in (first, second):
                pair[name] = run(options.floor if name == "floor" else options.program)
            pairs.append(pair)
        if burner is not None and burner.poll() is not None:
            sys.exit("pairs.py: the busy process ended before the pairs did; give it more seconds")
    finally:
        if burner is not None:
            burner.send_signal(signal.SIGKILL)
            burner.wait()
    with open(options.json, "w") as f:
        json.dump({"busy": burner is not None, "pairs": pairs}, f, indent=1)
    ratios = [p["program"]["wall"] / p["floor"]["wall"] for p in pairs]
    print(f"{options.json}: paired median {statistics.median(ratios):.3f}", file=sys.stderr)


main()
