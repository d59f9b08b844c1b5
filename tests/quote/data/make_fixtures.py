#!/usr/bin/env python3
"""Writes the quote protocol fixtures with struct and zlib, apart from the client's code.

Each reply fixture is a packet as it arrives on the wire: the 16-byte reply header (flags byte
0x10 = compressed, the command, the compressed and plain body lengths) and the zlib body.
requests.txt holds the expected request payloads, one "name hex" per line.

Run from anywhere: python3 make_fixtures.py (writes beside itself).
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def gb(text):
    return text.encode("gb18030")


def fixed(data, width):
    return data[:width].ljust(width, b"\0")


def packet(command, body, window=3, request=1):
    packed = zlib.compress(body)
    header = struct.pack("<4sBHHBHHH", b"\xa5\xa5\xa5\xa5", 0x10, window, request, 0, command, len(packed), len(body))
    assert len(header) == 16
    return header + packed


def write(name, command, body):
    with open(os.path.join(HERE, name + ".bin"), "wb") as f:
        f.write(packet(command, body))


# --- start-up -------------------------------------------------------------------------------
def host_base():
    body = bytearray(67)
    struct.pack_into("<ii", body, 5, 20261231, 93005)
    struct.pack_into("<b", body, 45, 1)
    struct.pack_into("<hh", body, 63, 1706, 1424)
    write("host_4200", 4200, bytes(body))
    old = bytearray(14)
    struct.pack_into("<iib", old, 5, 20270101, 150000, -1)
    write("host_4600", 4600, bytes(old))
    write("host_4200_short", 4200, bytes(body[:20]))


def code_record(setcode, code, name, spell):
    return struct.pack("<h6s2s8s8s4s", setcode, code.encode(), b"\x11\x22", fixed(gb(name), 8), b"\x33" * 8,
                       fixed(spell.encode(), 4))


def code_pages():
    names = [("平安银行", "PAYH"), ("万科A", "WKA"), ("深发展", "SFZ"), ("中国宝安", "ZGBA")]
    records = []
    for i in range(500):
        name, spell = names[i % len(names)]
        setcode = 1 if i == 7 else 0  # a Shanghai record inside a Shenzhen page
        records.append(code_record(setcode, "%06d" % (i + 1), name, spell))
    body = struct.pack("<h", 500) + b"".join(records)
    assert len(body) == 2 + 500 * 30
    write("codes_500", 4210, body)
    # The count announces five records; two and a half are present.
    write("codes_short", 4210, struct.pack("<h", 5) + records[0] + records[1] + records[2][:15])
    write("codes_empty", 4210, struct.pack("<h", 0))


def soft_version():
    write("softver_4622", 4622, struct.pack("<hhb", 2, 56, 1))


# --- snapshots --------------------------------------------------------------------------------
def snapshot(setcode, code, name, close, open_, high, low, now, volume, b40, amount, inside, outside,
             buy, buyv, sell, sellv, zgb, ltgb, addr, hy, zsz, syl, page_form=False):
    """157 bytes. b40 is the volume ratio (float) in the lists, the last volume (int) in the page;
    inside and outside are ints in the lists, floats in the page."""
    rec = struct.pack("<h6s8s5fi", setcode, code.encode(), fixed(gb(name), 8), close, open_, high, low, now, volume)
    rec += struct.pack("<i", b40) if page_form else struct.pack("<f", b40)
    rec += struct.pack("<f", amount)
    rec += struct.pack("<ff", inside, outside) if page_form else struct.pack("<ii", inside, outside)
    rec += struct.pack("<5f5i5f5i", *buy, *buyv, *sell, *sellv)
    rec += struct.pack("<Bffhhff", 0xEE, zgb, ltgb, addr, hy, zsz, syl)
    assert len(rec) == 157
    return rec


LEVELS_B = [10.5, 10.49, 10.48, 10.47, 10.46]
LEVELS_S = [10.51, 10.52, 10.53, 10.54, 10.55]
VOLS = [100, 200, 300, 400, 500]

PFYH = dict(setcode=1, code="600000", name="浦发银行", close=10.0, open_=10.1, high=10.8, low=9.9, now=10.5,
            volume=123456, b40=1.5, amount=1.25e8, inside=60000, outside=63456, buy=LEVELS_B, buyv=VOLS,
            sell=LEVELS_S, sellv=VOLS, zgb=2.0e9, ltgb=1.0e9, addr=3, hy=17, zsz=2.1e10, syl=12.5)
SZCZ = dict(PFYH, setcode=0, code="399001", name="深证成指", close=10000.0, open_=10010.0, high=10100.0,
            low=9950.0, now=10050.0, volume=9876543, b40=0.8, amount=5.0e10, zgb=1.0e10, ltgb=5.0e9)
AUCTION = dict(PFYH, code="600001", name="邯郸钢铁", now=0.0, buy=[10.5, 0, 0, 0, 0], sell=[10.5, 0, 0, 0, 0])
NO_CROSS = dict(AUCTION, code="600002", sell=[10.6, 0, 0, 0, 0])
ZERO_CLOSE = dict(PFYH, code="600003", name="新股", close=0.0)


def lists():
    write("list_4603", 4603, struct.pack("<h", 2) + snapshot(**PFYH) + snapshot(**SZCZ))
    body = struct.pack("<hh", 4, 1500) + b"".join(snapshot(**r) for r in (PFYH, AUCTION, NO_CROSS, ZERO_CLOSE))
    write("list_4604", 4604, body)
    write("list_4604_empty", 4604, struct.pack("<hh", 0, 77))
    # Announces three, holds one and a half.
    write("list_4604_short", 4604, struct.pack("<hh", 3, 3) + snapshot(**PFYH) + snapshot(**SZCZ)[:80])


def masked():
    # Mask 0x4010: last price, then the skipped byte, right behind the 16-byte name part.
    first = struct.pack("<h6s8sfB", 1, b"600000", fixed(gb("浦发银行"), 8), 10.5, 0x77)
    mask2 = 0x1 | 0x10 | 0x20 | 0x800
    second = struct.pack("<h6s8sffif", 0, b"000001", fixed(gb("平安银行"), 8), 10.0, 11.0, 20000, 4.0e6)
    write("mask_4618_a", 4618, struct.pack("<hI", 1, 0x4010) + first)
    write("mask_4618_b", 4618, struct.pack("<hI", 2, mask2) + second + second[:10])


# --- combined stock page -------------------------------------------------------------------
def minutes(points):
    return struct.pack("<h", len(points)) + b"".join(struct.pack("<hffi", *p) for p in points)


def bars(offset, rows):
    return struct.pack("<hh", len(rows), offset) + b"".join(struct.pack("<ii5fi", *r) for r in rows)


def ticks(rows):
    return struct.pack("<h6s", len(rows), b"\xcc" * 6) + b"".join(struct.pack("<hfih", *r) for r in rows)


FINANCE_PLAIN = [1.0e9, 10.1, 10.3, 9.9, 10.6, 9.6]
def finance():
    body = struct.pack("<6fh3fhhii7f", *FINANCE_PLAIN, 1, 10.9, 9.5, 11.2, 31, 17, 20261130, 19991110,
                       2.0e9, 3.0, 1.0e8, 2.0e8, 0.0, 0.0, 0.55)
    # 21 figures in thousands: 12.5 first, then 1.0 .. 20.0
    body += struct.pack("<21f", 12.5, *[float(i) for i in range(1, 21)])
    body += struct.pack("<ff", 12.5, 1.0)
    assert len(body) == 170
    return body


MINUTES = [(570, 10.0, 10.0, 100), (571, 10.1, 10.05, 200)]
BARS = [(20261209, 0, 10.0, 10.5, 9.8, 10.2, 1.0e6, 1000), (20261210, 0, 10.2, 10.6, 10.1, 10.4, 2.0e6, 2000),
        (20261211, 0, 10.4, 10.4, 9.9, 10.0, 3.0e6, 3000)]
TICKS = [(571, 10.1, 5, 0), (572, 0.0, 0, 0), (573, 10.2, 7, 1), (574, 0.01, 9, 1)]


def page_snapshot():
    return b"\xdd" * 8 + snapshot(**dict(PFYH, b40=321, inside=60000.5, outside=63455.5), page_form=True)


def combined():
    snap = page_snapshot()
    assert len(snap) == 165
    write("comb_9", 4617, struct.pack("<i", 9) + snap + ticks(TICKS))
    write("comb_11", 4617, struct.pack("<i", 11) + snap + minutes(MINUTES) + ticks(TICKS))
    write("comb_13", 4617, struct.pack("<i", 13) + snap + bars(280, BARS) + ticks(TICKS))
    write("comb_4", 4617, struct.pack("<i", 4) + bars(7, BARS))
    gbbq = struct.pack("<h", 1) + struct.pack("<ib4f", 20260615, 1, 0.5, 0.0, 10.0, 0.0)
    write("comb_all", 4617, struct.pack("<i", 0x6F) + snap + minutes([]) + bars(0, []) + ticks(TICKS[:1]) +
          finance() + gbbq)
    # Ticks announce four records and the packet ends inside the third.
    write("comb_cut", 4617, struct.pack("<i", 0x0A) + minutes(MINUTES) + ticks(TICKS)[:8 + 12 * 2 + 5])
    # An empty bar section sent as its count alone, without the bar offset: the ticks, the finance
    # figures and the capital changes follow the count directly.
    write("comb_bare_bars", 4617, struct.pack("<i", 0x6F) + snap + minutes([]) + struct.pack("<h", 0) +
          ticks(TICKS[:1]) + finance() + gbbq)
    # The same with only bars and ticks, where the ticks' count is read at either place.
    write("comb_bare_bars_ticks", 4617, struct.pack("<i", 0x0C) + struct.pack("<h", 0) + ticks(TICKS))
    # Sections that fill the body under neither reading: one byte more than the offset form.
    write("comb_overlong", 4617, struct.pack("<i", 0x6F) + snap + minutes([]) + bars(0, []) + ticks(TICKS[:1]) +
          finance() + gbbq + b"\0")


# --- company information and news -----------------------------------------------------------
def f10():
    full = b"\xb9\xab" * 32  # 64 bytes, no zero: 32 times the character 公
    rec1 = fixed(full, 64) + fixed(gb("f10/1600000.txt"), 80) + struct.pack("<ii", 0, 1234)
    rec2 = fixed(gb("公司概况甲"), 64) + fixed(gb("f10/1600000.txt"), 80) + struct.pack("<ii", 1234, 5678)
    write("f10cfg_4211", 4211, struct.pack("<h", 2) + rec1 + rec2)
    text = gb("浦发银行公司概况") + b"\0trailing"
    write("f10txt_4212", 4212, b"\0" * 10 + struct.pack("<h", len(text)) + text)
    old = [fixed(gb("最新提示"), 12) + fixed(gb("f10/old.txt"), 80) + struct.pack("<ii", 0, 99),
           gb("公司概况资料") + fixed(gb("f10/old.txt"), 80) + struct.pack("<ii", 99, 200)]
    write("f10cfg_4611", 4611, struct.pack("<h", 2) + b"".join(old))
    text = gb("全文") + b"\0" + gb("在后")
    write("f10txt_4612", 4612, b"\0" * 10 + struct.pack("<h", len(text)) + text)
    # The length claims far more than the packet holds.
    write("f10txt_long", 4212, b"\0" * 10 + struct.pack("<h", 30000) + gb("半截"))


def info_titles():
    def rec(i):
        r = struct.pack("<iii", 1000 + i, 20261214, 93000 + i) + fixed(gb("浦发银行公告%d" % i), 121)
        r += struct.pack("<iBB", 3, 4, 5) + fixed(gb("模拟资讯"), 31) + struct.pack("<B", 6)
        r += fixed(b"info/600000/%d.txt\0garbage" % i, 201)
        assert len(r) == 372
        return r
    write("infotitle_4630", 4630, struct.pack("<i4sh", 57, b"\xee" * 4, 2) + rec(0) + rec(1))
    write("infotitle_empty", 4630, struct.pack("<i4sh", 0, b"\0" * 4, 0))
    text = gb("资讯正文")
    write("infotext_4631", 4631, struct.pack("<ii", 0, len(text)) + text)


# --- further commands -------------------------------------------------------------------------
def further():
    recs = [struct.pack("<b6s8s4s", 1, b"600000", fixed(gb("浦发银行"), 8), b"PFYH"),
            struct.pack("<b6s8s4s", 0, b"000001", fixed(gb("平安银行"), 8), b"PAYH")]
    write("pyxg_4616", 4616, struct.pack("<h", 2) + b"".join(recs))
    write("pyxg_empty", 4616, struct.pack("<h", 0))
    t = [(571, 10.1, 5, 0), (572, 10.2, 6, 1), (0, 10.3, 7, 1), (574, 10.4, 8, 0)]
    write("ticks_4608", 4608, struct.pack("<hhi", 4, -7, 123456) + b"".join(struct.pack("<hfih", *r) for r in t))
    write("hisminute_4613", 4613, struct.pack("<ih", 20261211, 2) + b"".join(
        struct.pack("<hffi", *p) for p in [(570, 11.0, 11.0, 1000), (571, 9.0, 10.0, 500)]))


# --- commands that wait for their reply -----------------------------------------------------------
def blocking():
    write("stockchain_4602", 4602, struct.pack("<h3h", 3, 1, 1, 0))
    write("currstock_4605", 4605, page_snapshot())
    write("minute_4606", 4606, minutes(MINUTES))
    # No bar offset in front of the records.
    write("analyse_4607", 4607, struct.pack("<h", len(BARS)) + b"".join(struct.pack("<ii5fi", *r) for r in BARS))
    write("scversion_4608", 4608, struct.pack("<4h", 3, 2, 7, -1))


# --- request payloads -------------------------------------------------------------------------
def requests():
    rows = [
        ("host_4200", struct.pack("<HB11sII", 4200, 8, b"580917", 4000, 4000)),
        ("host_4600", struct.pack("<HB11sII", 4600, 8, b"580917", 4000, 4000)),
        ("codes_4210", struct.pack("<HHHH", 4210, 1, 1500, 500)),
        ("softver_4622", struct.pack("<HHHH", 4622, 4, 4, 4)),
        ("list_4603", struct.pack("<HH", 4603, 2) + b"19999990399001"),
        ("list_4604", struct.pack("<HHHHHH", 4604, 6, 14, 40, 25, 1)),
        ("mask_4618", struct.pack("<HHI", 4618, 1, 0x4010) + b"1600000"),
        ("comb_4617_ex", struct.pack("<HH6sHHHHIhHii", 4617, 1, b"600000", 4, 1, 0, 280, 13, -1, 30, 1, 0)),
        ("comb_4617", struct.pack("<HH6sHHHHIhH", 4617, 0, b"000001", 0, 1, 280, 280, 9, -1, 30)),
        ("comb_4617_badcode", struct.pack("<HH6sHHHHIhH", 4617, 1, b"\0" * 6, 4, 1, 0, 280, 4, -1, 30)),
        ("f10cfg_4211", struct.pack("<HH6sHH", 4211, 1, b"600000", 0, 0)),
        ("f10txt_4212", struct.pack("<HH6sH80siiHH", 4212, 1, b"600000", 0, b"f10/1600000.txt/padding", 1234,
                                    5678, 0, 0)),
        ("f10cfg_4611", struct.pack("<HH6sHH", 4611, 0, b"000001", 0, 0)),
        ("f10txt_4612", struct.pack("<HH6sH", 4612, 0, b"000001", 2) + b"f10/old.txt" + struct.pack("<iiHH", 99, 200, 2, 2)),
        ("infotitle_4630", struct.pack("<HBiHH11s11s11s30s", 4630, 3, 0, 1, 1, b"600000", b"", b"", b"")),
        ("infotitle_4630_long", struct.pack("<HBiHH11s11s11s30s", 4630, 3, 5, 20, 0, b"",
                                            "银行".encode(), "电子元器件".encode()[:9], b"")),
        ("infotext_4631", struct.pack("<Hiii100s", 4631, 3, 0, 1, b"info/600000/0.txt")),
        ("pyxg_4616", struct.pack("<HH8s", 4616, 50, b"PFY")),
        ("pyxg_4616_long", struct.pack("<HH8s", 4616, 50, b"ABCDEFGH")),
        ("ticks_4608", struct.pack("<HH6sHH", 4608, 1, b"600000", 0, 50)),
        ("hisminute_4613", struct.pack("<HH6si", 4613, 1, b"600000", 20261211)),
        ("test_4601", struct.pack("<H", 4601)),
        ("list_4604_unsorted", struct.pack("<HHHHHH", 4604, 14, 0, 0, 25, 0)),
        ("stockchain_4602", struct.pack("<HHHHB", 4602, 1, 10, 5, 2)),
        ("currstock_4605", struct.pack("<HH6s", 4605, 1, b"600000")),
        ("minute_4606", struct.pack("<HH6s", 4606, 0, b"000001")),
        ("analyse_4607", struct.pack("<HH6sHHHH", 4607, 1, b"600000", 4, 1, 0, 30)),
        ("ticks_4608_newest", struct.pack("<HH6shH", 4608, 1, b"600000", -1, 20)),
        ("scversion_4608", struct.pack("<HHHH", 4608, 3, 2, 7)),
    ]
    with open(os.path.join(HERE, "requests.txt"), "w") as f:
        for name, payload in rows:
            f.write("%s %s\n" % (name, payload.hex()))


if __name__ == "__main__":
    host_base()
    code_pages()
    soft_version()
    lists()
    masked()
    combined()
    f10()
    info_titles()
    further()
    blocking()
    requests()
