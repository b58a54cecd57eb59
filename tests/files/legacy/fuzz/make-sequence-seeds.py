#!/usr/bin/env python3
"""Writes the seed files of the sequence reader's fuzz target: one small file
of each kind the front door tells apart (.sxq, MPC2000XL .MID, a plain MIDI
file, MPC3000 and MPC1000/2500 .SEQ), built from the formats' tables. Run it
from anywhere; the files land in SequenceReadFuzz.seeds beside this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "SequenceReadFuzz.seeds")


def vlq(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, 0x80 | (v & 0x7F))
        v >>= 7
    return bytes(out)


def meta(kind, data):
    return b"\xff" + bytes([kind]) + vlq(len(data)) + data


def maker(kind, payload):
    return meta(0x7F, b"\x47\x61" + bytes([kind]) + payload)


def counted(text):
    return bytes([len(text)]) + text


def chunk(events):
    """events: (delta, bytes) pairs; the end of track follows."""
    data = b"".join(vlq(d) + e for d, e in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def smf(fmt, division, chunks):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(chunks), division) + b"".join(chunks)


def groups7(v, n):
    return bytes((v >> (7 * g)) & 0x7F for g in range(n))


def sxq():
    conductor = chunk([
        (0, maker(0x0A, b"\x00\x06" + bytes(14))),
        (0, meta(3, b"Seed\x00")),
        (0, meta(0x51, b"\x07\xa1\x20")),
        (0, maker(0x00, bytes([0, 2, 0, 1, 0, 3, 0, 1, 0, 0, 0, 0]))),
        (0, meta(0x58, b"\x04\x02\x01\x04")),
        (0, meta(0x7F, b"Tflg\xaf\xf9")),
    ])
    settings = (b"\x02\x00\x00\x00" + counted(b"All Ports") + counted(b"") + counted(b"Linux") + b"\x00\x01" +
                counted(b"USB MIDI Port") + counted(b"") + counted(b"Linux") + b"\x09\x02" + counted(b"2147483647") +
                b"\xff\x00\x7f\x80" + b"\x31" * 128 + b"\x11" + b"\x30" * 17 + b"\x07" +
                b"\x00\x64\x00\x00\x00\x00\x00\x10\x7f\x40" + counted(b"Kit"))
    note = b"\x02\x24\x64\x00\x01\x5c\x46" + groups7(240, 5) + bytes(3) + b"\x02\x32"
    auto = b"\x00\x01\x05" + groups7(8195, 4) + b"\x00" + groups7(1 << 30, 5)
    track = chunk([
        (0, meta(3, b"Kick\x00")),
        (0, maker(0x10, settings)),
        (0, maker(0x15, b"\x00" + b"\x7f" * 9 + b"\x00")),
        (0, meta(0x70, b"\x00")),
        (0, maker(0x11, note)),
        (0, b"\xb9\x07\x40"),
        (480, maker(0x14, auto)),
    ])
    names = chunk([(0, maker(0x13, b"\x05Kit\x00\x00"))])
    return smf(1, 960, [conductor, track, names])


def mpc2000xl():
    conductor = chunk([
        (0, meta(3, b"MPC2000XL 1.00  " + b"Seed".ljust(16))),
        (0, meta(1, b"LOOP=ON  START=000 END=1 TEMPO=ON ")),
        (0, meta(0x51, b"\x07\xa1\x20")),
        (0, meta(0x54, bytes(5))),
        (0, meta(0x58, b"\x03\x02\x18\x08")),
    ])
    track = chunk([
        (0, meta(3, b"Snare".ljust(16))),
        (0, meta(1, b"TRACK DATA:0040006403  000105   ")),
        (0, meta(4, b" " * 8)),
        (0, b"\x90\x25\x64"),
        (24, b"\x90\x25\x00"),
        (0, b"\x26\x50"),
        (12, b"\x26\x00"),
    ])
    return smf(1, 96, [conductor, track])


def plain():
    return smf(0, 480, [chunk([
        (0, meta(3, b"Piano")),
        (0, meta(0x58, b"\x07\x03\x18\x08")),
        (0, b"\x90\x3c\x64"),
        (0, b"\x99\x24\x70"),
        (240, b"\x80\x3c\x00"),
        (0, b"\x89\x24\x00"),
        (0, b"\xb0\x07\x64"),
    ])])


def mpc3000():
    events = (b"\xa8\x02\x00\x03\x04" + b"\x90\x01\x24\x64\x40\x0a\x00" + b"\x88\x60\x00" +
              b"\x98\x02\x3c\x64\x4a\x30\x00" + b"\x99\x01\x26\x50\x32\x05\x00" + b"\xff")
    head = bytearray(337)
    head[1:4] = struct.pack("<I", len(events))[:3]
    head[9:25] = b"SEED".ljust(16)
    head[26] = 1
    head[27:29] = struct.pack("<H", 1)
    head[29:31] = struct.pack("<H", 2)
    head[35:37] = struct.pack("<H", 1200)
    head[335] = 1
    head[336] = 2
    tracks = (bytes([1, 0, 4, 0, 0]) + b"Drums".ljust(16) + bytes(3) +
              bytes([2, 0, 0, 17, 0]) + b"Bass".ljust(16) + bytes(3))
    tempos = struct.pack("<IH", 192, 8192)
    return b"\x03\x03" + bytes(head) + tracks + tempos + events


def mpc1000():
    b = bytearray(7184)
    b[4:20] = b"MPC1000 SEQ 1.00"
    b[21:24] = b"\x01\x01\x01"
    struct.pack_into("<HHHxxI", b, 24, 1, 1000, 2, 1200)
    for i, (start, beat) in enumerate([(0, 96), (384, 48), (672, 48)]):
        struct.pack_into("<I", b, 48 + 4 * i, start)
        b[48 + 4 * i + 3] = beat
    for i in range(64):
        at = 4096 + 48 * i
        name, program = (b"Kick", b"Kit") if i == 0 else (b"(unused)", b"OFF")
        b[at:at + 12] = name.ljust(12)
        b[at + 12:at + 16] = b"\xff\xff  "
        b[at + 17:at + 33] = program.ljust(16, b"\x00")
        b[at + 34], b[at + 35], b[at + 40] = 2, 2, 30
    b[7168:7184] = bytes.fromhex("ffffffffff00ffffffffffffffffff7f")
    b += struct.pack("<IBBBBHBBBBH", 0, 1, 0x90, 36, 100, 24, 1, 13, 0xFF, 0, 0xFFFF)
    b += struct.pack("<IBBBBHBBBBH", 48, 2, 0x90, 60, 90, 12, 5, 40, 0xFF, 0xFF, 0xFFFF)
    b += struct.pack("<I", 0x7FFFFFFF) + b"\xff" * 12
    struct.pack_into("<I", b, 0, len(b))
    return bytes(b)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in [("sxq.sxq", sxq()), ("mpc2000xl.mid", mpc2000xl()), ("plain.mid", plain()),
                       ("mpc3000.seq", mpc3000()), ("mpc1000.seq", mpc1000())]:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
