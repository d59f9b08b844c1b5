#!/usr/bin/env python3
"""Writes data/averages.csv: the chart's close and volume averages over data/bars.csv, computed here as
plain means of exact decimals (fractions), independently of the C++ chart, so that its averages are
checked against the textbook definitions.

  python3 tests/views/kline/make_averages.py

Columns: ma5, ma10, ma20 of the close over the last 5, 10 and 20 bars (empty while a bar has fewer
bars behind it), vol5 and vol10 over the volume (before a full window: the bar's own volume).
"""

import csv
from fractions import Fraction
from pathlib import Path

HERE = Path(__file__).resolve().parent


def mean(values):
    return sum(values, Fraction(0)) / len(values)


def main():
    with open(HERE / "data" / "bars.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    closes = [Fraction(r["close"]) for r in rows]
    volumes = [Fraction(int(r["volume"])) for r in rows]
    with open(HERE / "data" / "averages.csv", "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["ma5", "ma10", "ma20", "vol5", "vol10"])
        for i in range(len(rows)):
            def close_mean(n):
                return f"{float(mean(closes[i - n + 1:i + 1])):.6f}" if i >= n - 1 else ""

            def volume_mean(n):
                value = mean(volumes[i - n + 1:i + 1]) if i >= n - 1 else volumes[i]
                return f"{float(value):.4f}"

            out.writerow([close_mean(5), close_mean(10), close_mean(20), volume_mean(5), volume_mean(10)])


if __name__ == "__main__":
    main()
