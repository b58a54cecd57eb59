#!/usr/bin/env python3
"""Writes the seed files of the process fuzz target: one per built-in process
with its default values on a short stereo tone, in the target's byte layout.
Run it from anywhere; the files land in ProcessRunFuzz.seeds beside it."""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "ProcessRunFuzz.seeds")

# Registry order, with each process's parameter defaults.
PROCESSES = [
    ("click_remove", [1]), ("copy", []), ("delete", []), ("discard", []), ("extract", []),
    ("fade_in", [100, 0]), ("fade_out", [100, 0]), ("filter", [2, 1000, 0]), ("gain", [0]),
    ("normalize", [0]), ("pitch_shift", [0, 0]), ("resample", [44100, 16, 1]), ("reverse", []),
    ("silence", []), ("stereo_to_mono", [0]), ("time_stretch", [0, 120, 120, 100]), ("trim_silence", [-50]),
]


def engine_settings(index):
    # normalizeDb gainDb fadeMs fadeShape monoMode targetRate bitDepth antiAlias clickStrength
    # thresholdDb byTempo originalTempo newTempo newLengthPercent semitones cents filterType
    # filterCutoff filterResonance
    return struct.pack("<ffibbIbBif Bddd iiiff".replace(" ", ""), -3.0, 6.0, 50, 1, index % 4, 22050,
                       8, 1, 2, -40.0, 1, 120.0, 90.0, 150.0, 3, 25, 3, 800.0, 0.3)


def tone(frames):
    out = b""
    for f in range(frames):
        v = int(12000 * math.sin(2 * math.pi * 440 * f / 44100))
        out += struct.pack("<hh", v, -v // 2)
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    for index, (name, values) in enumerate(PROCESSES):
        head = struct.pack("<BBBHH", index, 4, 2, 20, 150)  # 44100 Hz, stereo, frames 20 to 150
        body = b"".join(struct.pack("<f", v) for v in values)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(head + body + engine_settings(index) + tone(200))


if __name__ == "__main__":
    main()
