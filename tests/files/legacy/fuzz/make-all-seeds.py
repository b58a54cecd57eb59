#!/usr/bin/env python3
# Writes the ALL file fuzz target's seeds from the sequence target's: an
# MPC3000 ALL file of one block and a song, an MPC1000/2500 one with one
# embedded sequence and a song.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
seeds = os.path.join(here, 'SequenceReadFuzz.seeds')
out = os.path.join(here, 'AllReadFuzz.seeds')
os.makedirs(out, exist_ok=True)

block = open(os.path.join(seeds, 'mpc3000.seq'), 'rb').read()[2:]
song = bytes([2, 0, 1, 2]) + b'Verse'.ljust(16, b' ') + bytes(5) + bytes([1, 0, 1, 3])
with open(os.path.join(out, 'mpc3000.all'), 'wb') as f:
    f.write(bytes([4, 3, 0, 0, 0, 0]) + block + b'\xff' + song + bytes([0]))

seq = open(os.path.join(seeds, 'mpc1000.seq'), 'rb').read()
b = bytearray(33668)
b[4:15] = b'MPC1000 ALL'
b[24:29] = b'Intro'
b[44:48] = struct.pack('<I', len(b))
b[23028:23032] = b'Main'
b[23048] = 1
b[23049] = 1
b[23028 + 276] = 2
with open(os.path.join(out, 'mpc1000.all'), 'wb') as f:
    f.write(bytes(b) + seq)
