// Reading .xpm programs: the element's values with their defaults, clamps
// and conversions, and the file with its samples found in its folder.

#include "files/legacy/XpmRead.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

#include "CutWav.h"
#include "TempRoots.h"
#include "files/Wav.h"
#include "files/legacy/XmlMemory.h"
#include "files/legacy/XpmFixture.h"
#include "platform/SystemProbes.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::instrument;
using test::layers;
using test::sampleLayer;
using test::xpmDocument;

// Reads the document's "Program" element into a project whose samples are
// made by name; a sample named "Loaded" has audio of 1000 frames and 3 slices.
struct ElementRead {
    // The project the reader fills. The samples made by sampleFor live here too, so ids on layers
    // can be looked up with findSample after the read.
    Project project;
    // Sample ids by the name asked for, matched exactly. A repeated name gets the id it got
    // before, so two layers with the same name share one sample.
    std::unordered_map<std::string, std::uint32_t> made;
    // The names in the order the reader asked for them, repeats included. Tests compare the whole
    // list, which also shows that a skipped layer or instrument never asks for its sample.
    std::vector<std::string> asked;
    // What the reader returned: the new program's id, or 0 when nothing was read.
    std::uint32_t id = 0;
    // Starts below the range 0 to 1 so that a reader's 0.0 can be told from no report. An atomic
    // can be neither copied nor moved, so this struct can't either: helpers must return it
    // straight from a constructor call or another such helper, where C++17 builds it in place.
    std::atomic<float> progress{-1.0f};

    // The parse is checked with EXPECT because a gtest ASSERT returns from its function and can't
    // be used in a constructor. After a failed parse the read still goes on, with whatever root
    // was found.
    explicit ElementRead(std::string const& xml) {
        // Entities are decoded and whitespace is kept. The cases below depend on both: "&#x54;rue"
        // must reach the reader as "True", and " true" must keep its leading blank to be taken as
        // false.
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        EXPECT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        tinyxml2::XMLElement const* root = doc.FirstChildElement("MPCVObject");
        // Stands in for the sample lookup that a file read does in a folder. It captures by
        // reference, which holds because the reader is called within this constructor, while the
        // lambda and the members are alive.
        XpmSampleFor const sampleFor = [&](std::string const& name) {
            asked.push_back(name);
            if (auto it = made.find(name); it != made.end())
                return it->second;
            Sample& s = project.samples.emplace_back();
            s.id = project.newId();
            s.name = name;
            if (name == "Loaded") {
                // These numbers decide the slice cases: with three slices, index 2 is the last
                // valid one and 3 is past the end. Samples of other names are left without frames
                // or slices, as if their audio was not found.
                s.frames = 1000;
                s.slices = {0, 300, 600};
            }
            made.emplace(name, s.id);
            return s.id;
        };
        // "Fallback" is the name the program takes when its element gives none. A document without
        // a root or without a Program passes a null element, which the reader answers with id 0.
        id = readXpmProgramElement(root ? root->FirstChildElement("Program") : nullptr, "Fallback", project,
                                   sampleFor, &progress);
    }
    // Dereferences the lookup without a check, so it may be called only when id is not 0. Tests
    // that loop over cases assert the id first.
    Program const& program() const { return *project.findProgram(id); }
    // Counts from 0 while the file's instrument numbers count from 1: instrument 1 is pad(0).
    Pad const& pad(int i) const { return program().pads[static_cast<std::size_t>(i)]; }
};

// A drum program whose pad 1 holds the given instrument children.
ElementRead drumPad(std::string const& children) { return ElementRead(xpmDocument("Drum", "<Instruments>" +
                                                                                              instrument(1, children) +
                                                                                              "</Instruments>")); }

// Volume v becomes the gain 1.99526 * v * v, so 0.707946 gives 1.99526 * 0.501187 = 1.0, the same
// as a missing volume. For 1e300 the result equals that of v = 1e6. Pan p becomes 2p - 1. An
// envelope time t above 0 becomes 0.001 * 30000^t seconds, held at 30: 0.5 gives 0.001 * 173.205 =
// 0.173205, and 0 gives no time at all instead of 0.001.
TEST(XpmReadValues, PadValuesWithDefaultsAndClamps) {
    // One row reads one document. Rows come in groups per element, mostly a value in range, values
    // past either end and the missing element, since an absent element, an empty one and one with
    // bad text can give three different results. BpmLock shows it: empty text keeps the default of
    // 1, while "yes" is read as false.
    struct Case {
        char const* xml;
        // Returns double so that gains, whole numbers and flags fit in one table, a true flag
        // being 1. Two fields can be packed into one number: 10 * outDest + outSub is 20 for
        // destination 2 and sub-index 0, the held values of 7 and -3.
        std::function<double(Pad const&)> get;
        // Where two elements touch one field, the rows fix which wins. On a pad, Polyphony beats
        // Mono, and TriggerMode beats OneShot, which alone gives 2 when false. Target numbers
        // count from 1 in the file and from 0 here, so 4 becomes 3, 128 becomes 127, and both 0
        // and 129 become -1 for no target.
        double want;
        // Wide enough for float rounding at the size of the value. Near 20000 neighbouring floats
        // are about 0.002 apart, so the cutoff rows need 1e-2, and the gain near 2e12 needs far
        // more.
        double tolerance = 1e-6;
    } const cases[] = {
        {"<Volume>0.707946</Volume>", [](Pad const& p) { return p.level; }, 1.0, 1e-5},
        {"", [](Pad const& p) { return p.level; }, 1.0, 1e-5},
        {"<Volume>abc</Volume>", [](Pad const& p) { return p.level; }, 0.0},  // present, no number: 0
        {"<Volume>1e999</Volume>", [](Pad const& p) { return p.level; }, 0.0},
        {"<Volume>nan</Volume>", [](Pad const& p) { return p.level; }, 0.0},
        {"<Volume>1e300</Volume>", [](Pad const& p) { return p.level; }, 1.99526e12, 1e7},  // still a finite gain
        {"<FilterDecayCurve>-1e300</FilterDecayCurve>", [](Pad const& p) { return p.fenv.decayCurve; },
         -std::numeric_limits<float>::max(), 1e30},
        {"<Pan>0</Pan>", [](Pad const& p) { return p.pan; }, -1.0},
        {"<Pan>1</Pan>", [](Pad const& p) { return p.pan; }, 1.0},
        {"", [](Pad const& p) { return p.pan; }, 0.0},
        {"<Pan>7</Pan>", [](Pad const& p) { return p.pan; }, 1.0},
        {"<Cutoff>0</Cutoff>", [](Pad const& p) { return p.fc; }, 20.0, 1e-3},
        {"<Cutoff>1</Cutoff>", [](Pad const& p) { return p.fc; }, 20000.0, 1e-2},
        {"", [](Pad const& p) { return p.fc; }, 20000.0, 1e-2},
        {"<Cutoff>-3</Cutoff>", [](Pad const& p) { return p.fc; }, 20.0, 1e-3},
        {"<VolumeAttack>1</VolumeAttack>", [](Pad const& p) { return p.amp.attack; }, 30.0, 1e-4},
        {"<VolumeAttack>0</VolumeAttack>", [](Pad const& p) { return p.amp.attack; }, 0.0},
        {"<VolumeAttack>-0.5</VolumeAttack>", [](Pad const& p) { return p.amp.attack; }, 0.0},
        {"<VolumeAttack>4</VolumeAttack>", [](Pad const& p) { return p.amp.attack; }, 30.0, 1e-4},
        {"<FilterRelease>0.5</FilterRelease>", [](Pad const& p) { return p.fenv.release; }, 0.173205, 1e-5},
        {"", [](Pad const& p) { return p.amp.release; }, 0.0},  // a missing time is none at all
        {"<VolumeSustain>-0.5</VolumeSustain>", [](Pad const& p) { return p.amp.sustain; }, 0.0},
        {"<VolumeSustain>1.5</VolumeSustain>", [](Pad const& p) { return p.amp.sustain; }, 1.0},
        {"", [](Pad const& p) { return p.fenv.sustain; }, 1.0},
        {"<FilterDecayCurve>2.5</FilterDecayCurve>", [](Pad const& p) { return p.fenv.decayCurve; }, 2.5},
        {"", [](Pad const& p) { return p.amp.attackCurve; }, 0.375},
        {"<VolumeADEnvelope>True</VolumeADEnvelope>", [](Pad const& p) { return p.amp.ad; }, 1},
        {"<FilterDecayType>1</FilterDecayType>", [](Pad const& p) { return p.fenv.decayFromEnd; }, 1},
        {"<Polyphony>100</Polyphony>", [](Pad const& p) { return p.polyphony; }, 64},
        {"<Polyphony>-4</Polyphony>", [](Pad const& p) { return p.polyphony; }, 0},
        {"<Mono>True</Mono>", [](Pad const& p) { return p.polyphony; }, 1},
        {"<Mono>True</Mono><Polyphony>8</Polyphony>", [](Pad const& p) { return p.polyphony; }, 8},
        {"<FilterType>45</FilterType>", [](Pad const& p) { return p.ft; }, 29},
        {"<FilterType>30</FilterType>", [](Pad const& p) { return p.ft; }, 29},
        {"<FilterType> 12abc</FilterType>", [](Pad const& p) { return p.ft; }, 12},  // as strtol reads it
        {"<Mute>TRUE</Mute>", [](Pad const& p) { return p.mute; }, 1},
        {"<Mute>1</Mute>", [](Pad const& p) { return p.mute; }, 1},
        {"<Mute>yes</Mute>", [](Pad const& p) { return p.mute; }, 0},
        {"<Mute> true</Mute>", [](Pad const& p) { return p.mute; }, 0},
        {"<Mute></Mute>", [](Pad const& p) { return p.mute; }, 0},
        {"<BpmLock></BpmLock>", [](Pad const& p) { return p.warpSync; }, 1},  // empty: the default
        {"<BpmLock>yes</BpmLock>", [](Pad const& p) { return p.warpSync; }, 0},
        {"<BpmLock>&#x54;rue</BpmLock>", [](Pad const& p) { return p.warpSync; }, 1},  // entities decoded
        {"<MuteTarget1>4</MuteTarget1>", [](Pad const& p) { return p.cuts[0]; }, 3},
        {"<MuteTarget2>0</MuteTarget2>", [](Pad const& p) { return p.cuts[1]; }, -1},
        {"<SimultTarget4>129</SimultTarget4>", [](Pad const& p) { return p.plays[3]; }, -1},
        {"<SimultTarget4>128</SimultTarget4>", [](Pad const& p) { return p.plays[3]; }, 127},
        {"<ZonePlay>0</ZonePlay>", [](Pad const& p) { return p.lplay; }, 1},
        {"<ZonePlay>2</ZonePlay>", [](Pad const& p) { return p.lplay; }, 2},
        {"<ZonePlay>5</ZonePlay>", [](Pad const& p) { return p.lplay; }, 0},
        {"", [](Pad const& p) { return p.lplay; }, 0},
        {"<TriggerMode>7</TriggerMode>", [](Pad const& p) { return p.trig; }, 3},
        {"<OneShot>False</OneShot>", [](Pad const& p) { return p.trig; }, 2},
        {"<OneShot></OneShot>", [](Pad const& p) { return p.trig; }, 0},
        {"<TriggerMode>1</TriggerMode><OneShot>False</OneShot>", [](Pad const& p) { return p.trig; }, 1},
        {"<MuteGroup>40</MuteGroup>", [](Pad const& p) { return p.mg; }, 32},
        {"<VelocitySensitivity>3</VelocitySensitivity>", [](Pad const& p) { return p.velLvl; }, 1.0},
        {"", [](Pad const& p) { return p.velLvl; }, 1.0},
        {"<Send3>0.5</Send3>", [](Pad const& p) { return p.sends[2]; }, 0.5},
        {"<Send1>2</Send1>", [](Pad const& p) { return p.sends[0]; }, 1.0},
        {"<AudioRoute><AudioRoute>7</AudioRoute><AudioRouteSubIndex>-3</AudioRouteSubIndex></AudioRoute>",
         [](Pad const& p) { return 10 * p.outDest + p.outSub; }, 20},
        {"<AudioRoute><AudioRoute>1</AudioRoute><AudioRouteSubIndex>4</AudioRouteSubIndex></AudioRoute>",
         [](Pad const& p) { return 10 * p.outDest + p.outSub; }, 14},
        {"<WarpTempo>5</WarpTempo>", [](Pad const& p) { return p.sampleBpm; }, 20},
        {"<WarpTempo>1200</WarpTempo>", [](Pad const& p) { return p.sampleBpm; }, 999},
        {"", [](Pad const& p) { return p.sampleBpm; }, 120},
        {"<StretchPercentage>10</StretchPercentage>", [](Pad const& p) { return p.stretch; }, 50},
        {"<StretchPercentage>300</StretchPercentage>", [](Pad const& p) { return p.stretch; }, 200},
        {"<WarpUserAlgoIndex>13</WarpUserAlgoIndex>", [](Pad const& p) { return p.warpAlgo; }, 13},
        {"<WarpUserAlgoIndex>2</WarpUserAlgoIndex>", [](Pad const& p) { return p.warpAlgo; }, 8},
        {"", [](Pad const& p) { return p.warpAlgo; }, 8},
        {"<Resonance>-1</Resonance>", [](Pad const& p) { return p.fq; }, 0},
        {"<FilterKeytrack>0.25</FilterKeytrack>", [](Pad const& p) { return p.fkey; }, 0.25},
    };
    for (auto const& c : cases) {
        ElementRead const r = drumPad(c.xml);
        // Must stop the test here, since pad() below would dereference a program that was not
        // made.
        ASSERT_NE(r.id, 0u);
        EXPECT_NEAR(c.get(r.pad(0)), c.want, c.tolerance) << c.xml;
    }
}

// The file's slice end is the last frame played and the layer's is one past it, so 100 and 199
// become 100 and 200. An end before its start, as in 300 and 100, sets both to 0, and an end of 0
// stays 0. Root notes are one higher in the file: 61 becomes 60, and 0 becomes -1.
TEST(XpmReadValues, LayerValuesWithTheirSliceAndRegionRules) {
    // The tuning rows add the layer's and the instrument's cents and split the sum towards zero.
    // Coarse 2 with fine -50 and the instrument's -20 is 200 - 50 - 20 = 130 cents, so 1 semitone
    // and 30 cents. Coarse -1 with fine 50 is -70 cents, which leaves semitone 0 and cents -70.
    struct Case {
        char const* xml;
        // Pairs are packed by a factor larger than the second value in these rows, so one number
        // checks both. Start 100 and end 200 give 10000 * 100 + 200 = 1000200, and a velocity
        // range from 20 to 20 gives 20020.
        std::function<double(Layer const&)> get;
        double want;
        // The default has audio, so a slice index is checked against its three slices. With "Gone"
        // there is no slice count to check against, and index 3 is kept as given.
        char const* sample = "Loaded";
    } const cases[] = {
        {"<SliceIndex>128</SliceIndex>", [](Layer const& l) { return l.sliceN; }, -1},
        {"<SliceIndex>200</SliceIndex>", [](Layer const& l) { return l.sliceN; }, -1},
        {"<SliceIndex>129</SliceIndex>", [](Layer const& l) { return l.sliceN; }, -2},
        {"<SliceIndex>3</SliceIndex>", [](Layer const& l) { return l.sliceN; }, -1},  // 3 slices loaded
        {"<SliceIndex>2</SliceIndex>", [](Layer const& l) { return l.sliceN; }, 2},
        {"<SliceIndex>3</SliceIndex>", [](Layer const& l) { return l.sliceN; }, 3, "Gone"},  // no audio
        {"<SliceIndex>-5</SliceIndex>", [](Layer const& l) { return l.sliceN; }, -1},
        {"", [](Layer const& l) { return l.sliceN; }, -1},
        {"<SliceStart>100</SliceStart><SliceEnd>199</SliceEnd>",
         [](Layer const& l) { return 10000.0 * l.sliceStart + l.sliceEnd; }, 1000200},
        {"<SliceStart>0</SliceStart><SliceEnd>0</SliceEnd>",
         [](Layer const& l) { return 10000.0 * l.sliceStart + l.sliceEnd; }, 0},
        {"<SliceStart>300</SliceStart><SliceEnd>100</SliceEnd>",
         [](Layer const& l) { return 10000.0 * l.sliceStart + l.sliceEnd; }, 0},
        {"<SliceStart>0</SliceStart><SliceEnd>99</SliceEnd>",
         [](Layer const& l) { return 10000.0 * l.sliceStart + l.sliceEnd; }, 100},
        {"<SliceStart>-7</SliceStart><SliceEnd>-1</SliceEnd>",
         [](Layer const& l) { return 10000.0 * l.sliceStart + l.sliceEnd; }, 0},
        {"<TuneCoarse>-1</TuneCoarse><TuneFine>50</TuneFine>",
         [](Layer const& l) { return 1000.0 * l.semitone + l.cents; }, -70},  // with the instrument's -20
        {"<TuneCoarse>2</TuneCoarse><TuneFine>-50</TuneFine>",
         [](Layer const& l) { return 1000.0 * l.semitone + l.cents; }, 1000 + 30},
        {"<TuneCoarse>-3</TuneCoarse>", [](Layer const& l) { return 1000.0 * l.semitone + l.cents; }, -3020},
        {"<Volume>-1</Volume>", [](Layer const& l) { return l.gain; }, 0},
        {"<Volume></Volume>", [](Layer const& l) { return l.gain; }, 1},
        {"<Volume>2.5</Volume>", [](Layer const& l) { return l.gain; }, 2.5},
        {"<Pan>0.75</Pan>", [](Layer const& l) { return l.pan; }, 0.5},
        {"<VelStart>20</VelStart><VelEnd>10</VelEnd>", [](Layer const& l) { return 1000.0 * l.velLow + l.velHigh; },
         20020},
        {"<VelStart>-5</VelStart><VelEnd>300</VelEnd>", [](Layer const& l) { return 1000.0 * l.velLow + l.velHigh; },
         127},
        {"<VelEnd></VelEnd>", [](Layer const& l) { return l.velHigh; }, 127},
        {"<RootNote>0</RootNote>", [](Layer const& l) { return l.root; }, -1},
        {"<RootNote>61</RootNote>", [](Layer const& l) { return l.root; }, 60},
        {"<RootNote>500</RootNote>", [](Layer const& l) { return l.root; }, 127},
        {"<Direction>-1</Direction>", [](Layer const& l) { return l.rev; }, 1},
        {"<SliceLoopStart>-5</SliceLoopStart>", [](Layer const& l) { return l.sliceLoopStart; }, 0},
        {"<SliceLoop>9</SliceLoop>", [](Layer const& l) { return l.lm; }, 3},
        {"<SliceLoopCrossFadeLength>5000000000</SliceLoopCrossFadeLength>",
         [](Layer const& l) { return static_cast<double>(l.shape.xf); }, 5e9},
        {"<SliceTailPosition>2</SliceTailPosition>", [](Layer const& l) { return l.shape.ts; }, 1},
        {"", [](Layer const& l) { return l.shape.ts; }, 0.5},
        {"<SliceTailLength>-1</SliceTailLength>", [](Layer const& l) { return l.shape.tl; }, 0},
    };
    for (auto const& c : cases) {
        // The instrument's fine tuning of -20 is in each document, not just in those that tune the
        // layer, so the expected tunings must include it.
        ElementRead const r = drumPad("<TuneFine>-20</TuneFine>" + layers({sampleLayer(c.sample, c.xml)}));
        // Guards the layers[0] below, and stops on a layer that was skipped instead of read.
        ASSERT_EQ(r.pad(0).layers.size(), 1u) << c.xml;
        Layer const& l = r.pad(0).layers[0];
        EXPECT_NEAR(c.get(l), c.want, 1e-6) << c.xml;
        // Follows the layer's sample id back to the project, which shows that the id returned by
        // sampleFor was stored on the layer.
        EXPECT_EQ(r.project.findSample(l.sample)->name, c.sample);
    }
}

// Of the five layers, one is inactive, one has an empty sample name and one has no name element.
// The two that stay are the first and the last, so a skipped layer must not end the reading of
// those after it.
TEST(XpmReadValues, LayersThatAreSkippedAndTheKeyTrackOfTheirInstrument) {
    ElementRead const r = drumPad("<IgnoreBaseNote>True</IgnoreBaseNote>" +
                                  layers({sampleLayer("A"), sampleLayer("B", "<Active>False</Active>"),
                                          "<SampleName></SampleName>", "<Volume>1</Volume>",
                                          sampleLayer("C", "<Active>1</Active>")}));
    ASSERT_EQ(r.pad(0).layers.size(), 2u);
    // The inactive layer's "B" is absent: the active flag is looked at before its sample is asked
    // for, so unused samples are neither looked up nor loaded.
    EXPECT_EQ(r.asked, (std::vector<std::string>{"A", "C"}));
    // The base note flag belongs to the instrument but is stored on its layers, so each must have
    // key tracking off. The other three fields must be at their neutral values.
    for (Layer const& l : r.pad(0).layers) {
        EXPECT_FALSE(l.ktrk);
        EXPECT_EQ(l.shape.xft, 0);
        EXPECT_FALSE(l.lov);
        EXPECT_TRUE(l.slicePts.empty());
    }
}

// Transpose v becomes 72v - 36, so 0.25 gives -18 and 1 gives 36, but a missing element gives 0.
// For a drum program Mono beats Program_Polyphony, the reverse of the rule on a pad. Keygroup
// programs instead set the mono flag, from either Mono or a polyphony of 1.
TEST(XpmReadValues, ProgramValues) {
    struct Case {
        // The type matters as much as the element: PortamentoLegato and the number of keygroups
        // count in a keygroup program and are ignored in a drum program, while PadNoteMap is used
        // in a drum program and ignored in a keygroup one.
        char const* type;
        char const* xml;
        // The note map row packs two pads into one number. Pad number 3 asks for note 200, held at
        // 127. Number 4 has no note and keeps its default of 36 + 3 = 39. That gives 1000 * 127 +
        // 39 = 127039, and the entry with number 0 changes neither.
        std::function<double(Program const&)> get;
        double want;
    } const cases[] = {
        {"Drum", "<Volume>0.5</Volume>", [](Program const& p) { return p.level; }, 1.99526 * 0.25},
        {"Drum", "<Pan>0.25</Pan>", [](Program const& p) { return p.pan; }, -0.5},
        {"Drum", "<Send4>0.5</Send4>", [](Program const& p) { return p.sends[3]; }, 0.5},
        {"Drum", "<TuneCoarse>50</TuneCoarse>", [](Program const& p) { return p.tune; }, 36},
        {"Drum", "<TuneFine>-150</TuneFine>", [](Program const& p) { return p.fine; }, -99},
        {"Drum", "<Program_Polyphony>40</Program_Polyphony>", [](Program const& p) { return p.voices; }, 32},
        {"Drum", "<Program_Polyphony>1</Program_Polyphony>", [](Program const& p) { return p.voices; }, 1},
        {"Drum", "<Mono>True</Mono><Program_Polyphony>8</Program_Polyphony>",
         [](Program const& p) { return p.voices; }, 1},
        {"Drum", "", [](Program const& p) { return p.voices; }, 0},
        {"Keygroup", "<Program_Polyphony>1</Program_Polyphony>", [](Program const& p) { return p.mono; }, 1},
        {"Keygroup", "<Mono>TRUE</Mono>", [](Program const& p) { return p.mono; }, 1},
        {"Keygroup", "<Program_Polyphony>2</Program_Polyphony>", [](Program const& p) { return p.mono; }, 0},
        {"Keygroup", "<PortamentoLegato>True</PortamentoLegato>", [](Program const& p) { return p.legato; }, 1},
        {"Drum", "<PortamentoLegato>True</PortamentoLegato>", [](Program const& p) { return p.legato; }, 0},
        {"Keygroup", "<KeygroupMasterTranspose>1</KeygroupMasterTranspose>",
         [](Program const& p) { return p.transpose; }, 36},
        {"Keygroup", "<KeygroupMasterTranspose>0.25</KeygroupMasterTranspose>",
         [](Program const& p) { return p.transpose; }, -18},
        {"Keygroup", "", [](Program const& p) { return p.transpose; }, 0},
        {"Keygroup", "", [](Program const& p) { return p.bend; }, 1.0 / 6.0},
        {"Keygroup", "<KeygroupPitchBendRange>2</KeygroupPitchBendRange>", [](Program const& p) { return p.bend; }, 1},
        {"Keygroup", "<KeygroupNumKeygroups>0</KeygroupNumKeygroups>",
         [](Program const& p) { return static_cast<double>(p.keygroups.size()); }, 1},
        {"Keygroup", "<KeygroupNumKeygroups>500</KeygroupNumKeygroups>",
         [](Program const& p) { return static_cast<double>(p.keygroups.size()); }, 128},
        {"Drum", "<KeygroupNumKeygroups>5</KeygroupNumKeygroups>",
         [](Program const& p) { return static_cast<double>(p.keygroups.size()); }, 0},
        {"Drum", "<PadNoteMap><PadNote number=\"3\"><Note>200</Note></PadNote><PadNote number=\"0\"><Note>5</Note>"
                 "</PadNote><PadNote number=\"4\"></PadNote></PadNoteMap>",
         [](Program const& p) { return 1000.0 * p.padNotes[2] + p.padNotes[3]; }, 127039},
        {"Keygroup", "<PadNoteMap><PadNote number=\"3\"><Note>90</Note></PadNote></PadNoteMap>",
         [](Program const& p) { return p.padNotes[2]; }, 38},
    };
    for (auto const& c : cases) {
        ElementRead const r(xpmDocument(c.type, c.xml));
        ASSERT_NE(r.id, 0u) << c.xml;
        // Prints the type along with the element, since the same element is tested under both
        // types with different results.
        EXPECT_NEAR(c.get(r.program()), c.want, 1e-5) << c.type << " " << c.xml;
    }
}

TEST(XpmReadValues, PadColoursOnlyFromAWholeColourDocument) {
    // The JSON sits as text inside an XML element, so its quotes are written as entities and are
    // decoded by the XML parse before the JSON is read.
    auto colours = [](std::string const& json) {
        return ElementRead(xpmDocument(
            "Drum", "<ProgramName>Kit</ProgramName><ProgramPads-v2.10>" + json + "</ProgramPads-v2.10>"));
    };
    // 16711935 is 0xFF00FF. Pad colour 4278255360 is 0xFF00FF00, of which 0x00FF00 remains. The
    // "red" of value3 is not a number and leaves 0 without spoiling the rest, and a Type of 9 is
    // held at 5.
    std::string const whole = R"({&quot;ProgramPads-v2.10&quot;: {&quot;universalPad&quot;: 16711935,
        &quot;Universal&quot;: {&quot;value0&quot;: false}, &quot;Type&quot;: {&quot;value0&quot;: 9},
        &quot;UnusedPads&quot;: {&quot;value0&quot;: 2}, &quot;PadsFollowTrackColour&quot;: {&quot;value0&quot;: true},
        &quot;pads&quot;: {&quot;value2&quot;: 4278255360, &quot;value3&quot;: &quot;red&quot;}}})";
    ElementRead const r = colours(whole);
    Program const& p = r.program();
    EXPECT_TRUE(p.padColorsOn);
    EXPECT_EQ(p.color, 0xFF00FFu);
    EXPECT_FALSE(p.universal);
    EXPECT_EQ(p.hit, 5);
    EXPECT_EQ(p.unused, 2);
    EXPECT_TRUE(p.follow);
    EXPECT_EQ(p.padColor[2], 0x00FF00u);  // the low 24 bits
    EXPECT_EQ(p.padColor[3], 0u);

    // The universalPad key is there but holds text. That is enough for the document to count, and
    // each value then takes its default.
    ElementRead const d = colours(R"({&quot;ProgramPads-v2.10&quot;: {&quot;universalPad&quot;: &quot;x&quot;}})");
    EXPECT_TRUE(d.program().padColorsOn);
    EXPECT_EQ(d.program().color, 0xFF00u);
    EXPECT_TRUE(d.program().universal);
    EXPECT_EQ(d.program().hit, 5);
    EXPECT_EQ(d.program().unused, 1);
    EXPECT_FALSE(d.program().follow);

    // Four ways to have no usable colours: text that is not JSON, no ProgramPads object, an object
    // without universalPad, and an array at the top. Compared with the document before, it is the
    // presence of universalPad that decides, not its value.
    for (char const* broken : {"{not json", R"({&quot;Other&quot;: {&quot;universalPad&quot;: 1}})",
                               R"({&quot;ProgramPads-v2.10&quot;: {&quot;pads&quot;: {}}})", "[1, 2]"}) {
        ElementRead const b = colours(broken);
        // Broken colours must not cost the user the program: it is still made, and its name is
        // still read.
        ASSERT_NE(b.id, 0u);
        EXPECT_FALSE(b.program().padColorsOn) << broken;
        EXPECT_EQ(b.program().name, "Kit");
    }
}

// The limit is the program's own size: the number of keygroups it declares, or 128 pads for a drum
// program.
TEST(XpmReadValues, InstrumentsBeyondTheProgramAreIgnored) {
    std::string inner = "<KeygroupNumKeygroups>4</KeygroupNumKeygroups><Instruments>";
    // Low notes run 10, 20 up to 60, so a keygroup's low note tells which instrument filled it:
    // keygroups[3] must hold 40, from instrument 4.
    for (int n = 1; n <= 6; ++n) {
        std::string const number = std::to_string(n);
        inner += instrument(n, "<LowNote>" + number + "0</LowNote>" + layers({sampleLayer("S" + number)}));
    }
    ElementRead const kg(xpmDocument("Keygroup", inner + "</Instruments>"));
    ASSERT_EQ(kg.program().keygroups.size(), 4u);
    EXPECT_EQ(kg.program().keygroups[3].lo, 40);
    EXPECT_EQ(kg.program().keygroups[3].hi, 127);
    // S5 and S6 were never asked for, so samples of ignored instruments are not loaded either.
    EXPECT_EQ(kg.asked, (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
    EXPECT_EQ(kg.progress.load(), 1.0f);  // 5/4 and 6/4 held at 1

    // Three instruments here have no pad: number 129, one without a number, and number 0. The
    // valid number 2 stands between them, so a bad one must be passed over without ending the
    // loop.
    ElementRead const drum(xpmDocument(
        "Drum", "<Instruments>" + instrument(129, layers({sampleLayer("Far")})) + instrument(2, "<Mute>True</Mute>") +
                    "<Instrument>" + layers({sampleLayer("NoNumber")}) + "</Instrument>" +
                    instrument(0, "") + "</Instruments>"));
    EXPECT_TRUE(drum.asked.empty());
    EXPECT_TRUE(drum.pad(1).mute);
    EXPECT_EQ(drum.progress.load(), 0.0f);  // the last one, number 0, held at 0

    // The instruments come in reverse order, so each must be placed by its number and not by its
    // position in the file. The one numbered 2 has its notes swapped, the other has both out of
    // range.
    ElementRead const notes(xpmDocument(
        "Keygroup", "<KeygroupNumKeygroups>2</KeygroupNumKeygroups><Instruments>" +
                        instrument(2, "<LowNote>70</LowNote><HighNote>50</HighNote>") +
                        instrument(1, "<LowNote>-3</LowNote><HighNote>300</HighNote>") + "</Instruments>"));
    EXPECT_EQ(notes.program().keygroups[1].lo, 70);
    EXPECT_EQ(notes.program().keygroups[1].hi, 70);  // never below the low note
    EXPECT_EQ(notes.program().keygroups[0].lo, 0);
    EXPECT_EQ(notes.program().keygroups[0].hi, 127);
}

// The limit of eight holds for the pad and not for each instrument element: five layers and five
// more give eight, not ten.
TEST(XpmReadValues, EightLayersAPadAcrossARepeatedInstrument) {
    std::vector<std::string> nine;
    for (char const* name : {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"})
        nine.push_back(sampleLayer(name));
    EXPECT_EQ(drumPad(layers(nine)).pad(0).layers.size(), 8u);

    std::vector<std::string> five(nine.begin(), nine.begin() + 5);
    // The second element with number 3 adds to the pad instead of starting it afresh. Its layers
    // are appended, and the values it gives replace the earlier ones.
    ElementRead const twice(xpmDocument(
        "Drum", "<Instruments>" + instrument(3, "<TriggerMode>3</TriggerMode><Volume>0.5</Volume>" + layers(five)) +
                    instrument(3, "<Volume>1</Volume>" + layers(five)) + "</Instruments>"));
    Pad const& pad = twice.pad(2);
    ASSERT_EQ(pad.layers.size(), 8u);
    // layers[5] is the first layer of the second element. It names the same sample as layers[0],
    // so the position, not the sample, tells the two apart.
    EXPECT_EQ(twice.project.findSample(pad.layers[5].sample)->name, "L0");  // the second's after the first's
    EXPECT_EQ(pad.trig, 3);  // kept: the second gives no trigger mode
    EXPECT_NEAR(pad.level, 1.99526, 1e-5);  // the second's volume
}

// The type is matched with regard to case, so "drum" is refused as well.
TEST(XpmReadValues, OnlyDrumAndKeygroupProgramsAreRead) {
    for (char const* type : {"Plugin", "Midi", "drum", ""}) {
        ElementRead const r(xpmDocument(type, "<ProgramName>X</ProgramName>"));
        EXPECT_EQ(r.id, 0u) << type;
        EXPECT_TRUE(r.project.programs.empty());
        // No id was handed out, so a refused program leaves the project's id counter untouched
        // along with its list of programs.
        EXPECT_EQ(r.project.lastId, 0u);
    }
    ElementRead const none("<MPCVObject/>");
    EXPECT_EQ(none.id, 0u);
    ElementRead const named(xpmDocument("Drum", "<ProgramName></ProgramName>"));
    EXPECT_EQ(named.program().name, "Fallback");
}

// Program files in a folder with their WAV samples.
class XpmReadFile : public ::testing::Test {
protected:
    test::TempDir dir;
    // The hook is global and would carry a made-up amount of free memory into the next test.
    // Clearing it here also covers a test that ended early on an ASSERT, since gtest still runs
    // TearDown.
    void TearDown() override { mem::freeHook() = nullptr; }

    // Returns the full path for readXpmProgram. The file name matters: without its extension it
    // names the project, and also the program when the document has no name.
    std::string program(std::string const& name, std::string const& xml) {
        std::string const path = (dir / name).string();
        test::writeText(path, xml);
        return path;
    }
    // Returns void because it uses ASSERT_TRUE. A failed write ends this helper but not the test
    // that called it.
    void wav(fs::path const& path, std::uint64_t frames, std::vector<SlicePair> const& slices = {}) {
        fs::create_directories(path.parent_path());
        SampleAudio const a = test::testAudio(frames, 2, 48000);
        // The slice chunk is built only when slices are given. Otherwise a null pointer is passed
        // below, so the file is written without one.
        std::vector<std::uint8_t> const slic = slices.empty() ? std::vector<std::uint8_t>{} : makeSlicChunk(slices, frames);
        ASSERT_TRUE(writeWav16(path.string(), a.data.data(), frames, 2, 48000, slices.empty() ? nullptr : &slic));
    }
    // A drum program whose pads play the named samples in turn.
    static std::string kit(std::vector<std::string> const& samples, std::string const& name = "") {
        std::string inner = name.empty() ? "" : "<ProgramName>" + name + "</ProgramName>";
        inner += "<Instruments>";
        // Each layer asks for slice 5, more than any file here has. After a read, -1 therefore
        // shows that the sample's audio was found, and 5 that it was not.
        for (std::size_t i = 0; i < samples.size(); ++i)
            inner += instrument(static_cast<int>(i) + 1, layers({sampleLayer(samples[i], "<SliceIndex>5</SliceIndex>")}));
        return xpmDocument("Drum", inner + "</Instruments>");
    }
};

// Six pads name four samples, in mixed case and with repeats. They cover a file whose name differs
// in case, one whose extension does, one that lies in a sub-folder and one that doesn't exist.
TEST_F(XpmReadFile, SamplesAreFoundInTheFolderWithoutRegardToCase) {
    wav(dir / "kick.wav", 100, {{0, 40}, {40, 100}});
    wav(dir / "snare.WAV", 200);
    wav(dir / "sub" / "Hat.wav", 50);
    std::string const path = program("My Kit.xpm", kit({"Kick", "Hat", "KICK", "Snare", "Tom", "Hat"}));
    std::atomic<float> progress{-1.0f};
    ProgramFile const f = readXpmProgram(path, &progress);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.format, ProgramFormat::Xpm);
    EXPECT_EQ(f.project.name, "My Kit");
    ASSERT_EQ(f.project.programs.size(), 1u);
    Program const& p = f.project.programs.front();
    EXPECT_EQ(p.name, "My Kit");
    // The last instrument is number 6, and five of the 128 pads come before it.
    EXPECT_NEAR(progress.load(), 5.0f / 128.0f, 1e-6);

    ASSERT_EQ(f.project.samples.size(), 4u);  // Kick and KICK are one
    // Samples stand in the order in which their names first appear: Kick, Hat, Snare, Tom. The
    // index checks below rely on it.
    Sample const& kick = f.project.samples[0];
    EXPECT_EQ(kick.name, "Kick");
    EXPECT_EQ(p.pads[0].layers[0].sample, kick.id);
    EXPECT_EQ(p.pads[2].layers[0].sample, kick.id);
    // The sample keeps the spelling of the program that first named it, "Kick", while its file is
    // the path as it is on disk.
    EXPECT_EQ(kick.file, (dir / "kick.wav").string());
    EXPECT_EQ(kick.rate, 48000u);
    EXPECT_EQ(kick.ch, 2);
    EXPECT_EQ(kick.frames, 100u);
    EXPECT_EQ(kick.slices.size(), 2u);
    EXPECT_EQ(f.project.samples[2].name, "Snare");
    EXPECT_EQ(f.project.samples[2].frames, 200u);
    // Audio is kept by sample id and only for what was loaded, here Kick and Snare. Hat and Tom
    // stay in the project as samples with no frames and no file.
    EXPECT_EQ(f.audio.size(), 2u);
    EXPECT_EQ(f.audio.at(kick.id)->frames(), 100u);

    EXPECT_EQ(f.missing, (std::vector<std::string>{"Hat", "Tom"}));  // a sub-folder is not looked in
    Sample const& hat = f.project.samples[1];
    EXPECT_EQ(hat.frames, 0u);
    EXPECT_TRUE(hat.file.empty());
    EXPECT_EQ(f.audio.count(hat.id), 0u);
    EXPECT_EQ(p.pads[1].layers[0].sliceN, 5);  // kept: the sample has no audio
    EXPECT_EQ(p.pads[0].layers[0].sliceN, -1);  // Kick has two slices
    EXPECT_FALSE(f.lowMemory);
    EXPECT_TRUE(f.cutShort.empty());

    // A file cut short loads what it holds and is listed apart, by its file's name.
    wav(dir / "Cut.wav", 100);
    // Leaves the file with half of its 100 frames, which is why 50 are expected below.
    ASSERT_TRUE(test::cutInsideData(dir / "Cut.wav"));
    ProgramFile const g = readXpmProgram(program("Cut Kit.xpm", kit({"cut", "Tom"})), nullptr);
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_EQ(g.missing, std::vector<std::string>{"Tom"});
    // This list has the name on disk, "Cut.wav", while missing has the name the program asked for.
    // A cut sample is in one list and not in the other.
    EXPECT_EQ(g.cutShort, std::vector<std::string>{"Cut.wav"});
    ASSERT_EQ(g.audio.size(), 1u);
    EXPECT_EQ(g.audio.begin()->second->frames(), 50u);
}

TEST_F(XpmReadFile, SamplesTooLargeForTheMemoryLeftAreNotLoaded) {
    wav(dir / "a.wav", 100000);
    wav(dir / "b.wav", 100000);
    std::string const path = program("kit.xpm", kit({"A", "B"}));
    // Measured on one file. b.wav has the same length and format, so the figure holds for both.
    std::uint64_t const need = mem::fileAudioBytes((dir / "a.wav").string());
    // With need above the document's own cost, even need - 1 lets the document be parsed. The low
    // case then fails on the samples alone, which is what is tested here.
    ASSERT_GT(need, fs::file_size(path) * kXmlHeapPerFileByte);  // the document itself fits either way
    struct Case {
        std::uint64_t free;
        bool low;
    } const cases[] = {{need - 1, true}, {need, false}};
    // One byte decides. The hook gives the same figure however much has been loaded, so each
    // sample is weighed by itself and need is enough for A and then again for B.
    for (Case const& c : cases) {
        // The reserve is added because the reader keeps it back, so c.free is what is left to use.
        // The value is captured by copy, as the hook outlives the loop's pass.
        mem::freeHook() = [free = c.free] { return free + mem::kReserve; };
        ProgramFile const f = readXpmProgram(path, nullptr);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.lowMemory, c.low) << c.free;
        // A sample left out for want of memory was still found, so it is reported by lowMemory and
        // not as missing. The program itself loads either way.
        EXPECT_TRUE(f.missing.empty());
        EXPECT_EQ(f.audio.size(), c.low ? 0u : 2u);
        EXPECT_EQ(f.project.samples.size(), 2u);
    }
}

TEST_F(XpmReadFile, FilesThatAreRefused) {
    std::string const big = (dir / "big.xpm").string();
    // Starts as a valid program, so its size is the one reason left to refuse it.
    test::writeText(big, kit({}));
    ASSERT_EQ(::truncate(big.c_str(), 70ll << 20), 0);  // sparse: read it and the zeros would not parse
    // The elements are never closed, so the XML parse fails. This gives the same message as a
    // missing file or a folder.
    std::string const bad = program("bad.xpm", "<MPCVObject><Program type=\"Drum\">");
    std::string const other = program("other.xpm", "<Project><Program type=\"Drum\"/></Project>");
    std::string const noProgram = program("none.xpm", "<MPCVObject><Version/></MPCVObject>");
    std::string const midi = program("midi.xpm", xpmDocument("Midi", "<ProgramName>Synth</ProgramName>"));
    // A program without a type attribute is refused like one of an unsupported type, not as a file
    // of another kind.
    std::string const untyped = program("untyped.xpm", "<MPCVObject><Program/></MPCVObject>");
    struct Case {
        std::string path;
        char const* error;
    } const cases[] = {
        {big, "the file is too large for a program"},
        {bad, "the file could not be read"},
        {(dir / "missing.xpm").string(), "the file could not be read"},
        {dir.path().string(), "the file could not be read"},
        {other, "not an MPC program file"},
        {noProgram, "not an MPC program file"},
        {midi, "only drum and keygroup programs can be loaded"},
        {untyped, "only drum and keygroup programs can be loaded"},
    };
    for (Case const& c : cases) {
        ProgramFile const f = readXpmProgram(c.path, nullptr);
        EXPECT_FALSE(f.ok);
        EXPECT_EQ(f.error, c.error) << c.path;
        // The format is set on failure too, so a caller can tell which reader refused the file.
        // The project must be left without programs or samples.
        EXPECT_EQ(f.format, ProgramFormat::Xpm);
        EXPECT_TRUE(f.project.programs.empty());
        EXPECT_TRUE(f.project.samples.empty());
    }
}

TEST_F(XpmReadFile, AFileWhoseTreeWouldNotFitIsRefusedBeforeParsing) {
    std::string const path = program("kit.xpm", kit({"A"}));
    // The memory set aside for the parsed tree is judged from the file's size, at a fixed number
    // of heap bytes for each byte of the file.
    std::uint64_t const tree = fs::file_size(path) * kXmlHeapPerFileByte;
    struct Case {
        std::uint64_t free;
        bool ok;
    } const cases[] = {{tree - 1, false}, {tree, true}};
    // Exactly the estimate is accepted and one byte less is refused. Sample A has no file in the
    // folder, so no audio adds to the memory needed, and a missing sample doesn't make the read
    // fail.
    for (Case const& c : cases) {
        mem::freeHook() = [free = c.free] { return free + mem::kReserve; };
        ProgramFile const f = readXpmProgram(path, nullptr);
        EXPECT_EQ(f.ok, c.ok) << c.free;
        EXPECT_EQ(f.error, c.ok ? "" : "the file is too large for a program");
    }
}

}  // namespace
}  // namespace orvl
