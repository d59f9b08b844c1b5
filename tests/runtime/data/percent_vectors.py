#!/usr/bin/env python3
"""Writes percent_vectors.txt: inputs and what urllib.parse.unquote_to_bytes makes of them.

One line per case: the input bytes and the decoded bytes, both in hex ("-" for empty).
Run: python3 percent_vectors.py > percent_vectors.txt
"""
import random
from urllib.parse import unquote_to_bytes

fixed = [
    b"", b"%41%62%2b", b"%zz%4", b"a+b", b"%00", b"%", b"%4", b"%4G", b"%G4", b"%%41",
    b"%2B%2F%3D", b"%c8%C8", b"abc%", b"%%%", b"100%25", b"%e4%b8%ad%E6%96%87", b"\xc8%20\xff",
]
rng = random.Random(4)
alphabet = b"%%%0123456789abcdefABCDEFgG+ -_.~\xc8\xff"
cases = fixed + [bytes(rng.choice(alphabet) for _ in range(rng.randint(1, 24))) for _ in range(300)]
for case in cases:
    out = unquote_to_bytes(case)
    print(case.hex() or "-", out.hex() or "-")
