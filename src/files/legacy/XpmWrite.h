#pragma once
// Writing drum and keygroup programs as .xpm files, with every sample their
// layers play as a 16-bit WAV file beside the program. Runs on a disk-job
// thread on copies of the project and the pool; takes no locks.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/legacy/ProgramFile.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// The document as it is built: every element on a line of its own, indented
// by two spaces a level.
struct XmlOut {
    std::string text;
    int depth = 0;

    // A tag may carry attributes ("Instrument number=\"3\""); close names the tag alone.
    void open(std::string const& tag);
    void close(std::string const& tag);
    void value(std::string const& name, std::string const& text);
    // With &, <, > and the double quote written as entities, and what no XML
    // text may hold (control characters, broken UTF-8) as U+FFFD.
    void escapedValue(std::string const& name, std::string const& text);
    void flag(std::string const& name, bool v);            // "True" or "False"
    void integer(std::string const& name, std::int64_t v);  // decimal
    void real(std::string const& name, double v);           // as printf's "%f"
};

// One layer as it goes into a "Layer" slot.
struct XpmLayerOut {
    Layer layer;
    std::string stem;  // the file name of its sample without ".wav"
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // exclusive
    std::uint64_t loopStart = 0;
    int sliceIndex = 129;
    LoopMode loopMode = 0;
    std::int64_t crossfade = 0;
    float tailLength = 0.0f;
    float tailPosition = 0.5f;
};

// What one save keeps while it visits the pads.
struct XpmSave {
    std::string folder;                           // where the program and its samples go
    std::map<std::uint32_t, std::string> stems;   // by sample id; "" = its file failed
    std::set<std::string> taken;                  // lower-cased stems used by this save
};

// Saves the program to `path` (drum and keygroup programs only); the result
// lists the files written, sample files first.
ProgramSaveResult writeXpmProgram(Project const& project, Program const& program, AudioPool const& pool,
                                  std::string const& path);

// The layer slots of one pad: at most four layers with a sample that has
// audio and a region that is not empty; their samples are written into the
// save's folder on first use. Layers past four are counted in the result.
std::vector<XpmLayerOut> writeXpmPadSamples(Project const& project, AudioPool const& pool, Pad const& pad,
                                            XpmSave& save, ProgramSaveResult& result);

// One "Instrument" element with its four "Layer" slots.
void writeXpmInstrument(XmlOut& out, int number, Pad const& pad, std::vector<XpmLayerOut> const& slots,
                        bool keygroup, int lowNote, int highNote);

// The seven values of an envelope under the prefix ("Volume" or "Filter"):
// attack, decay, sustain, release and the three curves.
void writeXpmEnvelope(XmlOut& out, std::string const& prefix, Envelope const& env);

// A sample name as a file stem: the characters no card file name may hold
// become underscores; an empty name becomes "Sample".
std::string xpmSampleStem(std::string const& name);
// The stem for attempt n: base, then " n" from 2 on, cut so that it stays
// within the card's 255 bytes with ".wav" (never inside a UTF-8 character).
std::string xpmNumberedStem(std::string const& base, int n);

}  // namespace orvl
