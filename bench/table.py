#!/usr/bin/env python3
"""Prints bench/run's one table: figure, ours, reference, ratio (ours / reference time).

  table.py RESULTS_FOLDER [INDICATOR_REFERENCE_OUTPUT]

RESULTS_FOLDER holds one Google Benchmark JSON file per program (<program>.json). The figures come
from bench/<stem>.ref ("figure | our benchmark | reference benchmark"); a program without one shows
every benchmark it ran. The optional second file is the output of indicators_reference.sh, whose
"matched" lines give the indicator engine beside TA-Lib and Tulip.
"""
import glob
import json
import os
import sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
here = os.path.dirname(os.path.abspath(__file__))


def load(folder):
    """Time per iteration in nanoseconds and the counters, by benchmark name and by program:name."""
    times = {}
    counters = {}
    programs = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        program = os.path.basename(path)[: -len(".json")]
        try:
            with open(path) as f:
                runs = json.load(f).get("benchmarks", [])
        except (OSError, ValueError):
            continue
        names = []
        for run in runs:
            median = run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median"
            if run.get("run_type") == "aggregate" and not median:
                continue
            name = run.get("run_name", run["name"]) if median else run["name"]
            ns = run["real_time"] * UNITS.get(run.get("time_unit", "ns"), 1.0)
            for key in (name, program + ":" + name):
                if median or key not in times:
                    times[key] = ns
                    counters[key] = run
            if name not in names:
                names.append(name)
        programs[program] = names
    return times, counters, programs


def reference(times, counters, ours_key, text):
    """The reference time of a .ref line: a benchmark's, or "NAME * COUNTER", that times ours' counter."""
    if text == "-":
        return None
    name, _, counter = (part.strip() for part in text.partition("*"))
    ns = times.get(name)
    if ns is None or not counter:
        return ns
    scale = counters.get(ours_key, {}).get(counter)
    return ns * scale if scale else None


def figures(times, counters, programs):
    rows = []
    for program, names in programs.items():
        ref = os.path.join(here, program[len("bench_"):] + ".ref")
        if not os.path.exists(ref):
            rows += [(program[len("bench_"):] + " " + n, times.get(program + ":" + n), None) for n in names]
            continue
        with open(ref) as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                figure, ours, theirs = (part.strip() for part in line.split("|"))
                key = program + ":" + ours
                rows.append((figure, times.get(key), reference(times, counters, key, theirs)))
    return rows


def indicator_rows(path):
    rows = []
    with open(path) as f:
        for line in f:
            cells = line.split()
            # matched BARS OURS TALIB RATIO TULIP RATIO: ours is the sum over the indicators TA-Lib has
            if len(cells) == 7 and cells[0] == "matched":
                bars = cells[1]
                number = lambda s: None if s == "-" else float(s) * 1e3
                rows.append(("indicators TA-Lib has, %s bars (TA-Lib in Node)" % bars, number(cells[2]),
                             number(cells[3])))
                if cells[5] != "-":
                    tulip = number(cells[5])
                    rows.append(("indicators Tulip has, %s bars (Tulip C)" % bars, tulip * float(cells[6]), tulip))
    return rows


def show(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def main():
    times, counters, programs = load(sys.argv[1])
    rows = figures(times, counters, programs)
    if len(sys.argv) > 2 and os.path.exists(sys.argv[2]):
        rows += indicator_rows(sys.argv[2])
    width = max([len(r[0]) for r in rows] + [6])
    print("%-*s  %10s  %10s  %7s" % (width, "figure", "ours", "reference", "ratio"))
    for figure, ours, theirs in rows:
        ratio = "%.2f" % (ours / theirs) if ours and theirs else "-"
        print("%-*s  %10s  %10s  %7s" % (width, figure, show(ours), show(theirs), ratio))


if __name__ == "__main__":
    main()
