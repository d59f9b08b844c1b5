#!/usr/bin/env python3
"""Prints bench/run's one table: every figure beside its reference and its floor, with the goal.

  table.py RESULTS_FOLDER [INDICATOR_REFERENCE_OUTPUT]

The convention (one line per figure in bench/<program>.ref, for the program bench_<program>):

  figure | our benchmark | reference | floor | goal

- our benchmark: a benchmark name as Google Benchmark prints it (BM_Parse4604Page/40). A benchmark
  run in repetitions is read as their "min" statistic where it computes one, else as their median.
- reference: what others achieve on the same work (another library), floor: the least the work can
  cost (copying the bytes, the round trips). Each is "-" or a sum of terms "NAME" or
  "NAME * COUNTER" (that benchmark's time times a counter of ours, e.g. round_trips); NAME may be
  any program's benchmark, or "tulip:MACD/1000" for Tulip's C core as indicators_reference.sh
  timed it.
- goal (may be left out, like floor): "-", a ratio "6x reference" or "30x floor", or a time
  "10 us" (ns, us, ms, s). The table says whether each figure meets it.
A program without a .ref file shows every benchmark it ran; a .ref file without figure lines makes a
program a reference for the others only. RESULTS_FOLDER holds one Google Benchmark JSON file per
program (<program>.json) and, when bench/run ran them, the GUI soaks' output (gui_soak.txt and the
hour's gui_soak_long.txt: their RSS, heap and latency rows) and the memcheck runs' (memcheck.txt: one
row per run, the errors valgrind found and the time it took); the optional second file is the output of indicators_reference.sh.
"""
import glob
import json
import os
import re
import sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
here = os.path.dirname(os.path.abspath(__file__))


def load(folder):
    """Time per iteration in nanoseconds and the counters, by benchmark name and by program:name."""
    times = {}
    counters = {}
    programs = {}
    rank = {}  # of the figure taken for a name: 0 one run, 1 the median, 2 the minimum
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        program = os.path.basename(path)[: -len(".json")]
        try:
            with open(path) as f:
                runs = json.load(f).get("benchmarks", [])
        except (OSError, ValueError):
            continue
        names = []
        for run in runs:
            aggregate = run.get("aggregate_name") if run.get("run_type") == "aggregate" else None
            if aggregate not in (None, "median", "min"):
                continue
            level = {None: 0, "median": 1, "min": 2}[aggregate]
            name = run.get("run_name", run["name"]) if aggregate else run["name"]
            name = re.sub(r"/repeats:\d+$", "", name)  # repetitions the benchmark asks for itself
            ns = run["real_time"] * UNITS.get(run.get("time_unit", "ns"), 1.0)
            for key in (name, program + ":" + name):
                if key not in times or level > rank[key]:
                    times[key] = ns
                    counters[key] = run
                    rank[key] = level
            if name not in names:
                names.append(name)
        programs[program] = names
    return times, counters, programs


def load_indicator_reference(path, times):
    """Tulip's times from indicators_reference.sh ("NAME BARS OURS NODE RATIO TULIP RATIO" lines)."""
    if not path or not os.path.exists(path):
        return
    with open(path) as f:
        for line in f:
            cells = line.split()
            if len(cells) == 7 and cells[1].isdigit() and cells[5] != "-":
                times["tulip:%s/%s" % (cells[0], cells[1])] = float(cells[5]) * 1e3


def expression(times, counters, ours_key, text):
    """The time of a reference or floor: "-" or terms "NAME [* COUNTER]" joined by "+"."""
    if text in ("", "-"):
        return None
    total = 0.0
    for term in text.split("+"):
        name, _, counter = (part.strip() for part in term.partition("*"))
        ns = times.get(name)
        if ns is None:
            return None
        if counter:
            scale = counters.get(ours_key, {}).get(counter)
            if not scale:
                return None
            ns *= scale
        total += ns
    return total


def verdict(goal, ours, reference, floor):
    """"met" or "MISSED" (with the bound) for a goal, "" without one or without figures."""
    if goal in ("", "-") or ours is None:
        return ""
    number, _, rest = goal.partition(" ") if " " in goal else (goal, "", "")
    if number.endswith("x"):
        base = {"reference": reference, "floor": floor}.get(rest.strip())
        if base is None:
            return "?"
        bound = float(number[:-1]) * base
    else:
        bound = float(number) * UNITS.get(rest.strip(), 1.0)
    return ("met" if ours <= bound else "MISSED") + " (" + goal + ")"


def figures(times, counters, programs):
    rows = []
    for program, names in programs.items():
        stem = program[len("bench_"):]
        ref = os.path.join(here, stem + ".ref")
        if not os.path.exists(ref):
            rows += [(stem + " " + n, times.get(program + ":" + n), None, None, "") for n in names]
            continue
        with open(ref) as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                cells = [part.strip() for part in line.split("|")] + ["-", "-"]
                figure, ours, reference, floor, goal = cells[:5]
                key = program + ":" + ours
                ours_ns = times.get(key)
                reference_ns = expression(times, counters, key, reference)
                floor_ns = expression(times, counters, key, floor)
                rows.append((figure, ours_ns, reference_ns, floor_ns,
                             verdict(goal, ours_ns, reference_ns, floor_ns)))
    return rows


def indicator_rows(path):
    """The totals of indicators_reference.sh: the engine beside TA-Lib (in Node) and Tulip."""
    rows = []
    if not path or not os.path.exists(path):
        return rows
    with open(path) as f:
        for line in f:
            cells = line.split()
            # matched BARS OURS TALIB RATIO TULIP RATIO: ours is the sum over the indicators TA-Lib has
            if len(cells) == 7 and cells[0] == "matched":
                number = lambda s: None if s == "-" else float(s) * 1e3
                rows.append(("indicators TA-Lib has, %s bars (TA-Lib in Node)" % cells[1], number(cells[2]),
                             number(cells[3]), None, ""))
                if cells[5] != "-":
                    tulip = number(cells[5])
                    rows.append(("indicators Tulip has, %s bars (Tulip C)" % cells[1], tulip * float(cells[6]),
                                 tulip, None, ""))
    return rows


def soak_rows(folder, name="gui_soak.txt", which="GUI soak"):
    """A GUI soak's RSS after start-up, after its warm-up and at its end (growth since the warm-up under
    10 %), its heap in use after ten minutes and at the end where it ran that long (growth under 5 %)
    and its worst event-loop latency (under 250 ms), from its "soak: gui:" lines."""
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return []
    found = {}
    with open(path) as f:
        for line in f:
            for key, pattern in (("run", r"seed (\d+), (\d+) actions in ([\d.]+) s"),
                                 ("latency", r"worst event-loop latency ([\d.]+) ms"),
                                 ("rss", r"RSS after start-up (\d+) KiB, after the warm-up \((\d+) actions\) "
                                         r"(\d+) KiB, at the end (\d+) KiB"),
                                 ("heap", r"heap in use after (\d+) s \((\d+) actions\) (\d+) KiB, "
                                          r"at the end (\d+) KiB")):
                match = re.search(r"^soak: gui: " + pattern, line)
                if match:
                    found[key] = match.groups()
            match = re.search(r"^uptime after: .*load average: ([\d.]+)", line)
            if match:
                found["load"] = match.group(1)
    if "run" not in found or "rss" not in found or "latency" not in found:
        return [("%s (release): no figures, see %s" % (which, path), None, None, None, "")]
    seed, actions, seconds = found["run"]
    start_up, warm_up_actions, warm, end = found["rss"]
    mib = lambda kib: "%.1f MiB" % (int(kib) / 1024)
    run = "%s s, %s actions, seed %s" % (round(float(seconds)), actions, seed)

    def growth_goal(before, after, limit, since):
        growth = 100.0 * (int(after) - int(before)) / int(before)
        return "%s (growth %+.1f %% since %s; under %d %%)" % ("met" if growth < limit else "MISSED", growth,
                                                                since, limit)

    rows = [
        ("RSS after start-up (%s, release)" % which, mib(start_up), None, None, ""),
        ("RSS after the %s's warm-up (%s actions)" % (which, warm_up_actions), mib(warm) if int(warm) > 0 else None,
         None, None, ""),
        ("RSS at the end of the %s (%s)" % (which, run), mib(end), None, None,
         growth_goal(warm, end, 10, "the warm-up") if int(warm) > 0 else "- (the run ended before its warm-up)"),
    ]
    if "heap" in found:
        at, at_actions, reference, heap_end = found["heap"]
        rows += [
            ("heap in use after %s s of the %s (%s actions)" % (at, which, at_actions), mib(reference), None,
             None, ""),
            ("heap in use at the end of the %s" % which, mib(heap_end), None, None,
             growth_goal(reference, heap_end, 5, "%s s" % at)),
        ]
    rows.append(("worst event-loop latency in the %s" % which + (" (load %s)" % found["load"] if "load" in found
                                                                 else ""),
                 float(found["latency"][0]) * 1e6, None, None,
                 verdict("250 ms", float(found["latency"][0]) * 1e6, None, None)))
    return rows


def memcheck_rows(folder):
    """valgrind's memcheck over the release build's menu walk and trading day: each run's time, and
    its errors (none is the goal), from its "memcheck: NAME: N errors in T s" line."""
    path = os.path.join(folder, "memcheck.txt")
    if not os.path.exists(path):
        return []
    rows = []
    with open(path) as f:
        for line in f:
            match = re.search(r"memcheck: (\w+): (\d+) errors in ([\d.]+) s", line)
            if match:
                name, errors, seconds = match.groups()
                goal = "met (no errors)" if errors == "0" else "MISSED (%s errors)" % errors
                rows.append(("valgrind memcheck of the %s (release): %s errors" % (name.replace("_", " "), errors),
                             float(seconds) * 1e9, None, None, goal))
    return rows or [("valgrind memcheck (release): no figures, see " + path, None, None, None, "")]


def show(ns):
    if ns is None:
        return "-"
    if isinstance(ns, str):
        return ns
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def ratio(ours, base):
    return "%.2f" % (ours / base) if ours and base else "-"


def main():
    times, counters, programs = load(sys.argv[1])
    indicator_output = sys.argv[2] if len(sys.argv) > 2 else None
    load_indicator_reference(indicator_output, times)
    rows = figures(times, counters, programs) + indicator_rows(indicator_output) + soak_rows(sys.argv[1])
    rows += soak_rows(sys.argv[1], "gui_soak_long.txt", "long GUI soak")
    rows += memcheck_rows(sys.argv[1])
    width = max([len(r[0]) for r in rows] + [6])
    print("%-*s  %10s  %10s  %7s  %10s  %7s  %s" % (width, "figure", "ours", "reference", "ratio", "floor",
                                                      "ratio", "goal"))
    for figure, ours, reference, floor, goal in rows:
        print("%-*s  %10s  %10s  %7s  %10s  %7s  %s" % (width, figure, show(ours), show(reference),
                                                          ratio(ours, reference), show(floor), ratio(ours, floor),
                                                          goal))


if __name__ == "__main__":
    main()
