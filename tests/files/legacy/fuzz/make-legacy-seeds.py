#!/usr/bin/env python3
# Writes the seeds of the .aps and older-project fuzz targets: an .aps file
# of one sample name and two program records; a .prj list and an older XML
# project with its .xal file, both naming the target's scratch files.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))

aps_dir = os.path.join(here, 'ApsParseFuzz.seeds')
os.makedirs(aps_dir, exist_ok=True)
n = 1
head = bytes([0x0A, 0x05]) + struct.pack('<H', n) + b'KICK'.ljust(16, b' ') + b'\x00'
data = bytearray(1679)
data[491 - 4] = 3
data[887 - 4] = 7
data[1283 - 4] = 3
data[1679 - 4] = 9
def record(number, name):
    r = bytearray(2354)
    r[0] = number
    r[6:22] = name.ljust(16, b' ')
    for p in range(64):
        struct.pack_into('<H', r, 38 + 26 * p, 0 if p == 0 else 255)
        r[40 + 26 * p + 1] = 44
        r[40 + 26 * p + 3] = 88
    return bytes(r)
with open(os.path.join(aps_dir, 'two.aps'), 'wb') as f:
    f.write(head + bytes(data) + record(3, b'Bass Kit') + record(7, b'Main Kit'))

imp = os.path.join(here, 'LegacyImportFuzz.seeds')
os.makedirs(imp, exist_ok=True)
with open(os.path.join(imp, 'list.prj'), 'wb') as f:
    f.write(b'\x00KICK.WAV\r\nSET.PGM\r\nSONGS.ALL\r\nDEMO.IPT\r\nGONE.PGM\r\n')
xpj = (b'<?xml version="1.0"?><Project><FileList><File>Programs\\Kit.xpm</File><File>hit.wav</File>'
       b'<File>Gone.xpm</File></FileList><BPM>120.5</BPM></Project>')
xal = (b'<MPCVObject><AllSeqSamps><Sequences><Sequence number="1"><Active>True</Active><Name>A</Name>'
       b'</Sequence></Sequences><Songs><Song><Name>S</Name><SeqIndex repeat="3">0</SeqIndex></Song></Songs>'
       b'</AllSeqSamps></MPCVObject>')
with open(os.path.join(imp, 'project.xpj'), 'wb') as f:
    f.write(b'\x01' + xpj + b'\x00' + xal)
