#!/usr/bin/env python3
"""Writes the compressed-body fixtures of the trade tests with Python's own zlib and gzip.

Run from this folder; the outputs are committed beside it.
"""
import gzip
import zlib

# A small reply table as the server sends it: GB18030 text, CR LF lines, "|"-ended cells.
table = (
    "0|2|\r\n"
    "F120|资金账号|0|F130|买卖标志|1|F125|类别|0|F0|结束|0|\r\n"
    "10001|0|1|\r\n"
    "10002|1|2|\r\n"
).encode("gb18030")

with open("table.txt", "wb") as f:
    f.write(table)
with open("table.zlib", "wb") as f:
    f.write(zlib.compress(table, 9))
with open("table.gz", "wb") as f:
    # mtime 0 keeps the file the same on every run
    f.write(gzip.compress(table, compresslevel=9, mtime=0))
raw = zlib.compressobj(9, zlib.DEFLATED, -15)
with open("table.deflate", "wb") as f:
    f.write(raw.compress(table) + raw.flush())
