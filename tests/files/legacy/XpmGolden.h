/*
 * Builds the full expected text of two .xpm documents: a drum program with one pad in use and a
 * keygroup program with two zones. Raw-string blocks hold the placeholders N and LAYERS, which are
 * filled in by plain text replacement, and the pieces are then joined in document order. Both
 * documents share the head, the empty layer slots and the pad maps, so an edit to one of those
 * blocks changes both. Indentation, line ends and the order of elements are part of the result.
 * Nothing is kept between calls; each one builds its string anew from constants.
 */
#pragma once
// Expected .xpm texts, written by hand from the format's tables: the parts
// that repeat (128 pads, the pad-note and pad-group maps, the pad colours)
// are one hand-written block each, repeated with their numbers.

#include <algorithm>
#include <string>
#include <vector>

namespace orvl::test::golden {

// Replaces each occurrence of what, from left to right, in its own copy of the text, so the shared
// templates stay as they are. The search text must not be empty, since an empty one is found at
// every position. Text without a match comes back unchanged.
inline std::string replaced(std::string text, std::string const& what, std::string const& with) {
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again: "aXbX" with X turned into XY gives "aXYbXY" and the loop ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The line break right after the XML declaration is followed by an empty line, and both belong to
// the expected text. MPCVObject is opened here but not closed: each document function has to add
// the closing tag at its very end. The last line ends with a line break, so the Program element
// can follow directly with its own indentation.
inline std::string const kHead = R"(<?xml version="1.0" encoding="UTF-8"?>

<MPCVObject>
  <Version>
    <File_Version>2.1</File_Version>
    <Application>MPC-V</Application>
    <Application_Version>2.11.9.33</Application_Version>
    <Platform>Linux</Platform>
  </Version>
)";

// An empty layer slot, numbered N.
inline std::string const kEmptyLayer = R"(          <Layer number="N">
            <Active>True</Active>
            <Volume>1.000000</Volume>
            <Pan>0.500000</Pan>
            <Pitch>0.000000</Pitch>
            <TuneCoarse>0</TuneCoarse>
            <TuneFine>0</TuneFine>
            <VelStart>0</VelStart>
            <VelEnd>127</VelEnd>
            <SampleStart>0</SampleStart>
            <SampleEnd>0</SampleEnd>
            <LoopStart>0</LoopStart>
            <LoopEnd>0</LoopEnd>
            <LoopCrossfadeLength>0</LoopCrossfadeLength>
            <LoopTune>0</LoopTune>
            <RootNote>0</RootNote>
            <KeyTrack>False</KeyTrack>
            <SampleName></SampleName>
            <SampleFile></SampleFile>
            <SliceIndex>129</SliceIndex>
            <Direction>0</Direction>
            <Offset>0</Offset>
            <SliceStart>0</SliceStart>
            <SliceEnd>0</SliceEnd>
            <SliceLoopStart>0</SliceLoopStart>
            <SliceLoop>0</SliceLoop>
            <SliceLoopCrossFadeLength>0</SliceLoopCrossFadeLength>
            <SliceTailPosition>0.500000</SliceTailPosition>
            <SliceTailLength>0.000000</SliceTailLength>
          </Layer>
)";

// Gives the unused slots from the given number up to 4, so that real layers and empty ones
// together fill four slots. emptyLayers(1) gives all four, for a pad with no layer; emptyLayers(2)
// gives 2, 3 and 4, to follow one real layer; anything above 4 gives an empty string.
inline std::string emptyLayers(int from) {
    std::string s;
    // The quotes are part of the search text. A bare N would also hit the capital letter in tags
    // such as RootNote and SampleName and spoil them.
    for (int n = from; n <= 4; ++n)
        s += replaced(kEmptyLayer, "\"N\"", "\"" + std::to_string(n) + "\"");
    return s;
}

// A drum pad with every value at its default and no layer, numbered N.
inline std::string const kEmptyDrumPad = R"(      <Instrument number="N">
        <CueBusEnable>False</CueBusEnable>
        <AudioRoute>
          <AudioRoute>0</AudioRoute>
          <AudioRouteSubIndex>0</AudioRouteSubIndex>
          <AudioRouteChannelBitmap>3</AudioRouteChannelBitmap>
          <InsertsEnabled>True</InsertsEnabled>
        </AudioRoute>
        <Send1>0.000000</Send1>
        <Send2>0.000000</Send2>
        <Send3>0.000000</Send3>
        <Send4>0.000000</Send4>
        <Volume>0.707946</Volume>
        <Mute>False</Mute>
        <Solo>False</Solo>
        <Pan>0.500000</Pan>
        <AutomationFilter>1</AutomationFilter>
        <FilterKeytrack>0.000000</FilterKeytrack>
        <FilterType>0</FilterType>
        <Cutoff>1.000000</Cutoff>
        <Resonance>0.000000</Resonance>
        <FilterEnvAmt>0.000000</FilterEnvAmt>
        <AfterTouchToFilter>0.000000</AfterTouchToFilter>
        <VelocityToFilter>0.000000</VelocityToFilter>
        <VelocityToFilterEnvelope>0.000000</VelocityToFilterEnvelope>
        <VelocityToStart>0.000000</VelocityToStart>
        <VelocityToFilterAttack>0.000000</VelocityToFilterAttack>
        <FilterAttack>0.000000</FilterAttack>
        <FilterDecay>0.535599</FilterDecay>
        <FilterSustain>0.000000</FilterSustain>
        <FilterRelease>0.535599</FilterRelease>
        <FilterAttackCurve>0.375000</FilterAttackCurve>
        <FilterDecayCurve>0.375000</FilterDecayCurve>
        <FilterReleaseCurve>0.375000</FilterReleaseCurve>
        <FilterHold>0.000000</FilterHold>
        <FilterDecayType>False</FilterDecayType>
        <FilterADEnvelope>False</FilterADEnvelope>
        <VolumeHold>0.000000</VolumeHold>
        <VolumeDecayType>False</VolumeDecayType>
        <VolumeADEnvelope>False</VolumeADEnvelope>
        <VolumeAttack>0.000000</VolumeAttack>
        <VolumeDecay>0.000000</VolumeDecay>
        <VolumeSustain>1.000000</VolumeSustain>
        <VolumeRelease>0.223358</VolumeRelease>
        <VolumeAttackCurve>0.375000</VolumeAttackCurve>
        <VolumeDecayCurve>0.375000</VolumeDecayCurve>
        <VolumeReleaseCurve>0.375000</VolumeReleaseCurve>
        <VelocityToPitch>0.000000</VelocityToPitch>
        <VelocityToVolumeAttack>0.000000</VelocityToVolumeAttack>
        <VelocitySensitivity>1.000000</VelocitySensitivity>
        <VelocityToPan>0.000000</VelocityToPan>
        <TuneCoarse>0</TuneCoarse>
        <TuneFine>0</TuneFine>
        <Mono>False</Mono>
        <Polyphony>0</Polyphony>
        <LowNote>0</LowNote>
        <HighNote>127</HighNote>
        <IgnoreBaseNote>False</IgnoreBaseNote>
        <ZonePlay>1</ZonePlay>
        <MuteGroup>0</MuteGroup>
        <MuteTarget1>0</MuteTarget1>
        <MuteTarget2>0</MuteTarget2>
        <MuteTarget3>0</MuteTarget3>
        <MuteTarget4>0</MuteTarget4>
        <SimultTarget1>0</SimultTarget1>
        <SimultTarget2>0</SimultTarget2>
        <SimultTarget3>0</SimultTarget3>
        <SimultTarget4>0</SimultTarget4>
        <TriggerMode>0</TriggerMode>
        <WarpTempo>120.000000</WarpTempo>
        <BpmLock>True</BpmLock>
        <WarpEnable>False</WarpEnable>
        <StretchPercentage>100</StretchPercentage>
        <WarpUserAlgoIndex>13</WarpUserAlgoIndex>
        <Layers>
LAYERS        </Layers>
      </Instrument>
)";

// Fills the pad template with its number and four empty layer slots. The same template serves the
// one used pad of the drum document, which is given its own layers there instead.
inline std::string emptyDrumPad(int number) {
    // The inner call sets the pad number while LAYERS is still a single word, and the outer call
    // then puts in layers that already have their numbers. If the layers went in first with N
    // unfilled, the search for number="N" would give them the pad's number as well. LAYERS in
    // capitals can't be confused with the Layers tags around it.
    return replaced(replaced(kEmptyDrumPad, "number=\"N\"", "number=\"" + std::to_string(number) + "\""), "LAYERS",
                    emptyLayers(1));
}

// The pad-note map of a new program (pad n plays note 35 + n) and the pad-group map.
inline std::string padMaps() {
    // Both maps are children of Program and stand behind the closing Instruments tag in either
    // document. They list all 128 pads, even for the keygroup program, which has only two
    // instruments.
    std::string s = "    <PadNoteMap>\n";
    // The pad numbers start at 1 and the notes wrap round at 128 to stay within 0 to 127: pad 1
    // gives 36, pad 92 gives 127, pad 93 gives 0 and pad 128 gives 163 % 128 = 35.
    for (int n = 1; n <= 128; ++n)
        s += "      <PadNote number=\"" + std::to_string(n) + "\">\n        <Note>" + std::to_string((35 + n) % 128) +
             "</Note>\n      </PadNote>\n";
    s += "    </PadNoteMap>\n    <PadGroupMap>\n";
    // Every pad is in group 0, so unlike the note map nothing here depends on n but the number
    // itself.
    for (int n = 1; n <= 128; ++n)
        s += "      <PadGroup number=\"" + std::to_string(n) + "\">\n        <Group>0</Group>\n      </PadGroup>\n";
    return s + "    </PadGroupMap>\n";
}

// The pad colours of the drum program below: universal off, colour 0x00FF00,
// hit mode 2, unused pads 1, no track colours, pad 1 red. The JSON library
// writes object members in key order ("value0", "value1", "value10", ...).
inline std::string padColoursElement() {
    std::vector<std::string> keys;
    // The keys count from 0 while the pads count from 1, so value0 belongs to pad 1 and value127
    // to pad 128.
    for (int i = 0; i < 128; ++i)
        keys.push_back("value" + std::to_string(i));
    // Sorted as text, not by number: value1 is followed by value10, value100 and value101, and
    // value2 comes only after value19. The list starts with value0 and ends with value99. Without
    // this step the members would stand in counting order and the text would differ from what the
    // JSON library writes.
    std::sort(keys.begin(), keys.end());
    std::string pads;
    // Only value0 has a colour, 16711680, which is 0xFF0000, the red of pad 1; the others are 0.
    // The comma depends on the place in the sorted list, so the one member without it is value99,
    // not value127. The quotes are written as &quot; because this JSON is the text of an XML
    // element.
    for (std::size_t i = 0; i < keys.size(); ++i)
        pads += "            &quot;" + keys[i] + "&quot;: " + (keys[i] == "value0" ? "16711680" : "0") +
                (i + 1 < keys.size() ? ",\n" : "\n");
    // The JSON keeps its own indentation of four spaces a level, starting from the left edge and
    // not from the depth of the XML element around it. Its outer members are in key order too,
    // where capitals sort before small letters: PadsFollowTrackColour, Type, Universal,
    // UnusedPads, then pads and universalPad. The value 65280 is 0x00FF00. The sorted pad list is
    // put in between the two raw strings and brings its own line breaks.
    return R"(    <ProgramPads-v2.10>{
    &quot;ProgramPads-v2.10&quot;: {
        &quot;PadsFollowTrackColour&quot;: {
            &quot;value0&quot;: false
        },
        &quot;Type&quot;: {
            &quot;value0&quot;: 2
        },
        &quot;Universal&quot;: {
            &quot;value0&quot;: false
        },
        &quot;UnusedPads&quot;: {
            &quot;value0&quot;: 1
        },
        &quot;pads&quot;: {
)" + pads + R"(        },
        &quot;universalPad&quot;: 65280
    }
}</ProgramPads-v2.10>
)";
}

// A drum program named Kit "A" & <B> with pad colours, whose first pad plays
// the whole of a 1000-frame sample Kick.
inline std::string drumOnePad() {
    // The quotes, the ampersand and the angle brackets of the name are expected as entities, so
    // the name Kit "A" & <B> checks the escaping of element text. The pad colours stand between
    // ProgramName and CueBusEnable, a place where the keygroup document has nothing. The block
    // ends inside the open Instruments element, which the last statement closes.
    std::string const program = R"(  <Program type="Drum">
    <ProgramName>Kit &quot;A&quot; &amp; &lt;B&gt;</ProgramName>
)" + padColoursElement() + R"(    <CueBusEnable>False</CueBusEnable>
    <AudioRoute>
      <AudioRoute>2</AudioRoute>
      <AudioRouteSubIndex>0</AudioRouteSubIndex>
      <AudioRouteChannelBitmap>3</AudioRouteChannelBitmap>
      <InsertsEnabled>True</InsertsEnabled>
    </AudioRoute>
    <Send1>0.000000</Send1>
    <Send2>0.000000</Send2>
    <Send3>0.000000</Send3>
    <Send4>0.000000</Send4>
    <Volume>0.707946</Volume>
    <Mute>False</Mute>
    <Solo>False</Solo>
    <Pan>0.500000</Pan>
    <AutomationFilter>1</AutomationFilter>
    <Pitch>0.000000</Pitch>
    <TuneCoarse>0</TuneCoarse>
    <TuneFine>0</TuneFine>
    <Mono>False</Mono>
    <Program_Polyphony>0</Program_Polyphony>
    <PortamentoTime>0.000000</PortamentoTime>
    <PortamentoLegato>False</PortamentoLegato>
    <PortamentoQuantized>False</PortamentoQuantized>
    <Program.Xfader.Route>0</Program.Xfader.Route>
    <Instruments>
)";
    // This differs from an empty slot in four places: its number is fixed at 1, SampleName is
    // Kick, SliceIndex is 128 where an empty slot has 129, and SliceEnd is 999. The end is the
    // last frame that plays, so a sample of 1000 frames gives 1000 - 1 = 999. SampleStart and
    // SampleEnd stay 0 although the whole sample is used.
    std::string const kickLayer = R"(          <Layer number="1">
            <Active>True</Active>
            <Volume>1.000000</Volume>
            <Pan>0.500000</Pan>
            <Pitch>0.000000</Pitch>
            <TuneCoarse>0</TuneCoarse>
            <TuneFine>0</TuneFine>
            <VelStart>0</VelStart>
            <VelEnd>127</VelEnd>
            <SampleStart>0</SampleStart>
            <SampleEnd>0</SampleEnd>
            <LoopStart>0</LoopStart>
            <LoopEnd>0</LoopEnd>
            <LoopCrossfadeLength>0</LoopCrossfadeLength>
            <LoopTune>0</LoopTune>
            <RootNote>0</RootNote>
            <KeyTrack>False</KeyTrack>
            <SampleName>Kick</SampleName>
            <SampleFile></SampleFile>
            <SliceIndex>128</SliceIndex>
            <Direction>0</Direction>
            <Offset>0</Offset>
            <SliceStart>0</SliceStart>
            <SliceEnd>999</SliceEnd>
            <SliceLoopStart>0</SliceLoopStart>
            <SliceLoop>0</SliceLoop>
            <SliceLoopCrossFadeLength>0</SliceLoopCrossFadeLength>
            <SliceTailPosition>0.500000</SliceTailPosition>
            <SliceTailLength>0.000000</SliceTailLength>
          </Layer>
)";
    // Pad 1 is the empty pad with other layers: the values around them stay at their defaults, and
    // the Kick layer followed by slots 2 to 4 takes the place of LAYERS. As in emptyDrumPad, the
    // number is filled in before the layers.
    std::string text = kHead + program +
                       replaced(replaced(kEmptyDrumPad, "number=\"N\"", "number=\"1\""), "LAYERS",
                                kickLayer + emptyLayers(2));
    // A drum program lists all 128 pads, used or not, so the 127 pads after the first are written
    // out in full with their default values.
    for (int n = 2; n <= 128; ++n)
        text += emptyDrumPad(n);
    // The order is fixed: Instruments closes first, then come the two pad maps, and only then the
    // tags opened by the program block and by the head.
    return text + "    </Instruments>\n" + padMaps() + "  </Program>\n</MPCVObject>\n";
}

// A keygroup program Keys of two keygroups: notes 0 to 59 play Low on root
// 48; notes 60 to 127 play High (root 72, key tracking off) from its own
// points 100 to 200, with the keygroup's values changed from their defaults.
inline std::string twoKeygroups() {
    // The pitch appears twice, as one number and split into its parts: -2.5 is coarse -2 and fine
    // -50. The instruments that follow are written out in full and don't use the drum pad
    // template, since a keygroup instrument has no warp, tempo lock or stretch elements between
    // TriggerMode and Layers. In their layers RootNote is one above the root: 49 for root 48 and
    // 73 for root 72. Low plays its whole sample, with SliceIndex 128 and an end of 999.
    std::string const program = R"(  <Program type="Keygroup">
    <ProgramName>Keys</ProgramName>
    <CueBusEnable>False</CueBusEnable>
    <AudioRoute>
      <AudioRoute>2</AudioRoute>
      <AudioRouteSubIndex>0</AudioRouteSubIndex>
      <AudioRouteChannelBitmap>3</AudioRouteChannelBitmap>
      <InsertsEnabled>True</InsertsEnabled>
    </AudioRoute>
    <Send1>0.000000</Send1>
    <Send2>0.000000</Send2>
    <Send3>0.000000</Send3>
    <Send4>0.000000</Send4>
    <Volume>0.707946</Volume>
    <Mute>False</Mute>
    <Solo>False</Solo>
    <Pan>0.500000</Pan>
    <AutomationFilter>1</AutomationFilter>
    <Pitch>-2.500000</Pitch>
    <TuneCoarse>-2</TuneCoarse>
    <TuneFine>-50</TuneFine>
    <Mono>True</Mono>
    <Program_Polyphony>1</Program_Polyphony>
    <PortamentoTime>0.000000</PortamentoTime>
    <PortamentoLegato>True</PortamentoLegato>
    <PortamentoQuantized>False</PortamentoQuantized>
    <Program.Xfader.Route>0</Program.Xfader.Route>
    <Instruments>
)";
    // The first keygroup: default values, notes 0 to 59, one layer.
    std::string const low = R"(      <Instrument number="1">
        <CueBusEnable>False</CueBusEnable>
        <AudioRoute>
          <AudioRoute>0</AudioRoute>
          <AudioRouteSubIndex>0</AudioRouteSubIndex>
          <AudioRouteChannelBitmap>3</AudioRouteChannelBitmap>
          <InsertsEnabled>True</InsertsEnabled>
        </AudioRoute>
        <Send1>0.000000</Send1>
        <Send2>0.000000</Send2>
        <Send3>0.000000</Send3>
        <Send4>0.000000</Send4>
        <Volume>0.707946</Volume>
        <Mute>False</Mute>
        <Solo>False</Solo>
        <Pan>0.500000</Pan>
        <AutomationFilter>1</AutomationFilter>
        <FilterKeytrack>0.000000</FilterKeytrack>
        <FilterType>0</FilterType>
        <Cutoff>1.000000</Cutoff>
        <Resonance>0.000000</Resonance>
        <FilterEnvAmt>0.000000</FilterEnvAmt>
        <AfterTouchToFilter>0.000000</AfterTouchToFilter>
        <VelocityToFilter>0.000000</VelocityToFilter>
        <VelocityToFilterEnvelope>0.000000</VelocityToFilterEnvelope>
        <VelocityToStart>0.000000</VelocityToStart>
        <VelocityToFilterAttack>0.000000</VelocityToFilterAttack>
        <FilterAttack>0.000000</FilterAttack>
        <FilterDecay>0.535599</FilterDecay>
        <FilterSustain>0.000000</FilterSustain>
        <FilterRelease>0.535599</FilterRelease>
        <FilterAttackCurve>0.375000</FilterAttackCurve>
        <FilterDecayCurve>0.375000</FilterDecayCurve>
        <FilterReleaseCurve>0.375000</FilterReleaseCurve>
        <FilterHold>0.000000</FilterHold>
        <FilterDecayType>False</FilterDecayType>
        <FilterADEnvelope>False</FilterADEnvelope>
        <VolumeHold>0.000000</VolumeHold>
        <VolumeDecayType>False</VolumeDecayType>
        <VolumeADEnvelope>False</VolumeADEnvelope>
        <VolumeAttack>0.000000</VolumeAttack>
        <VolumeDecay>0.000000</VolumeDecay>
        <VolumeSustain>1.000000</VolumeSustain>
        <VolumeRelease>0.223358</VolumeRelease>
        <VolumeAttackCurve>0.375000</VolumeAttackCurve>
        <VolumeDecayCurve>0.375000</VolumeDecayCurve>
        <VolumeReleaseCurve>0.375000</VolumeReleaseCurve>
        <VelocityToPitch>0.000000</VelocityToPitch>
        <VelocityToVolumeAttack>0.000000</VelocityToVolumeAttack>
        <VelocitySensitivity>1.000000</VelocitySensitivity>
        <VelocityToPan>0.000000</VelocityToPan>
        <TuneCoarse>0</TuneCoarse>
        <TuneFine>0</TuneFine>
        <Mono>False</Mono>
        <Polyphony>0</Polyphony>
        <LowNote>0</LowNote>
        <HighNote>59</HighNote>
        <IgnoreBaseNote>False</IgnoreBaseNote>
        <ZonePlay>1</ZonePlay>
        <MuteGroup>0</MuteGroup>
        <MuteTarget1>0</MuteTarget1>
        <MuteTarget2>0</MuteTarget2>
        <MuteTarget3>0</MuteTarget3>
        <MuteTarget4>0</MuteTarget4>
        <SimultTarget1>0</SimultTarget1>
        <SimultTarget2>0</SimultTarget2>
        <SimultTarget3>0</SimultTarget3>
        <SimultTarget4>0</SimultTarget4>
        <TriggerMode>0</TriggerMode>
        <Layers>
          <Layer number="1">
            <Active>True</Active>
            <Volume>1.000000</Volume>
            <Pan>0.500000</Pan>
            <Pitch>0.000000</Pitch>
            <TuneCoarse>0</TuneCoarse>
            <TuneFine>0</TuneFine>
            <VelStart>0</VelStart>
            <VelEnd>127</VelEnd>
            <SampleStart>0</SampleStart>
            <SampleEnd>0</SampleEnd>
            <LoopStart>0</LoopStart>
            <LoopEnd>0</LoopEnd>
            <LoopCrossfadeLength>0</LoopCrossfadeLength>
            <LoopTune>0</LoopTune>
            <RootNote>49</RootNote>
            <KeyTrack>False</KeyTrack>
            <SampleName>Low</SampleName>
            <SampleFile></SampleFile>
            <SliceIndex>128</SliceIndex>
            <Direction>0</Direction>
            <Offset>0</Offset>
            <SliceStart>0</SliceStart>
            <SliceEnd>999</SliceEnd>
            <SliceLoopStart>0</SliceLoopStart>
            <SliceLoop>0</SliceLoop>
            <SliceLoopCrossFadeLength>0</SliceLoopCrossFadeLength>
            <SliceTailPosition>0.500000</SliceTailPosition>
            <SliceTailLength>0.000000</SliceTailLength>
          </Layer>
)" + emptyLayers(2) + R"(        </Layers>
      </Instrument>
)";
    // The second: level 0.5, hard left, bus 4, send 1 at a quarter, filter
    // type 30 (written as 4) at 1 kHz, Note Off, cuts pad 4, plays with pad
    // 128, polyphony 100 (written as 32), random layers, mute group 5, a
    // 100 ms attack-decay volume envelope; one layer from its own points.
    std::string const high = R"(      <Instrument number="2">
        <CueBusEnable>False</CueBusEnable>
        <AudioRoute>
          <AudioRoute>1</AudioRoute>
          <AudioRouteSubIndex>3</AudioRouteSubIndex>
          <AudioRouteChannelBitmap>3</AudioRouteChannelBitmap>
          <InsertsEnabled>True</InsertsEnabled>
        </AudioRoute>
        <Send1>0.250000</Send1>
        <Send2>0.000000</Send2>
        <Send3>0.000000</Send3>
        <Send4>0.000000</Send4>
        <Volume>0.500594</Volume>
        <Mute>False</Mute>
        <Solo>False</Solo>
        <Pan>0.000000</Pan>
        <AutomationFilter>1</AutomationFilter>
        <FilterKeytrack>0.000000</FilterKeytrack>
        <FilterType>4</FilterType>
        <Cutoff>0.566323</Cutoff>
        <Resonance>0.000000</Resonance>
        <FilterEnvAmt>0.000000</FilterEnvAmt>
        <AfterTouchToFilter>0.000000</AfterTouchToFilter>
        <VelocityToFilter>0.000000</VelocityToFilter>
        <VelocityToFilterEnvelope>0.000000</VelocityToFilterEnvelope>
        <VelocityToStart>0.000000</VelocityToStart>
        <VelocityToFilterAttack>0.000000</VelocityToFilterAttack>
        <FilterAttack>0.000000</FilterAttack>
        <FilterDecay>0.535599</FilterDecay>
        <FilterSustain>0.000000</FilterSustain>
        <FilterRelease>0.535599</FilterRelease>
        <FilterAttackCurve>0.375000</FilterAttackCurve>
        <FilterDecayCurve>0.375000</FilterDecayCurve>
        <FilterReleaseCurve>0.375000</FilterReleaseCurve>
        <FilterHold>0.000000</FilterHold>
        <FilterDecayType>False</FilterDecayType>
        <FilterADEnvelope>False</FilterADEnvelope>
        <VolumeHold>0.000000</VolumeHold>
        <VolumeDecayType>False</VolumeDecayType>
        <VolumeADEnvelope>True</VolumeADEnvelope>
        <VolumeAttack>0.446716</VolumeAttack>
        <VolumeDecay>0.000000</VolumeDecay>
        <VolumeSustain>1.000000</VolumeSustain>
        <VolumeRelease>0.223358</VolumeRelease>
        <VolumeAttackCurve>0.375000</VolumeAttackCurve>
        <VolumeDecayCurve>0.375000</VolumeDecayCurve>
        <VolumeReleaseCurve>0.375000</VolumeReleaseCurve>
        <VelocityToPitch>0.000000</VelocityToPitch>
        <VelocityToVolumeAttack>0.000000</VelocityToVolumeAttack>
        <VelocitySensitivity>1.000000</VelocitySensitivity>
        <VelocityToPan>0.000000</VelocityToPan>
        <TuneCoarse>0</TuneCoarse>
        <TuneFine>0</TuneFine>
        <Mono>False</Mono>
        <Polyphony>32</Polyphony>
        <LowNote>60</LowNote>
        <HighNote>127</HighNote>
        <IgnoreBaseNote>True</IgnoreBaseNote>
        <ZonePlay>2</ZonePlay>
        <MuteGroup>5</MuteGroup>
        <MuteTarget1>4</MuteTarget1>
        <MuteTarget2>0</MuteTarget2>
        <MuteTarget3>0</MuteTarget3>
        <MuteTarget4>0</MuteTarget4>
        <SimultTarget1>0</SimultTarget1>
        <SimultTarget2>128</SimultTarget2>
        <SimultTarget3>0</SimultTarget3>
        <SimultTarget4>0</SimultTarget4>
        <TriggerMode>1</TriggerMode>
        <Layers>
          <Layer number="1">
            <Active>True</Active>
            <Volume>0.800000</Volume>
            <Pan>0.750000</Pan>
            <Pitch>-0.500000</Pitch>
            <TuneCoarse>-1</TuneCoarse>
            <TuneFine>50</TuneFine>
            <VelStart>10</VelStart>
            <VelEnd>100</VelEnd>
            <SampleStart>0</SampleStart>
            <SampleEnd>0</SampleEnd>
            <LoopStart>0</LoopStart>
            <LoopEnd>0</LoopEnd>
            <LoopCrossfadeLength>0</LoopCrossfadeLength>
            <LoopTune>0</LoopTune>
            <RootNote>73</RootNote>
            <KeyTrack>False</KeyTrack>
            <SampleName>High</SampleName>
            <SampleFile></SampleFile>
            <SliceIndex>129</SliceIndex>
            <Direction>1</Direction>
            <Offset>0</Offset>
            <SliceStart>100</SliceStart>
            <SliceEnd>199</SliceEnd>
            <SliceLoopStart>150</SliceLoopStart>
            <SliceLoop>1</SliceLoop>
            <SliceLoopCrossFadeLength>20</SliceLoopCrossFadeLength>
            <SliceTailPosition>0.500000</SliceTailPosition>
            <SliceTailLength>0.250000</SliceTailLength>
          </Layer>
)" + emptyLayers(2) + R"(        </Layers>
      </Instrument>
)";
    // Only as many instruments are written as there are keygroups, without filling up to 128, and
    // KeygroupNumKeygroups has to agree with that count of 2. The keygroup elements come after the
    // pad maps, just before Program closes. In High, the end point 200 is written as 199, the last
    // frame played, with SliceIndex 129 for a layer with its own points; bus 4 becomes sub-index
    // 3, and pitch -0.5 is coarse -1 plus fine 50. The simultaneous pad 128 stays in slot 2 while
    // slot 1 is 0, so the targets are not moved up.
    return kHead + program + low + high + "    </Instruments>\n" + padMaps() +
           R"(    <KeygroupMasterTranspose>0.541667</KeygroupMasterTranspose>
    <KeygroupNumKeygroups>2</KeygroupNumKeygroups>
    <KeygroupPitchBendRange>0.166667</KeygroupPitchBendRange>
    <KeygroupWheelToLfo>1.000000</KeygroupWheelToLfo>
    <KeygroupAftertouchToFilter>0.000000</KeygroupAftertouchToFilter>
  </Program>
</MPCVObject>
)";
}

}  // namespace orvl::test::golden
