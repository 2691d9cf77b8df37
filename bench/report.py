"""Prints the benchmark table from the files bench/run.sh leaves in its folder."""
import json
import os
import sys

work, large_lines = sys.argv[1], int(sys.argv[2])


def load(name):
    with open(os.path.join(work, name)) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def size_mb(name):
    return os.path.getsize(os.path.join(work, name)) / 1e6


memory = {}
with open(os.path.join(work, "memory.txt")) as f:
    for line in f:
        name, kib = line.rsplit(" ", 1)
        memory[name] = int(kib) / 1024

large, small = load("large.json"), load("small.json")
print(f"\nLarge list: {large_lines:,} lines, {size_mb('large.csv'):.0f} MB, page {size_mb('expected-large.html'):.0f} MB")
print("| command | median wall (s) | CPU (s) | ratio to floor | peak memory (MiB) |")
print("|---|---|---|---|---|")
floor = large["floor"]["median"]
for name, r in large.items():
    mem = f"{memory[name]:.1f}" if name in memory else ""
    print(f"| {name} | {r['median']:.3f} | {r['user'] + r['system']:.3f} | {r['median'] / floor:.2f} | {mem} |")

fresh = load("fresh.json")
print("\nThe large list with no earlier page (every run creates the page file anew)")
print("| command | median wall (s) | CPU (s) | ratio to floor |")
print("|---|---|---|---|")
floor = fresh["floor"]["median"]
for name, r in fresh.items():
    print(f"| {name} | {r['median']:.3f} | {r['user'] + r['system']:.3f} | {r['median'] / floor:.2f} |")

print(f"\nSmall list: 500 lines, {size_mb('small.csv') * 1000:.0f} kB, settings file complete (read, not written)")
print("| command | median wall (ms) | CPU (ms) | ratio to floor (cat of the list) |")
print("|---|---|---|---|")
floor = small["floor"]["median"]
for name, r in small.items():
    print(f"| {name} | {r['median'] * 1000:.2f} | {(r['user'] + r['system']) * 1000:.2f} | {r['median'] / floor:.2f} |")

print("\nPeak memory of closure-report (MiB): "
      f"1,000 lines {memory['thousand']:.1f}; {large_lines:,} lines {memory['closure-report']:.1f}; "
      f"one 8 MB line {memory['longline']:.1f}")
path = os.path.join(work, "instructions.txt")
if os.path.exists(path) and open(path).read().strip():
    instructions = int(open(path).read().strip())
    size = os.path.getsize(os.path.join(work, "callgrind.csv"))
    print(f"Instructions per input byte (callgrind): {instructions / size:.2f} "
          f"({instructions:,} instructions for {size:,} bytes)")
