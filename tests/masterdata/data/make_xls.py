#!/usr/bin/env python3
"""Writes customers.xls, the Excel 97-2003 workbook of the import test.

No spreadsheet program is at hand on the build machines, so the file is made
here: a BIFF8 "Workbook" stream (shared strings, text and number cells) in a
version 3 compound file. Run it again after changing the rows below and
commit the new file:  python3 make_xls.py customers.xls
"""
import struct
import sys

# Sheets in order: name, then cells as (row, col, value) counted from 0.
# The second sheet has a heading in row 1, its titles in row 3 from column B
# and its data below them; one code is a number, one credit is text, one
# row lacks the required name.
SHEETS = [
    ("说明", [(0, 0, "客户资料导入样例")]),
    ("客户", [
        (0, 0, "客户资料"),
        (2, 1, "编号"), (2, 2, "名称"), (2, 3, "额度"),
        (3, 1, "K1"), (3, 2, "新甲"), (3, 3, 100.0),
        (4, 1, "K2"), (4, 2, "长城商行"), (4, 3, "x"),
        (5, 1, "K3"), (5, 3, 5.0),
        (6, 1, 1001.0), (6, 2, "数字编码"), (6, 3, 12.5),
    ]),
]


def rec(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def short_text(s):
    # ShortXLUnicodeString, always stored as UTF-16.
    return struct.pack("<BB", len(s), 1) + s.encode("utf-16-le")


def text(s):
    # XLUnicodeString of the shared-string table.
    return struct.pack("<HB", len(s), 1) + s.encode("utf-16-le")


def bof(kind):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 0x0006))


def workbook_stream():
    strings = []
    for _, cells in SHEETS:
        for _, _, v in cells:
            if isinstance(v, str) and v not in strings:
                strings.append(v)
    n_text = sum(isinstance(v, str) for _, cells in SHEETS for _, _, v in cells)

    font = rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0)
               + short_text("Arial"))
    # Sixteen style records and one cell record, all with the general format.
    style_xf = rec(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, 0xFFF5, 0x20, 0, 0, 0, 0, 0, 0x20C0))
    cell_xf = rec(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, 0x0001, 0x20, 0, 0, 0, 0, 0, 0x20C0))
    sst = rec(0x00FC, struct.pack("<II", n_text, len(strings)) + b"".join(text(s) for s in strings))

    def sheet_stream(cells):
        last_row = max(r for r, _, _ in cells)
        last_col = max(c for _, c, _ in cells)
        out = bof(0x0010)
        out += rec(0x0200, struct.pack("<IIHHH", 0, last_row + 1, 0, last_col + 1, 0))
        for r, c, v in sorted(cells):
            if isinstance(v, str):
                out += rec(0x00FD, struct.pack("<HHHI", r, c, 16, strings.index(v)))
            else:
                out += rec(0x0203, struct.pack("<HHHd", r, c, 16, v))
        return out + rec(0x000A)

    def globals_stream(offsets):
        out = bof(0x0005) + rec(0x0042, struct.pack("<H", 1200)) + font
        out += style_xf * 16 + cell_xf
        for (name, _), off in zip(SHEETS, offsets):
            out += rec(0x0085, struct.pack("<IBB", off, 0, 0) + short_text(name))
        return out + sst + rec(0x000A)

    sheets = [sheet_stream(cells) for _, cells in SHEETS]
    head = len(globals_stream([0] * len(SHEETS)))
    offsets, at = [], head
    for s in sheets:
        offsets.append(at)
        at += len(s)
    stream = globals_stream(offsets) + b"".join(sheets)
    # Streams below 4096 bytes would live in the mini stream; padding after
    # the last end-of-file record keeps this one in ordinary sectors.
    return stream + b"\0" * max(0, 4096 - len(stream))


def compound_file(stream):
    SECT, END, FREE, FATSECT, NOSTREAM = 512, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    n = (len(stream) + SECT - 1) // SECT
    assert n + 2 <= 128, "one FAT sector holds the whole file"
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
    header += struct.pack("<109I", 0, *([FREE] * 108))
    fat = [FATSECT, END] + [2 + i + 1 for i in range(n - 1)] + [END]
    fat += [FREE] * (128 - len(fat))

    def entry(name, kind, child, start, size):
        raw = name.encode("utf-16-le") + b"\0\0" if name else b""
        return (raw.ljust(64, b"\0") + struct.pack("<HBB", len(raw), kind, 1)
                + struct.pack("<III", NOSTREAM, NOSTREAM, child) + b"\0" * 16
                + struct.pack("<IQQIQ", 0, 0, 0, start, size))

    directory = entry("Root Entry", 5, 1, END, 0) + entry("Workbook", 2, NOSTREAM, 2, len(stream))
    directory += entry("", 0, NOSTREAM, 0, 0) * 2
    body = struct.pack("<128I", *fat) + directory + stream.ljust(n * SECT, b"\0")
    return header + body


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "customers.xls", "wb") as f:
        f.write(compound_file(workbook_stream()))
