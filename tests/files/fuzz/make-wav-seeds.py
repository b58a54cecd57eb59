#!/usr/bin/env python3
"""Writes the small seed files of the WAV reader's fuzz target: one per
accepted form and per chunk the reader understands. Run it from anywhere;
the files land in WavReaderFuzz.seeds beside this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "WavReaderFuzz.seeds")


def chunk(cid, body, declared=None):
    size = len(body) if declared is None else declared
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", size) + body + pad


def fmt(tag, channels, rate, bits):
    block = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits))


def fmt_ext(sub, channels, rate, bits):
    block = channels * bits // 8
    body = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * block, block, bits, 22, bits, 3)
    body += struct.pack("<H", sub) + bytes.fromhex("000000001000800000aa00389b71")
    return chunk(b"fmt ", body)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def smpl_loop(start, end):
    head = struct.pack("<9I", 0, 0, 22675, 60, 0, 0, 0, 1, 0)
    return chunk(b"smpl", head + struct.pack("<6I", 0, 0, start, end, 0, 0))


def smpl_maker(region, pairs):
    data = bytes(10) + struct.pack("<II", region[0], region[1]) + bytes(2)
    data += b"".join(struct.pack("<II", s, e) for s, e in pairs)
    head = struct.pack("<9I", 0x01000047, 0, 0, 0, 0, 0, 0, 0, len(data))
    return chunk(b"smpl", head + data)


def slic(records):
    body = struct.pack("<HI", 1, len(records))
    body += b"".join(struct.pack("<IIIH", s, e, s, 0) for s, e in records)
    return chunk(b"slic", body)


def pcm16(values):
    return struct.pack("<%dh" % len(values), *values)


SEEDS = {
    "pcm8.wav": riff(fmt(1, 1, 8000, 8), chunk(b"data", bytes([0, 64, 128, 200, 255]))),
    "pcm16-stereo.wav": riff(fmt(1, 2, 44100, 16), chunk(b"data", pcm16([0, 1, -1, 32767, -32768, 5, 7]))),
    "pcm24.wav": riff(fmt(1, 1, 48000, 24), chunk(b"data", bytes.fromhex("000080ffff7f010000"))),
    "pcm32.wav": riff(fmt(1, 1, 96000, 32), chunk(b"data", struct.pack("<3i", -2**31, 2**30, 7))),
    "float.wav": riff(fmt(3, 1, 44100, 32), chunk(b"data", struct.pack("<4f", 0.5, 12.0, -20.0, float("nan")))),
    "extensible.wav": riff(fmt_ext(3, 2, 44100, 32), chunk(b"data", struct.pack("<4f", 0.1, -0.2, 0.3, -0.4))),
    "loop.wav": riff(fmt(1, 1, 22050, 16), smpl_loop(2, 6), chunk(b"data", pcm16(list(range(10))))),
    "maker-slices.wav": riff(fmt(1, 1, 44100, 16), chunk(b"data", pcm16([0] * 12)),
                             smpl_maker((1, 10), [(0, 4), (4, 8), (8, 12)])),
    "slic.wav": riff(fmt(1, 1, 44100, 16), slic([(0, 3), (3, 7), (7, 11)]), chunk(b"data", pcm16([9] * 12)),
                     chunk(b"LIST", b"INFOtest")),
    "odd-chunks.wav": riff(chunk(b"junk", b"abc"), fmt(1, 1, 8000, 16), chunk(b"data", pcm16([1, 2, 3]) + b"\x7f"),
                           chunk(b"data", pcm16([4]))),
    "truncated.wav": riff(fmt(1, 2, 44100, 16), chunk(b"data", pcm16([1, 2, 3, 4]), declared=1000))[:-3],
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
