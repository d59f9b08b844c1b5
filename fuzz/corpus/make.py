#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target from the repository's own fixtures.

Run from anywhere; the outputs are committed beside this script, one folder per target. A target
without a folder starts from an empty corpus.
"""
import base64
import gzip
import hashlib
import json
import os
import struct
import urllib.parse
import zlib

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def read(path):
    with open(os.path.join(root, path), "rb") as f:
        return f.read()


def write(target, name, data):
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


# The configuration reader: the demo broker and the reader tests' documents.
write("broker_config", "demo.xml", read("resources/vIdari.xml"))
for name in ("two_brokers.xml", "entities.xml", "no_broker.xml"):
    write("broker_config", name, read("tests/config/data/" + name))

# Keyed archives: one of every member kind, and a nested object list.
members = {
    "i": 7, "d": {"double": "nan"}, "b": True, "s": "自选", "x": {"bytes": "AAEC"},
    "t": {"date": 1700000000000000}, "l": ["600000", "000001"],
    "o": {"class": "C", "members": {"i": 1}},
    "m": [{"class": "C", "members": {"s": "a"}}, {"class": "C", "members": {}}],
}
archive = {"format": "hvmb-keyed-archive", "version": 1, "rootKey": "root",
           "root": {"class": "C", "members": members}}
write("keyed_archive", "members.json", json.dumps(archive, ensure_ascii=False))
write("keyed_archive", "empty.json", json.dumps(dict(archive, root={"class": "C", "members": {}})))

def written(root_key, class_name, members):
    """An archive as the client writes it: keys in order, one tab per level."""
    document = {"format": "hvmb-keyed-archive", "version": 1, "rootKey": root_key,
                "root": {"class": class_name, "members": members}}
    return json.dumps(document, indent="\t", sort_keys=True, ensure_ascii=False) + "\n"


# Damaged archives: a list of texts between two numbers, whole and cut, with values of other types,
# and objects in a list cut inside one.
texts = written("root", "C", {"i": 3, "l": ["1600000", "0000001", "5#00700"], "z": -3})
write("keyed_archive_salvage", "whole.json", texts)
write("keyed_archive_salvage", "cut_in_list.json", texts[: texts.index("5#00700") + 2])
write("keyed_archive_salvage", "cut_in_number.json", texts[: texts.index('"i": 3') + 6])
write("keyed_archive_salvage", "mixed.json",
      written("root", "C", {"l": ["1600000", 5, {"x": "1"}, None, ["2"], "0000001"]}))
nested = written("root", "C", {"o": {"class": "C", "members": {"i": 1}},
                               "l": [{"class": "C", "members": {"s": "a"}}, {"class": "C", "members": {"b": True}}]})
write("keyed_archive_salvage", "cut_in_object.json", nested[: nested.index('"b"')])

# Settings files: the quote parameters cut after a member, and the column layout cut inside its
# third column.
params = written("ClientHqParamInfo", "HqParamInfo", {
    "HqParamInfobautocheckfast": False, "HqParamInfobautorefreshhq": True, "HqParamInfonfontsize": 16,
    "HqParamInfonhqrefreshspan": 25, "HqParamInfonjylockspan": 30, "HqParamInfonsortrefreshspan": 10})
write("settings_salvage", "params.json", params)
mark = '"HqParamInfonhqrefreshspan": 25,'
write("settings_salvage", "params_cut.json", params[: params.index(mark) + len(mark)])


def grid_column(number, name):
    return {"class": "GridCellInfo", "members": {
        "GridCellInfoCellID": number, "GridCellInfoCellName": name, "GridCellInfoCellWidth": 60,
        "GridCellInfoCellSortID": -1, "GridCellInfoCellShowFlag": True, "GridCellInfoCellFixFlag": False,
        "GridCellInfoCellMarket": 0}}


columns = written("ClientGridCellInfo", "gridCellInfoForCache", {
    "gridCellInfoForCacheArray": [grid_column(1, "现价"), grid_column(2, "涨幅"), grid_column(3, "总量")]})
write("settings_salvage", "columns.json", columns)
write("settings_salvage", "columns_cut.json", columns[: columns.index("总量")])

# Indicators: the head (index, read delta, left, draw, presized) and the chart tests' bars.
bars = [line.split(",") for line in read("tests/views/kline/data/bars.csv").decode().splitlines()[1:]]
packed = b"".join(struct.pack("<4fi", *map(float, b[:4]), int(b[4])) for b in bars[:120])
for index in (0, 5, 11, 20):
    write("kline_indicators", "zb%02d.bin" % index, struct.pack("<bbhhH", index, 0, 0, 120, 0) + packed)
write("kline_indicators", "window.bin", struct.pack("<bbhhH", 3, -4, 100, 60, 30) + packed[: 20 * 40])

# The market-structure table and the profile cache: the bundle's INI file and the tests' oddity.
write("market_table", "scinfo2.ini", read("resources/scinfo2.ini"))
write("market_table", "not_ascii.ini", read("tests/config/data/scinfo_not_ascii.ini"))
write("profile_cache", "scinfo2.ini", read("resources/scinfo2.ini"))
write("profile_cache", "sections.ini", "[a]\nx=1\ny = two\n\n[fuzz]\nk=old\n; comment\n[empty]\n")

# Splitters: separator byte, limit byte, text.
for i, text in enumerate(["&\x05FUNCTYPE=0&FuncID=5&key=v&", "|\x07a|b||c|key=1|", ",\x03[s1]\nk=v\n[s2]\n"]):
    write("string_splits", "s%d.txt" % i, text)

# Text parsers: every kind of value they read.
for i, text in enumerate(["12,34", "{1,2,3,4}", "#FF8000", "-2147483648", "9223372036854775807", "6.2.3 (512)",
                          "192.168.1.20", "fe80::1%en0", "10.0.0.0/8", "00:1a:2b:3c:4d:5e", "20261214",
                          "093000", "2026-12-14 10:20:00", "Mon, 14 Dec 2026 10:20:00 GMT",
                          "http://user:pw@127.0.0.1:17101/trade.dll?CMD=x"]):
    write("text_parsers", "t%02d.txt" % i, text)

# Key records: key type, split point, record bytes and a cipher text.
write("tpki_records", "rsa.bin", bytes([0, 40]) + bytes(range(256)) * 2)
write("tpki_records", "ec.bin", bytes([1, 20]) + bytes(range(0, 256, 3)) * 3)
write("tpki_records", "short.bin", bytes([2, 0]) + b"\x01\x00\x01")

# Trade replies as the server frames them, cut into chunks at 0xFF.
table = read("tests/trade/data/table.txt")
packed_table = zlib.compress(table, 9)


def frame(payload, raw, compressed):
    head = "HTTP/1.1 200 OK\r\nContent-Length: %d\r\nRaw-Length: %d\r\nCompress-Length: %d\r\n\r\n" % (
        len(payload), raw, compressed)
    return head.encode() + payload


write("trade_reassembly", "plain.bin", frame(table, len(table), 0))
write("trade_reassembly", "two.bin", frame(table, len(table), 0) + frame(packed_table, len(table), len(packed_table)))
whole = frame(table, len(table), 0)
write("trade_reassembly", "split.bin", whole[:10] + b"\xff" + whole[10:60] + b"\xff" + whole[60:])

# Reply payloads: flag byte (compressed, encryption, Raw-Length / 512) and the body.
write("trade_reply", "plain.bin", b"\x00" + table)
write("trade_reply", "zlib.bin", b"\x09" + packed_table)
write("trade_reply", "gzip.bin", b"\x09" + gzip.compress(table, 9, mtime=0))
write("trade_reply", "failure.bin", b"\x00" + "F|423|SESSION无效|".encode("gb18030"))
# 16 KB bodies that inflate to 16 MiB of separators or of cells, announced at their true length
# (flag 0xF1: a 32-bit length follows) and at the text bound (0xF9: an offset of 0 from it follows).
head = bytes(17) + b"|\r\n"
for name, unit in (("bomb_separators", b"|"), ("bomb_cells", b"a|")):
    text = b"0|1|\r\nF120|a|0|F0|-|0|\r\n"
    text += unit * ((16 * 1024 * 1024 - len(text)) // len(unit))
    bomb = head + zlib.compress(text, 9)
    write("trade_reply", name + ".bin", b"\xf1" + struct.pack("<i", len(text)) + bomb)
    write("trade_reply", name + "_at_bound.bin", b"\xf9" + struct.pack("<H", 32768) + bomb)

# Percent and Base64 text with an output size byte.
for i, text in enumerate(["\x10a%20b%E4%B8%AD+c", "\x40aGVsbG8gd29ybGQ=", "\x02%zz%", "\x08YWJj\nZGVm"]):
    write("url_base64", "u%d.txt" % i, text)

# Key exchange texts: one input is read as the server key text, the pass phrase message and the pages.
# A server key record of 512 bits: bit count (little-endian), modulus and exponent big-endian in
# 128-byte fields. The client checks only that the modulus is odd and of the announced size and that
# 3 <= e < n; it never needs the factors, as it only encrypts with the key.
modulus = int.from_bytes(hashlib.sha512(b"hvmb fuzz server key").digest(), "big") | (1 << 511) | 1
record = struct.pack("<I", 512) + modulus.to_bytes(128, "big") + (65537).to_bytes(128, "big")
assert len(record) == 260
write("key_exchange", "server_key.txt", urllib.parse.quote(base64.b64encode(record), safe=""))
# The pass phrase message: whole 512-bit blocks, then the plain length in four little-endian bytes.
message = hashlib.sha512(b"hvmb fuzz pass phrase").digest() + struct.pack("<I", 13)
write("key_exchange", "pass_phrase.txt", urllib.parse.quote(base64.b64encode(message), safe=""))
write("key_exchange", "frame_page.txt", '<html><iframe src="http://ip.example/ip.asp" width=1></html>')
write("key_exchange", "ip_page.txt", "<p>您的IP是：[203.0.113.7] 来自：某地</p>")
write("key_exchange", "meminfo.txt", "MemFree:  100 kB\nMemTotal:       16777216 kB\n")
write("key_exchange", "cpuinfo.txt", "processor\t: 0\nmodel name\t: Test CPU @ 3.00GHz\n")


# Quote reply packets as the parsers get them: the 16-byte reply header as it came, then the body
# inflated. The sources are the quote tests' fixtures.
def quote_fixture(name):
    wire = read("tests/quote/data/%s.bin" % name)
    return wire[:16], zlib.decompress(wire[16:])


def quote_packet(name):
    header, body = quote_fixture(name)
    return header + body


for target, names in {
    "quote_startup": ("host_4200", "host_4600", "codes_short", "softver_4622"),
    "quote_lists": ("list_4603", "list_4604_short", "mask_4618_a", "mask_4618_b"),
    "quote_stock_page": ("comb_9", "comb_11", "comb_13", "comb_all", "comb_cut", "comb_bare_bars", "comb_overlong"),
    "quote_further": ("pyxg_4616", "hisminute_4613", "ticks_4608", "stockchain_4602", "currstock_4605",
                      "minute_4606", "analyse_4607", "scversion_4608"),
    "quote_f10_news": ("f10cfg_4211", "f10txt_4212", "infotitle_4630", "infotext_4631"),
}.items():
    for name in names:
        write(target, name, quote_packet(name))


# Quote replies on the wire, cut into reads at 0xFF: the reply header (flag 0x10 for a zlib body,
# window, request, command, packed and plain lengths), then the body, plain or zlib-compressed.
def quote_reply(command, body, compress, window=3, request=1):
    packed = zlib.compress(body) if compress else body
    header = struct.pack("<4sBHHBHHH", b"\xa5" * 4, 0x10 if compress else 0, window, request, 0, command,
                         len(packed), len(body))
    reply = header + packed
    assert b"\xff" not in reply, "a 0xFF would cut the reply"
    return reply


host = quote_reply(4200, quote_fixture("host_4200")[1], False)
lists = quote_reply(4603, quote_fixture("list_4603")[1], True, request=2)
write("quote_reassembly", "plain.bin", host)
write("quote_reassembly", "zlib.bin", lists)
# Two replies in two reads, and the same two in one read (the stream out of step).
write("quote_reassembly", "two.bin", host + b"\xff" + lists)
write("quote_reassembly", "back_to_back.bin", host + lists)
# A reply in the pieces a slow link gives: 5 bytes, the rest of the header, the body in two.
write("quote_reassembly", "cut_reads.bin", b"\xff".join((lists[:5], lists[5:16], lists[16:40], lists[40:])))

# Information links: pages with and without links and titles, references, a GB18030 title and a stray byte.
write("info_links", "links.html", "<html><body><a href=\"/n/1.html\" title=\"A &amp; B\">one</a>"
      "<A HREF='/n/2.html'>two <b>bold</b></A><a name=x>no link</a><a href=/n/3>x</a></body></html>")
write("info_links", "gb18030.html", b"<a href=\"/n/4\" title=\"" + "公告".encode("gb18030") + b"\">\x81</a>")
write("info_links", "unclosed.html", "<p><a href=\"/n/5\" title='open")
