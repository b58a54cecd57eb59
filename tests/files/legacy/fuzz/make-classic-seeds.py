#!/usr/bin/env python3
"""Writes the seed files of the classic program reader's fuzz target: one
program of each layout, built from the layouts' tables, whose pads play the
samples the target's scratch folder holds (KICK.SND, header name KICK, and
snare.wav). Run it from anywhere; the files land in ClassicReadFuzz.seeds
beside this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "ClassicReadFuzz.seeds")


def name16(text):
    return text.encode().ljust(16, b" ")[:16]


def record(sample, mode=0, note1=0, note2=0, mute1=0, cutoff=100):
    """A 24-byte note record: sample, mode, velocities 44 and 88, the notes,
    tune 5 tenths, attack 10, decay 30, filter values and velocity amounts."""
    return bytes([sample, mode, 44, note1, 88, note2, 0, mute1, 0]) + struct.pack("<h", 5) + bytes(
        [10, 30, 1, cutoff, 7, 20, 40, 50, 100, 10, 20, 30, 0])


def notes(records):
    """64 records by note 35 + k; notes not given have no sample."""
    return [records.get(35 + k, record(255)) for k in range(64)]


def mpc3000():
    b = bytearray(4608)
    b[0] = 7
    for k, n in enumerate(["KICK", "SNARE"]):
        b[2 + 17 * k:2 + 17 * k + 16] = name16(n)
    b[2690:2706] = name16("OLD KIT")
    b[2706] = 255
    recs = notes({36: record(0, mode=1, note1=38), 38: record(1, mute1=36, cutoff=60)})
    for k, r in enumerate(recs):
        b[2752 + 24 * k:2752 + 24 * k + 24] = r
        b[4288 + 4 * k:4288 + 4 * k + 2] = bytes([90, 40])
        b[4544 + k] = 35 + k
    return bytes(b)


def mpc2000xl():
    names = ["KICK", "SNARE", "GONE"]
    n = len(names)
    B = 17 * n
    b = bytearray(B + 2290)
    b[0:4] = bytes([7, 4]) + struct.pack("<H", n)
    for k, name in enumerate(names):
        b[4 + 17 * k:4 + 17 * k + 16] = name16(name)
    b[B + 4:B + 6] = struct.pack("<H", 30)
    b[B + 6:B + 22] = name16("XL KIT")
    recs = notes({37: record(0, mode=2, note1=38, note2=39), 38: record(1), 39: record(2)})
    for k, r in enumerate(recs):
        b[B + 38 + 25 * k:B + 38 + 25 * k + 24] = r
        b[B + 1640 + 6 * k:B + 1640 + 6 * k + 3] = bytes([100, 50, 100])
        b[B + 2026 + k] = 35 + k
    b[B + 1638:B + 1640] = struct.pack("<H", 6)
    b[B + 2024] = 64
    return bytes(b)


def mpc2000():
    m = 2
    b = bytearray(3873 + 64 * m)
    b[0:2] = bytes([7, 1])
    b[2:18] = name16("KICK")
    b[2178:2194] = name16("MPC2000 KIT")
    recs = notes({35: record(0)})
    for k, r in enumerate(recs):
        b[2205 + 25 * k:2205 + 25 * k + 24] = r
    b[3805:3807] = struct.pack("<H", m)
    for k in range(64):
        b[3807 + m * k:3807 + m * k + 2] = bytes([100, 50])
        b[3809 + 64 * m + k] = 35 + k
    return bytes(b)


def mpc1000():
    b = bytearray(10756)
    b[0:2] = struct.pack("<H", 10756)
    b[4:20] = b"MPC1000 PGM 1.00"
    for i in range(64):
        p = 24 + 164 * i
        for s in range(4):
            b[p + 24 * s + 17] = 100
            b[p + 24 * s + 19] = 127
        b[p + 143] = 100
        b[p + 144] = 50
        b[10520 + i] = 37 + i
    p = 24
    for s, (name, lo, hi) in enumerate([("KICK", 0, 63), ("SNARE", 64, 127), ("GONE", 0, 127)]):
        b[p + 24 * s:p + 24 * s + 16] = name.encode().ljust(16, b"\0")
        b[p + 24 * s + 18] = lo
        b[p + 24 * s + 19] = hi
        b[p + 24 * s + 20:p + 24 * s + 22] = struct.pack("<h", -250)
    b[p + 102:p + 108] = bytes([20, 40, 1, 30, 40, 70])  # attack, decay, decay mode, velocity amounts
    b[p + 113:p + 116] = bytes([1, 60, 20])
    b[p + 146:p + 148] = bytes([1, 50])
    b[p + 150] = 2
    b[p + 151] = 2
    return bytes(b)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in [("mpc3000.pgm", mpc3000()), ("mpc2000xl.pgm", mpc2000xl()), ("mpc2000.pgm", mpc2000()),
                       ("mpc1000.pgm", mpc1000())]:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
