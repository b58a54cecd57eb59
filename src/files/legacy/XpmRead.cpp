/*
 * Turns the XML of an .xpm program into the project model. readXpmProgram refuses an oversized or
 * unsuitable document, then hands its Program element to readXpmProgramElement with a callback
 * that makes and loads a sample the first time its name comes up. The program's values are read
 * first, then the instruments, whose layers ask the callback for their samples before slice
 * numbers are checked against them. Elements are wrapped in Values, and small readers on top of it
 * put a default in place of a missing value. Samples that cannot be loaded are noted in the result
 * and do not stop the load.
 */
#include "files/legacy/XpmRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "files/PadColorsStock.h"
#include "files/Wav.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/XmlMemory.h"
#include "files/legacy/XpmValues.h"
#include "platform/SystemProbes.h"

namespace orvl {

namespace fs = std::filesystem;
using tinyxml2::XMLElement;

namespace {

// An element's children by name, the first of each name: an instrument has
// some eighty values, each looked up once.
class Values {
public:
    // The element must not be null. Names and children are kept as pointers into the XML document,
    // so a Values object must not outlive it.
    explicit Values(XMLElement const* element) {
        for (XMLElement const* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
            children_.push_back({c->Name(), c});
        // A stable sort keeps children of equal name in document order, and lower_bound lands on
        // the first of them, so that one wins when a name is repeated.
        std::stable_sort(children_.begin(), children_.end(), [](Child const& a, Child const& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
    }
    XMLElement const* child(char const* name) const {
        auto it = std::lower_bound(children_.begin(), children_.end(), name,
                                   [](Child const& c, char const* n) { return std::strcmp(c.name, n) < 0; });
        return it != children_.end() && std::strcmp(it->name, name) == 0 ? it->element : nullptr;
    }

private:
    struct Child {
        char const* name;
        XMLElement const* element;
    };
    std::vector<Child> children_;
};

// The text directly inside the first child of that name; null when the
// child is missing or its text is empty (both give the default).
char const* textOf(Values const& parent, char const* name) {
    XMLElement const* e = parent.child(name);
    char const* t = e ? e->GetText() : nullptr;
    return t && *t ? t : nullptr;
}

bool present(Values const& parent, char const* name) { return textOf(parent, name) != nullptr; }

// "true" in any case and "1" are true; any other text is false.
bool flagOf(Values const& parent, char const* name, bool def) {
    char const* t = textOf(parent, name);
    if (!t)
        return def;
    std::string const s = toLower(t);
    return s == "true" || s == "1";
}

// Decimal as strtol reads it: leading blanks, a sign, the digits up to the
// first other character; no digits read as 0, too many saturate.
std::int64_t longOf(Values const& parent, char const* name, std::int64_t def) {
    char const* t = textOf(parent, name);
    return t ? static_cast<std::int64_t>(std::strtoll(t, nullptr, 10)) : def;
}

std::int32_t intOf(Values const& parent, char const* name, std::int32_t def) {
    // The text is read in 64 bits and then held: 4294967297 gives 2147483647, where a plain cast
    // to 32 bits would give 1.
    std::int64_t const v = longOf(parent, name, def);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int32_t intIn(Values const& parent, char const* name, std::int32_t def, std::int32_t lo, std::int32_t hi) {
    return std::clamp(intOf(parent, name, def), lo, hi);
}

// A real as strtod reads it, in any locale: leading blanks, a sign, the
// longest number that follows. No number, or one that is not finite, reads
// as 0; the rest is held where a float can carry it.
double realText(char const* t) {
    // from_chars, unlike strtod, takes neither leading blanks nor a plus sign, so both are passed
    // over by hand.
    while (*t == ' ' || (*t >= '\t' && *t <= '\r'))
        ++t;
    // In "+-5" the plus stays, from_chars finds no number and the result is 0; without the second
    // test the text would read as -5.
    if (*t == '+' && t[1] != '-')
        ++t;
    char const* end = t;
    while (*end)
        ++end;
    double v = 0.0;
    // This also accepts the words inf and nan, which the isfinite test below turns into 0.
    auto const r = std::from_chars(t, end, v, std::chars_format::general);
    // 1e999 ends here as 0, while 1e300, which a double can hold, comes out as the largest float.
    if (r.ec == std::errc::result_out_of_range)
        return 0.0;
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    double const most = std::numeric_limits<float>::max();
    return std::clamp(v, -most, most);
}

double realOf(Values const& parent, char const* name, double def) {
    char const* t = textOf(parent, name);
    return t ? realText(t) : def;
}

float realIn(Values const& parent, char const* name, double def, double lo, double hi) {
    return static_cast<float>(std::clamp(realOf(parent, name, def), lo, hi));
}

// Pad numbers 1 to 128 as pad indices; anything else is none.
std::int16_t padTarget(Values const& parent, char const* name) {
    // A missing value reads as 0 and so as no pad; 1 gives index 0, 128 gives 127 and 129 gives
    // none.
    std::int32_t const v = intOf(parent, name, 0);
    return static_cast<std::int16_t>(v >= 1 && v <= Program::kPads ? v - 1 : Pad::kNoPad);
}

// The prefix picks the envelope: "Volume" reads VolumeAttack, VolumeHold and so on. Times go
// through timeOf into seconds, so 1 gives 30 s, 0.5 about 0.173 s and a missing value 0.
void readEnvelope(Values const& e, std::string const& prefix, Envelope& env) {
    auto name = [&](char const* part) { return prefix + part; };
    env.attack = xpm::timeOf(realOf(e, name("Attack").c_str(), 0.0));
    env.hold = xpm::timeOf(realOf(e, name("Hold").c_str(), 0.0));
    env.decay = xpm::timeOf(realOf(e, name("Decay").c_str(), 0.0));
    env.sustain = realIn(e, name("Sustain").c_str(), 1.0, 0.0, 1.0);
    env.release = xpm::timeOf(realOf(e, name("Release").c_str(), 0.0));
    env.attackCurve = static_cast<float>(realOf(e, name("AttackCurve").c_str(), 0.375));
    env.decayCurve = static_cast<float>(realOf(e, name("DecayCurve").c_str(), 0.375));
    env.releaseCurve = static_cast<float>(realOf(e, name("ReleaseCurve").c_str(), 0.375));
    env.ad = flagOf(e, name("ADEnvelope").c_str(), false) ? 1 : 0;
    env.decayFromEnd = flagOf(e, name("DecayType").c_str(), false) ? 1 : 0;
}

void readSends(Values const& e, std::array<float, 4>& sends) {
    for (int k = 0; k < 4; ++k)
        sends[static_cast<std::size_t>(k)] = realIn(e, ("Send" + std::to_string(k + 1)).c_str(), 0.0, 0.0, 1.0);
}

// The instrument's own values; routing and the trigger mode stay as they
// were when the file does not give them.
void readPadValues(Values const& e, Pad& pad) {
    // TriggerMode wins over OneShot. OneShot is tested with child and not with present, so an
    // element without text still counts and, by the default of true, gives mode 0; "False" gives
    // mode 2.
    if (present(e, "TriggerMode"))
        pad.trig = static_cast<std::uint8_t>(intIn(e, "TriggerMode", 0, 0, 3));
    else if (e.child("OneShot"))
        pad.trig = flagOf(e, "OneShot", true) ? 0 : 2;
    bool const mono = flagOf(e, "Mono", false);
    // Mono only supplies the default: a Polyphony value in the file stands, even beside Mono.
    pad.polyphony = intIn(e, "Polyphony", mono ? 1 : 0, 0, 64);
    // File and model number these modes differently: 1 in the file is 0 here, 0 is 1, 2 stays 2,
    // and other numbers fall to 0. writeXpmInstrument holds the reverse.
    switch (intOf(e, "ZonePlay", 1)) {
    case 0: pad.lplay = 1; break;
    case 2: pad.lplay = 2; break;
    default: pad.lplay = 0; break;
    }
    pad.mg = intIn(e, "MuteGroup", 0, 0, 32);
    for (int k = 0; k < 4; ++k) {
        std::string const n = std::to_string(k + 1);
        pad.cuts[static_cast<std::size_t>(k)] = padTarget(e, ("MuteTarget" + n).c_str());
        pad.plays[static_cast<std::size_t>(k)] = padTarget(e, ("SimultTarget" + n).c_str());
    }
    pad.velLvl = realIn(e, "VelocitySensitivity", 1.0, 0.0, 1.0);
    readEnvelope(e, "Volume", pad.amp);
    pad.velAtk = realIn(e, "VelocityToVolumeAttack", 0.0, 0.0, 1.0);
    pad.velStart = realIn(e, "VelocityToStart", 0.0, 0.0, 1.0);
    readEnvelope(e, "Filter", pad.fenv);
    pad.ft = static_cast<std::uint8_t>(intIn(e, "FilterType", 0, 0, 29));
    pad.fc = xpm::cutoffOf(realOf(e, "Cutoff", 1.0));
    pad.fq = realIn(e, "Resonance", 0.0, 0.0, 1.0);
    pad.fenvAmt = realIn(e, "FilterEnvAmt", 0.0, 0.0, 1.0);
    pad.fkey = realIn(e, "FilterKeytrack", 0.0, 0.0, 1.0);
    pad.fvel = realIn(e, "VelocityToFilter", 0.0, 0.0, 1.0);
    pad.fvelEnv = realIn(e, "VelocityToFilterEnvelope", 0.0, 0.0, 1.0);
    // The block and a value inside it share the name AudioRoute, so the block needs a Values of
    // its own. A block that lacks one of the two values sets it to 0.
    if (XMLElement const* block = e.child("AudioRoute")) {
        Values const route(block);
        pad.outDest = static_cast<std::uint8_t>(intIn(route, "AudioRoute", 0, 0, 2));
        pad.outSub = static_cast<std::uint8_t>(intIn(route, "AudioRouteSubIndex", 0, 0, 255));
    }
    readSends(e, pad.sends);
    // The default is unity gain: levelOf gives 1.99526 * 0.707946 * 0.707946, about 1.
    pad.level = xpm::levelOf(realOf(e, "Volume", 0.707946));
    pad.pan = xpm::panOf(realOf(e, "Pan", 0.5));
    pad.mute = flagOf(e, "Mute", false);
    pad.solo = flagOf(e, "Solo", false);
    pad.sampleBpm = Pad::kSampleBpm.clamped(realOf(e, "WarpTempo", 120.0));
    pad.warpSync = flagOf(e, "BpmLock", true);
    pad.warp = flagOf(e, "WarpEnable", false);
    pad.stretch = realIn(e, "StretchPercentage", 100.0, Pad::kStretch.lo, Pad::kStretch.hi);
    pad.warpAlgo = intOf(e, "WarpUserAlgoIndex", Pad::kWarpAlgoOther) == 13 ? 13 : Pad::kWarpAlgoOther;
}

// The instrument's own tuning, which readLayer adds to the layer's. 64 bits leave room for the sum
// there, where two semitone counts are added and multiplied by 100.
struct InstrumentTune {
    std::int64_t coarse = 0;
    std::int64_t fine = 0;
};

// "SliceIndex": -1 the whole sample, -2 the layer's own points, n a slice
// the sample has (any slice while its audio is not loaded).
std::int16_t sliceIndexOf(Values const& e, Sample const* sample) {
    if (!present(e, "SliceIndex"))
        return -1;
    std::int32_t const v = intOf(e, "SliceIndex", -1);
    // The file's numbers differ from the model's: 0 to 127 name a slice, 129 gives -2, and 128, a
    // negative number or anything above 129 gives -1. regionOf writes 128 and 129 by the same
    // scheme.
    if (v < 0 || v > 127)
        return v == 129 ? -2 : -1;
    if (!sample || sample->frames == 0)
        return static_cast<std::int16_t>(v);
    return sample->slices.size() > static_cast<std::size_t>(v) ? static_cast<std::int16_t>(v) : -1;
}

Layer readLayer(Values const& e, std::uint32_t sampleId, Sample const* sample, InstrumentTune tune,
                bool ignoreBaseNote) {
    Layer l;
    l.sample = sampleId;
    // A layer's volume is a linear gain, without the squaring that levelOf applies to pads and
    // programs. When it is missing, the gain that Layer starts with stays.
    if (present(e, "Volume")) {
        double const v = realOf(e, "Volume", 1.0);
        l.gain = v > 0.0 ? static_cast<float>(v) : 0.0f;
    }
    l.pan = xpm::panOf(realOf(e, "Pan", 0.5));
    // Both carry the sign of the total; a total past what a semitone count
    // can hold is held there.
    std::int64_t const limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 100;
    std::int64_t const total = std::clamp<std::int64_t>(
        100 * (std::int64_t{intOf(e, "TuneCoarse", 0)} + tune.coarse) + intOf(e, "TuneFine", 0) + tune.fine, -limit,
        limit);
    // Integer division cuts towards zero: a total of -150 gives -1 semitone and -50 cents, and 170
    // gives 1 and 70.
    l.semitone = static_cast<std::int32_t>(total / 100);
    l.cents = static_cast<std::int32_t>(total - 100 * (total / 100));
    l.velLow = static_cast<std::uint8_t>(intIn(e, "VelStart", 0, 0, 127));
    // An end below the start is raised to it: VelStart 100 with VelEnd 50 gives the range 100 to
    // 100.
    l.velHigh = present(e, "VelEnd")
                    ? static_cast<std::uint8_t>(std::min(std::max<std::int32_t>(l.velLow, intOf(e, "VelEnd", 127)), 127))
                    : std::uint8_t{127};
    // The file counts notes from 1 and uses 0 for none: 60 gives 59, 0 gives -1, and 128 or more
    // gives 127.
    std::int32_t const root = intOf(e, "RootNote", 0);
    l.root = static_cast<std::int8_t>(root <= 0 ? -1 : std::min(root - 1, 127));
    l.rev = intOf(e, "Direction", 0) != 0;
    // Key tracking comes from the instrument's IgnoreBaseNote, so all its layers get the same; the
    // layer's KeyTrack element is not read.
    l.ktrk = !ignoreBaseNote;
    l.sliceN = sliceIndexOf(e, sample);
    std::int32_t const startValue = intOf(e, "SliceStart", 0);
    std::int32_t const endValue = intOf(e, "SliceEnd", 0);
    // SliceEnd names the last frame, sliceEnd the frame after it: 100 and 199 become 100 and 200.
    // The sum is made in 64 bits because the largest 32-bit end plus one would overflow.
    std::int64_t const s = std::max(startValue, 0);
    std::int64_t const end = std::int64_t{std::max(endValue, 0)} + 1;
    // Two cases mean the whole sample, stored as 0 and 0: both points at or below 0, and a
    // positive start at or past the end, such as 500 with 300. Start 0 with end 999 is a region
    // and becomes 0 and 1000.
    bool const whole = (startValue <= 0 && endValue <= 0) || (startValue > 0 && s >= end);
    l.sliceStart = whole ? 0 : static_cast<std::uint64_t>(s);
    l.sliceEnd = whole ? 0 : static_cast<std::uint64_t>(end);
    l.sliceLoopStart = static_cast<std::uint64_t>(std::max(intOf(e, "SliceLoopStart", 0), 0));
    l.lm = static_cast<LoopMode>(intIn(e, "SliceLoop", 0, 0, 3));
    l.shape.xf = longOf(e, "SliceLoopCrossFadeLength", 0);
    l.shape.ts = realIn(e, "SliceTailPosition", 0.5, 0.0, 1.0);
    l.shape.tl = realIn(e, "SliceTailLength", 0.0, 0.0, 1.0);
    return l;
}

void readLayers(Values const& instrument, Pad& pad, Project& project, XpmSampleFor const& sampleFor) {
    InstrumentTune const tune{intOf(instrument, "TuneCoarse", 0), intOf(instrument, "TuneFine", 0)};
    bool const ignoreBaseNote = flagOf(instrument, "IgnoreBaseNote", false);
    XMLElement const* layers = instrument.child("Layers");
    for (XMLElement const* e = layers ? layers->FirstChildElement("Layer") : nullptr; e;
         e = e->NextSiblingElement("Layer")) {
        // Counts the layers kept, so skipped ones do not use up the eight places.
        if (pad.layers.size() >= 8)
            break;
        Values const layer(e);
        char const* name = textOf(layer, "SampleName");
        // An inactive or nameless layer is passed over before sampleFor is called, so it brings in
        // no sample. The empty slots that layerSlot writes end here: they are active but have no
        // name.
        if (!name || !flagOf(layer, "Active", true))
            continue;
        // sampleFor may add the sample to the project, so it has to run before findSample. With
        // the callback of readXpmProgram a loaded WAV's slices are in place by then, which
        // sliceIndexOf needs.
        std::uint32_t const id = sampleFor(name);
        pad.layers.push_back(readLayer(layer, id, project.findSample(id), tune, ignoreBaseNote));
    }
}

// A real pad-colour text is a few kilobytes; a huge one would cost many
// times its size as a JSON tree and is taken as broken.
constexpr std::size_t kMaxPadColorsText = 1 << 20;

void readPadColors(Values const& program, Program& p) {
    char const* text = textOf(program, "ProgramPads-v2.10");
    if (!text || std::char_traits<char>::length(text) > kMaxPadColorsText)
        return;
    // The element's text is a JSON document in itself. With exceptions turned off, broken text
    // yields a discarded value, which is no object, so the load goes on without these colours.
    nlohmann::json const doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object())
        return;
    auto it = doc.find("ProgramPads-v2.10");
    if (it != doc.end())
        padColorsFromStock(*it, p);
}

ProgramFile failed(ProgramFile r, char const* why) {
    r.error = why;
    return r;
}

}  // namespace

std::uint32_t readXpmProgramElement(XMLElement const* element, std::string const& fallbackName, Project& project,
                                    XpmSampleFor const& sampleFor, std::atomic<float>* progress) {
    if (!element)
        return 0;
    char const* typeText = element->Attribute("type");
    std::string const type = typeText ? typeText : "";
    // Tested before addProgram, so a refused element leaves the project untouched.
    if (type != "Drum" && type != "Keygroup")
        return 0;
    bool const keygroup = type == "Keygroup";
    Values const values(element);
    char const* nameText = textOf(values, "ProgramName");
    Program& p = project.addProgram(nameText ? nameText : fallbackName,
                                    keygroup ? ProgramType::Keygroup : ProgramType::Drum);
    std::uint32_t const id = p.id;
    int const count = keygroup ? intIn(values, "KeygroupNumKeygroups", 1, 1, 128) : Program::kPads;

    p.level = xpm::levelOf(realOf(values, "Volume", 0.707946));
    p.pan = xpm::panOf(realOf(values, "Pan", 0.5));
    readSends(values, p.sends);
    p.mute = flagOf(values, "Mute", false);
    p.solo = flagOf(values, "Solo", false);
    p.tune = intIn(values, "TuneCoarse", 0, Program::kTune.lo, Program::kTune.hi);
    p.fine = intIn(values, "TuneFine", 0, Program::kFine.lo, Program::kFine.hi);
    readPadColors(values, p);

    std::int32_t const polyphony = intOf(values, "Program_Polyphony", 0);
    bool const mono = flagOf(values, "Mono", false);
    if (keygroup) {
        // The keygroups must exist before the instrument loop, which indexes them and holds
        // references into the vector.
        p.keygroups.resize(static_cast<std::size_t>(count));
        p.mono = mono || polyphony == 1;
        p.legato = flagOf(values, "PortamentoLegato", false);
        p.transpose = xpm::transposeOf(realOf(values, "KeygroupMasterTranspose", 0.5));
        p.bend = realIn(values, "KeygroupPitchBendRange", 1.0 / 6.0, 0.0, 1.0);
    } else {
        if (XMLElement const* map = values.child("PadNoteMap"))
            for (XMLElement const* e = map->FirstChildElement("PadNote"); e; e = e->NextSiblingElement("PadNote")) {
                int const number = e->IntAttribute("number");
                // IntAttribute gives 0 for a missing number, so such an entry is skipped. A
                // PadNote without a Note gets its number plus 35, at most 127: pad 1 gives 36, pad
                // 100 gives 127.
                if (number >= 1 && number <= Program::kPads)
                    p.padNotes[static_cast<std::size_t>(number - 1)] =
                        static_cast<std::uint8_t>(intIn(Values(e), "Note", number + 35, 0, 127));
            }
        p.voices = polyphony == 1 || mono ? 1 : std::clamp(polyphony, 0, 32);
    }

    XMLElement const* instruments = values.child("Instruments");
    for (XMLElement const* e = instruments ? instruments->FirstChildElement("Instrument") : nullptr; e;
         e = e->NextSiblingElement("Instrument")) {
        // Instruments are numbered from 1; a missing number reads as 0, becomes index -1 and is
        // skipped. Progress is stored before that test and clamped for it: number 65 of 128 gives
        // 64 / 128 = 0.5.
        int const index = e->IntAttribute("number") - 1;
        if (progress)
            progress->store(std::clamp(static_cast<float>(index) / static_cast<float>(count), 0.0f, 1.0f));
        if (index < 0 || index >= count)
            continue;
        // A Keygroup is a Pad with further fields, so values and layers are read the same way for
        // both.
        Pad& pad = keygroup ? static_cast<Pad&>(p.keygroups[static_cast<std::size_t>(index)])
                            : p.pads[static_cast<std::size_t>(index)];
        Values const v(e);
        readPadValues(v, pad);
        if (keygroup) {
            Keygroup& k = p.keygroups[static_cast<std::size_t>(index)];
            k.lo = static_cast<std::uint8_t>(intIn(v, "LowNote", 0, 0, 127));
            k.hi = present(v, "HighNote") ? static_cast<std::uint8_t>(std::min(
                                                std::max<std::int32_t>(k.lo, intOf(v, "HighNote", 127)), 127))
                                          : std::uint8_t{127};
        }
        readLayers(v, pad, project, sampleFor);
    }
    return id;
}

ProgramFile readXpmProgram(std::string const& path, std::atomic<float>* progress) {
    ProgramFile r;
    r.format = ProgramFormat::Xpm;
    std::error_code ec;
    std::uintmax_t const size = fs::file_size(path, ec);
    if (!ec && size > kXpmMaxFileBytes)
        return failed(std::move(r), "the file is too large for a program");
    if (!ec && !xmlFitsMemory(size))
        return failed(std::move(r), "the file is too large for a program");
    // Whitespace is preserved so that a sample name with two blanks in a row stays as written;
    // collapsed, it would no longer match its WAV file.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!loadXmlFile(doc, path))
        return failed(std::move(r), "the file could not be read");
    XMLElement const* root = doc.FirstChildElement("MPCVObject");
    XMLElement const* element = root ? root->FirstChildElement("Program") : nullptr;
    if (!element)
        return failed(std::move(r), "not an MPC program file");
    // readXpmProgramElement tests the type too; here the test gives a message of its own and stops
    // before the folder is listed.
    char const* type = element->Attribute("type");
    if (!type || (std::string(type) != "Drum" && std::string(type) != "Keygroup"))
        return failed(std::move(r), "only drum and keygroup programs can be loaded");

    fs::path const file(path);
    // The program's folder: its regular files by their lower-cased names.
    auto const index = indexSampleFolder(file.parent_path().string()).files;
    // Sample ids by lower-cased name: layers naming "Kick" and "KICK" share one sample, which
    // bears the spelling met first.
    std::unordered_map<std::string, std::uint32_t> cache;
    XpmSampleFor const sampleFor = [&](std::string const& name) -> std::uint32_t {
        std::string const key = toLower(name);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
        Sample& s = r.project.samples.emplace_back();
        s.id = r.project.newId();
        s.name = name;
        // Entered before loading is tried, so a name that fails is reported once and later layers
        // get the same id without another try.
        cache.emplace(key, s.id);
        auto found = index.find(key + ".wav");
        if (found == index.end()) {
            r.missing.push_back(name);
            return s.id;
        }
        std::string const& wav = found->second;
        // Free memory is asked for again at each file, since the samples loaded so far have taken
        // their share; a smaller file may still fit after one that did not.
        if (mem::fileAudioBytes(wav) > mem::available()) {
            r.lowMemory = true;
            return s.id;
        }
        auto audio = std::make_shared<SampleAudio>();
        bool cut = false;
        // A file that is there but cannot be read as WAV is listed with the missing names.
        if (!readWav(wav, *audio, &cut)) {
            r.missing.push_back(name);
            return s.id;
        }
        if (cut)
            r.cutShort.push_back(fs::path(wav).filename().string());
        s.file = wav;
        s.rate = audio->rate;
        s.ch = audio->channels;
        s.frames = audio->frames();
        // Has to come before the next line, which moves the audio into the result and leaves the
        // local pointer empty.
        takeWavSlices(s, *audio);
        r.audio[s.id] = std::move(audio);
        return s.id;
    };
    std::uint32_t const id = readXpmProgramElement(element, file.stem().string(), r.project, sampleFor, progress);
    if (Program const* p = r.project.findProgram(id))
        r.project.name = p->name;
    // Missing samples, cut files and low memory leave ok true; the caller learns of them from
    // missing, cutShort and lowMemory.
    r.ok = true;
    return r;
}

}  // namespace orvl
