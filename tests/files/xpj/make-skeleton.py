#!/usr/bin/env python3
"""Writes src/resources/xpj/Skeleton.xpj, the program's own skeleton project
for machines without the stock one: plain text, the default header and one
compact JSON document holding the members the export and the Flex Beat
reader look for. Run from the repository root."""
import json
import struct

HEADER = "ACVS\n0.1.0.1233\nSerialisableProjectData\njson\nLinux\n"
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def block64(data: bytes) -> str:
    # Byte count, a full stop, then six bits per character, least significant first.
    bits = int.from_bytes(data, "little")
    chars = []
    for k in range((len(data) * 8 + 5) // 6):
        chars.append(ALPHABET[(bits >> (6 * k)) & 63])
    return f"{len(data)}." + "".join(chars)


def v0(x):
    return {"value0": x}


def envelope(attack, decay, sustain, release):
    return {"TimeScaling": v0(0.5), "Attack": v0(attack), "Hold": v0(0.0), "Decay": v0(decay),
            "Sustain": v0(sustain), "Release": v0(release), "AttackCurve": v0(0.375),
            "DecayCurve": v0(0.375), "ReleaseCurve": v0(0.375), "AD": v0(False),
            "DecayFromEnd": v0(False), "VelocityToAttack": v0(0.0)}


def mixable(volume=0.70795, name=None, inserts=None):
    m = {"volume": volume, "pan": 0.5, "mute": False, "solo": False,
         "sends": [0.0, 0.0, 0.0, 0.0],
         "audioRoute": {"destination": 2, "audioRouteSubIndex": 0, "channelBitmap": {"data": 3}},
         "inserts": inserts or {"effects": []}}
    if name is not None:
        m["name"] = name
    return m


def layer(i):
    l = {"active": i == 0, "volume": 1.0, "pan": 0.5, "coarseTune": 0, "fineTune": 0,
         "rootNote": 60, "ignoreBaseNote": False, "velocityStart": 0, "velocityEnd": 127,
         "sampleStart": 0, "sampleEnd": 0, "loopStart": 0, "loopMode": 0, "direction": 0,
         "layerLoopModeOverridesSliceLoopMode": False, "sliceIndex": 129,
         "sliceInfo": {"Start": 0, "End": 0, "LoopStart": 0, "LoopMode": 0,
                       "LoopCrossfadeLength": 0, "LoopCrossfadeType": 0,
                       "TailLength": 0.0, "TailLoopPosition": 0.5}}
    if i == 0:
        l["sampleName"] = "Skeleton"
        l["sampleFile"] = "Skeleton.wav"
    return l


def instrument():
    return {"triggerMode": 0, "loopLock": True, "zonePlayTime": 1, "whichMuteGroup": 0, "polyphony": 0,
            "monophonic": False, "muteTargets": {f"value{i}": 0 for i in range(4)},
            "simultPlayTargets": {f"value{i}": 0 for i in range(4)},
            "synthSection": {"velocitySensitivity": 1.0, "velocityToStart": 0.0,
                             "ampEnvelope": envelope(0.0, 0.0, 1.0, 0.25),
                             "filterEnvelope": envelope(0.0, 0.7, 0.0, 0.7),
                             "filterData": {"value0": {"filterType": 0, "filterCutoff": 1.0,
                                                       "filterResonance": 0.0, "filterEnvelopeAmount": 0.0,
                                                       "filterKeytrack": 0.0, "filterVelocity": 0.0,
                                                       "filterEnvelopeVelocity": 0.0}}},
            "mixable": mixable(), "warpEnable": False, "bpmLock": True, "stretchPercentage": 100,
            "tempo": 120.0, "userSelectableWarpPoolIndex": 8, "lowNote": 0, "highNote": 127,
            "layersv": [layer(i) for i in range(8)]}


def note():
    n = {"note": 36, "velocity": 0.7874016, "length": 480, "probability": 100, "ratchet": 1,
         "EnumCerealisationWrapper(selectedModifierType)": "Cutoff"}
    for i in range(16):
        n[f"modifierValue{i}"] = 0.0
        n[f"modifierActiveState{i}"] = False
    return {"version": 2, "type": 3, "time": 0, "channel": 0, "muted": False, "selected": False,
            "invented": False, "note": n}


def colour_compressor():
    values = [("Attack", "0.5"), ("Release", "0.5"), ("Amount", "0.0"), ("InputGainBoost", "0.0"),
              ("Colour", "0.5"), ("Bypass", "1.0")]
    xml = '<?xml version="1.0" encoding="UTF-8"?>\n<PARAMS>' + "".join(
        f'<PARAM param id="{k}" value="{v}"/>' for k, v in values) + "</PARAMS>"
    data = b"VC2!" + struct.pack("<I", len(xml)) + xml.encode()
    return {"enable": True, "plugin": {"description": {"name": "Colour Compressor"}, "state": block64(data)}}


def flex_beat_player():
    # One point: time step 0, value 1, curve 0, shape 0.
    env = (bytes(8) + struct.pack("<i", 1) + struct.pack("<ddfB3x", 0.0, 1.0, 0.0, 0)).hex().upper()
    slots = "".join(f'<GBSLOT slot="{i}" name="Flex {i + 1:02d}"><Env data="{env}"/><Env data="{env}" '
                    f'enabled="false"/></GBSLOT>' for i in range(16))
    xml = '<?xml version="1.0" encoding="UTF-8"?>\n<FLEXBEAT>' + slots + "</FLEXBEAT>"
    return {"description": {"name": "Flex Beat Player"}, "state": block64(xml.encode())}


def document():
    track = {"name": "Track 01", "volume": 0.70795, "pan": 0.5, "colour": 0, "lengthFollowsSequenceLength": True,
             "length": 0, "samples": [],
             "midiOutputRoute": {"outputChannel": 0,
                                 "outputPort": {"deviceName": "<none>", "deviceId": "", "type": 1, "os": "Linux"}},
             "program": {"type": 0, "name": "Program 1",
                         "padNoteMap": {"noteForPad": {f"value{i}": (36 + i) % 128 for i in range(128)}},
                         "mixable": mixable(),
                         "drum": {"instruments": [instrument() for _ in range(128)]}}}
    sequence = {"name": "Sequence 01", "bpm": 120.0, "loop": True, "lengthBars": 2, "loopStartBar": 0,
                "loopEndBar": 2, "version": 1,
                "timeSignatureTrack": {"timeSignatures": [{"barStart": 0, "beatsPerBar": 4, "beatLength": 960}]},
                "seqEventList": {"events": [], "numFilterTypes": 30},
                "trackClipMaps": [[{"key": "Track 01", "value": {"eventList": {"events": [note()]},
                                                                 "automation": {}}}]]}
    outputs = [{"mixable": mixable(1.0, "Main", {"effects": [colour_compressor()]})}]
    outputs += [{"mixable": mixable(1.0, f"USB {2 * i + 1}/{2 * i + 2}")} for i in range(8)]
    data = {
        "version": 1,
        "masterTempo": 120.0,
        "masterTempoEnabled": False,
        "quantiser": {"swingLevel": 0.5},
        "currentSequence": 0,
        "currentTrackIndex": 0,
        "padPerformSettings": {},
        "clipPlayerData": {"trackClipTransportMap": []},
        "tracks": [track],
        "samples": [{"name": "Skeleton", "path": "Skeleton.wav",
                     "metadata": {"rootNote": 60, "tempo": 20.0, "key": "C Major", "tune": 0.0}}],
        "sequences": [{"key": 0, "value": sequence}],
        "songs": [],
        "mixer": {"volume": 0.70795, "sends": [{"name": f"Return {i + 1}", "mixable": mixable(1.0)} for i in range(4)],
                  "submixes": [{"name": f"Submix {i + 1}", "mixable": mixable(1.0)} for i in range(8)],
                  "outputs": outputs},
        "plugins": [flex_beat_player()],
    }
    return {"data": data}


with open("src/resources/xpj/Skeleton.xpj", "w", encoding="utf-8") as out:
    out.write(HEADER + json.dumps(document(), separators=(",", ":"), sort_keys=True, ensure_ascii=False) + "\n")
