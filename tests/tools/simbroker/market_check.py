#!/usr/bin/env python3
"""An independent check of the simulated broker's market, read over its quote port with Python's
struct and zlib only: capital units and turnover, bar volumes and amounts against the snapshot, periods
that agree, minute and bar labels, index breadth and index minute volumes, every index the menus and
the status bar open, and index turnovers that agree (an A-share and a B-share index together at most
their composite, the B shares far less).

Run: python3 market_check.py PORT HHMM   (the broker started with --clock at HHMM, trading hours)
Prints one line per failed check and exits 1 when any failed, 0 otherwise.
"""

import socket
import struct
import sys
import zlib

SNAPSHOT = 157
failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


class Quote:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)

    def ask(self, payload):
        header = struct.pack("<BHHBHH", 0x0C, 1, 1, 0, len(payload), len(payload))
        self.sock.sendall(header + payload)
        head = self.read(16)
        size, raw = struct.unpack_from("<HH", head, 12)
        body = self.read(size)
        if head[4] & 0x10:
            body = zlib.decompress(body)
        assert len(body) == raw, (len(body), raw)
        return body

    def read(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                raise EOFError
            data += part
        return data


def snapshot(b, at, combined=False):
    setcode, code, name = struct.unpack_from("<h6s8s", b, at)
    f = dict(setcode=setcode, code=code.rstrip(b"\0").decode())
    (f["close"], f["open"], f["high"], f["low"], f["now"], f["volume"]) = struct.unpack_from("<5fi", b, at + 16)
    f["amount"] = struct.unpack_from("<f", b, at + 44)[0]
    # Inside and outside volumes: integers in the list forms, floats in the stock page's.
    f["inside"], f["outside"] = struct.unpack_from("<ff" if combined else "<ii", b, at + 48)
    f["bidv"] = struct.unpack_from("<5i", b, at + 76)
    f["askv"] = struct.unpack_from("<5i", b, at + 116)
    f["zgb"], f["active"] = struct.unpack_from("<ff", b, at + 137)
    f["zsz"], f["pe"] = struct.unpack_from("<ff", b, at + 149)
    return f


def code_list(items):
    text = "".join(str(m) + c for m, c in items).encode()
    body = q.ask(struct.pack("<HH", 4603, len(items)) + text)
    n = struct.unpack_from("<h", body, 0)[0]
    return [snapshot(body, 2 + i * SNAPSHOT) for i in range(n)]


def domain(d, first, wanted):
    body = q.ask(struct.pack("<6H", 4604, d, 0, first, wanted, 0))
    n, total = struct.unpack_from("<hh", body, 0)
    return [snapshot(body, 4 + i * SNAPSHOT) for i in range(n)], total


def stock_page(setcode, code, flags, period=4, want=2000):
    payload = struct.pack("<Hh6shhHHihHii", 4617, setcode, code.encode(), period, 1, 0, want, flags, -1, 5000, 0, 0)
    b = q.ask(payload)
    out = {}
    (flag,) = struct.unpack_from("<i", b, 0)
    at = 4
    if flag & 1:
        out["hq"] = snapshot(b, at + 8, combined=True)
        at += 165
    if flag & 2:
        (n,) = struct.unpack_from("<h", b, at)
        out["minutes"] = [struct.unpack_from("<hffi", b, at + 2 + 14 * i) for i in range(n)]
        at += 2 + 14 * n
    if flag & 4:
        (n,) = struct.unpack_from("<h", b, at)
        out["bars"] = [struct.unpack_from("<ii5fi", b, at + 4 + 32 * i) for i in range(n)] if n > 0 else []
        at += 4 + 32 * n if n > 0 else 2
    if flag & 8:
        (n,) = struct.unpack_from("<h", b, at)
        out["ticks"] = [struct.unpack_from("<hfih", b, at + 8 + 12 * i) for i in range(n)]
    return out


def start_label(k):  # 0-based trading minute -> minute of the day at which it starts
    return 570 + k if k < 120 else 780 + k - 120


def bar_end(index, length):
    r = 570 + length * (index + 1)
    if r >= 690:
        r += 90
    return 900 if r >= 900 else r


port, hhmm = int(sys.argv[1]), int(sys.argv[2])
clock_minute = hhmm // 100 * 60 + hhmm % 100
q = Quote(port)
host = q.ask(struct.pack("<H", 4200) + bytes(20))
today = struct.unpack_from("<i", host, 5)[0]

# Capital in 万 shares, turnover of a traded stock, market value and P/E from them.
shares = []
first = 0
while True:
    page, total = domain(10, first, 400)
    shares += page
    first += 400
    if first >= total:
        break
# A page asked bigger than a reply can carry (its lengths are 16 bits) comes back shorter, whole.
big, total = domain(10, 0, 1000)
check(0 < len(big) < 1000 and 4 + len(big) * SNAPSHOT <= 0xFFFF and len(big) == min(total, len(big)),
      f"a page of 1000 rows came back with {len(big)} of {total}")
check([s["code"] for s in big] == [s["code"] for s in shares[: len(big)]], "the big page's rows are the first pages'")
for s in shares:
    t = s["volume"] * 100 * 100 / (s["active"] * 10000) if s["active"] > 0 else 0
    check(1e3 <= s["zgb"] < 1e7, f"{s['code']} total capital {s['zgb']} not 0.1亿..1000亿 shares in 万")
    check(0 < s["active"] <= s["zgb"], f"{s['code']} tradable capital {s['active']} vs total {s['zgb']}")
    check(0.01 < t < 15, f"{s['code']} turnover {t:.4f}%")
    check(abs(s["zsz"] - s["zgb"] * s["now"]) <= s["zsz"] * 1e-5, f"{s['code']} market value {s['zsz']}")
    check(2 < s["pe"] < 200, f"{s['code']} P/E {s['pe']}")

# Bars of every period against the snapshot; amounts against prices; one history behind all periods.
for setcode, code in [(1, "600000"), (0, "000001"), (0, "300005")]:
    page = stock_page(setcode, code, 1 | 2 | 4, 4)
    hq, minutes, days = page["hq"], page["minutes"], page["bars"]
    check(days[-1][0] == today and days[-1][7] == hq["volume"] * 100, f"{code} day bar volume vs snapshot")
    check(abs(days[-1][6] - hq["amount"]) <= hq["amount"] * 1e-5, f"{code} day bar amount vs snapshot")
    check(days[-2][5] == hq["close"], f"{code} yesterday's close {days[-2][5]} vs {hq['close']}")
    check(abs(days[-1][2] - hq["close"]) <= hq["close"] * 0.011, f"{code} opens far from yesterday's close")
    by_date = {d[0]: d for d in days}
    pace = hq["volume"] * 100 * 240 / len(minutes)
    check(pace / 4 < days[-2][7] < pace * 4, f"{code} yesterday's volume {days[-2][7]} vs today's pace {pace}")
    for period, length in [(0, 5), (1, 15), (2, 30), (3, 60)]:
        bars = stock_page(setcode, code, 4, period)["bars"]
        dates = sorted({b[0] for b in bars})
        for date in dates:
            part = [b for b in bars if b[0] == date]
            d = by_date[date]
            check([b[1] for b in part] == [bar_end(i, length) for i in range(len(part))],
                  f"{code} period {period} {date} labels {[b[1] for b in part][:6]}")
            check(part[0][2] == d[2] and part[-1][5] == d[5], f"{code} period {period} {date} open/close")
            check(max(b[3] for b in part) == d[3] and min(b[4] for b in part) == d[4],
                  f"{code} period {period} {date} high/low")
            check(sum(b[7] for b in part) == d[7], f"{code} period {period} {date} volume")
    for period in range(7):
        for b in stock_page(setcode, code, 4, period)["bars"]:
            price = b[6] / b[7]
            check(b[4] * (1 - 1e-4) <= price <= b[3] * (1 + 1e-4), f"{code} period {period} {b[0]} {b[1]} amount")
    for period, key in [(5, lambda d: None), (6, lambda d: d // 100)]:
        groups = stock_page(setcode, code, 4, period)["bars"]
        check(sum(g[7] for g in groups) == sum(d[7] for d in days), f"{code} period {period} volume total")
        check(groups[-1][5] == days[-1][5], f"{code} period {period} newest close")

    # Minutes and ticks by their start; the newest not after the clock.
    check([m[0] for m in minutes] == [start_label(k) for k in range(len(minutes))], f"{code} minute labels")
    check(minutes[-1][0] <= clock_minute, f"{code} newest minute {minutes[-1][0]} after {clock_minute}")
    ticks = stock_page(setcode, code, 8)["ticks"]
    check(ticks[0][0] == 570 and ticks[-1][0] == minutes[-1][0], f"{code} tick labels")
    check(sum(m[3] for m in minutes) == hq["volume"], f"{code} minute volumes vs snapshot")
    # Inside (sellers' trades, side 1) and outside (buyers', side 0) are the ticks' and make the volume.
    sold = sum(t[2] for t in ticks if t[3] == 1)
    bought = sum(t[2] for t in ticks if t[3] == 0)
    listed = code_list([(setcode, code)])[0]
    for form, row in (("stock page", hq), ("code list", listed)):
        check(row["inside"] == sold and row["outside"] == bought,
              f"{code} {form} inside/outside {row['inside']}/{row['outside']} vs ticks {sold}/{bought}")
    check(sum(t[2] for t in ticks) == hq["volume"], f"{code} tick volumes vs snapshot")

# Inside and outside make the volume everywhere, and are not simply its halves.
halves = 0
for s in shares:
    check(s["inside"] + s["outside"] == s["volume"], f"{s['code']} inside+outside vs volume {s['volume']}")
    halves += s["inside"] == s["volume"] // 2
check(halves * 4 < len(shares), f"{halves} of {len(shares)} shares trade exactly half at the bid")

# Index rows: breadth of the market's shares, minute volumes the turnover in hundreds.
rising = {0: 0, 1: 0}
falling = {0: 0, 1: 0}
for s in shares:
    rising[s["setcode"]] += s["now"] > s["close"]
    falling[s["setcode"]] += s["now"] < s["close"]
for index in code_list([(1, "999999"), (0, "399001"), (0, "399300")]):
    m = [1] if index["code"] == "999999" else [0] if index["code"] == "399001" else [0, 1]
    check(index["bidv"][0] == sum(rising[k] for k in m) > 0, f"{index['code']} rising {index['bidv'][0]}")
    check(index["askv"][0] == sum(falling[k] for k in m) > 0, f"{index['code']} falling {index['askv'][0]}")
    page = stock_page(1 if index["code"] == "999999" else 0, index["code"], 1 | 2)
    turnover = sum(p[3] for p in page["minutes"]) * 100
    check(abs(turnover - page["hq"]["amount"]) <= page["hq"]["amount"] * 1e-5,
          f"{index['code']} minute turnover {turnover} vs {page['hq']['amount']}")
    check(index["inside"] + index["outside"] == index["volume"], f"{index['code']} inside+outside vs volume")
    check(index["inside"] != index["volume"] // 2, f"{index['code']} inside exactly half the volume")
    # Weeks and months hold their days' volume and turnover, with no bar cut at 32 bits.
    setcode = 1 if index["code"] == "999999" else 0
    days = stock_page(setcode, index["code"], 4, 4)["bars"]
    for period in (5, 6):
        groups = stock_page(setcode, index["code"], 4, period)["bars"]
        check(all(0 < g[7] < 2**31 - 1 for g in groups), f"{index['code']} period {period} volume at 32 bits")
        check(sum(g[7] for g in groups) == sum(d[7] for d in days), f"{index['code']} period {period} volumes")
        check(abs(sum(g[6] for g in groups) - sum(d[6] for d in days)) <= sum(d[6] for d in days) * 1e-5,
              f"{index['code']} period {period} turnover")

# Every index the menus and the status bar open, in one code list: each with its own code, a price and
# a turnover; the parts of a composite turn over no more than it, the B shares far less than the A.
MENU_INDICES = [(1, "000010"), (1, "999999"), (1, "999998"), (1, "999997"), (0, "399004"), (0, "399001"),
                (0, "399002"), (0, "399003"), (0, "399006"), (0, "399005"), (0, "399300")]
rows = code_list(MENU_INDICES)
check(len(rows) == len(MENU_INDICES), f"{len(rows)} index rows for {len(MENU_INDICES)} codes")
by_code = {}
for (setcode, code), row in zip(MENU_INDICES, rows):
    check(row["code"] == code and row["setcode"] == setcode, f"index {setcode}{code} answered as {row['code']}")
    check(row["now"] > 0 and row["close"] > 0, f"index {code} price {row['now']} close {row['close']}")
    check(row["amount"] > 0 and row["volume"] > 0, f"index {code} amount {row['amount']} volume {row['volume']}")
    by_code[row["code"]] = row


def turnovers_agree(whole, a, b, amount):
    check(amount(a) + amount(b) <= amount(whole), f"{a} {amount(a)} + {b} {amount(b)} above {whole} {amount(whole)}")
    check(amount(b) * 10 < amount(a), f"B-share {b} {amount(b)} not far below A-share {a} {amount(a)}")


for whole, a, b in [("999999", "999998", "999997"), ("399001", "399002", "399003")]:
    if all(c in by_code for c in (whole, a, b)):
        turnovers_agree(whole, a, b, lambda code: by_code[code]["amount"])
        # Every day of the history as well.
        setcode = 1 if whole.startswith("9") else 0
        days = {c: {d[0]: d[6] for d in stock_page(setcode, c, 4, 4, 300)["bars"]} for c in (whole, a, b)}
        check(days[whole].keys() == days[a].keys() == days[b].keys(), f"{whole} {a} {b} day bars of other days")
        for date in sorted(days[whole])[-250:]:
            turnovers_agree(whole, a, b, lambda code: days[code].get(date, 0))

for f in failures[:40]:
    print(f)
print(f"{len(shares)} shares checked, {len(failures)} failures")
sys.exit(1 if failures else 0)
