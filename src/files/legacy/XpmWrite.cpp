/*
 * Writes a drum or keygroup program as .xpm text, with its samples as WAV files beside it.
 * writeXpmProgram builds the whole document in memory through XmlOut, whose open and close calls
 * must pair up. For each pad or keygroup, writeXpmPadSamples first places the samples and works
 * out the layers' regions, and writeXpmInstrument then prints them. One XpmSave runs through the
 * whole save, so a sample shared by several pads is written once and two samples do not end up
 * under one file name. The program file comes last, and only when no sample failed.
 */
#include "files/legacy/XpmWrite.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "files/FileNames.h"
#include "files/JsonScan.h"
#include "files/PadColorsStock.h"
#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/PlaceFile.h"
#include "files/legacy/XpmValues.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// Each instrument is written with exactly four Layer elements, empty ones filling up; playable
// layers beyond that are counted as left out.
constexpr int kSlots = 4;

// The four markup characters as entities. Bytes that no XML text may hold
// (control characters, broken UTF-8, U+FFFE and U+FFFF) become U+FFFD, so
// that strict readers take the file: names can come from any imported file.
void escapeInto(std::string& out, std::string const& text) {
    constexpr char kReplacement[] = "\xEF\xBF\xBD";
    auto const* p = reinterpret_cast<unsigned char const*>(text.data());
    auto const* end = p + text.size();
    while (p < end) {
        unsigned char const c = *p;
        if (c >= 0x80) {
            // A length of 0 means a broken sequence: one byte is replaced and the next is looked
            // at afresh, so good text after it survives.
            std::size_t const n = jsonread::utf8Length(p, end);
            // U+FFFE and U+FFFF are the bytes EF BF BE and EF BF BF, well-formed as UTF-8, hence
            // this separate test.
            bool const nonCharacter = n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
            if (n == 0 || nonCharacter)
                out += kReplacement;
            else
                out.append(reinterpret_cast<char const*>(p), n);
            p += n == 0 ? 1 : n;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Tab, line feed and carriage return are the three characters below 0x20 that XML 1.0
        // allows.
        case '\t':
        case '\n':
        case '\r': out += static_cast<char>(c); break;
        default:
            if (c < 0x20)
                out += kReplacement;
            else
                out += static_cast<char>(c);
            break;
        }
        ++p;
    }
}

// Pad indices 0 to 127 as the pad numbers 1 to 128; none is 0.
int padNumber(std::int16_t index) { return index >= 0 && index < Program::kPads ? index + 1 : 0; }

// The block holds a value of its own name, so readPadValues looks it up in two steps.
void audioRoute(XmlOut& out, int route, int sub) {
    out.open("AudioRoute");
    out.integer("AudioRoute", route);
    out.integer("AudioRouteSubIndex", sub);
    out.integer("AudioRouteChannelBitmap", 3);
    out.flag("InsertsEnabled", true);
    out.close("AudioRoute");
}

// The mixer strip of a program or a pad, from "CueBusEnable" to "AutomationFilter".
template <class Strip>
void stripValues(XmlOut& out, Strip const& strip, int route, int sub) {
    out.flag("CueBusEnable", false);
    // Route and sub-index come as arguments because a program's are fixed by the caller while a
    // pad brings its own.
    audioRoute(out, route, sub);
    for (int k = 0; k < 4; ++k)
        out.real("Send" + std::to_string(k + 1), strip.sends[static_cast<std::size_t>(k)]);
    // The inverse of levelOf: a level of 1 gives sqrt(1 / 1.99526), about 0.707946.
    out.real("Volume", xpm::volumeOf(strip.level));
    out.flag("Mute", strip.mute);
    out.flag("Solo", strip.solo);
    out.real("Pan", xpm::panValue(strip.pan));
    out.integer("AutomationFilter", 1);
}

// A null slot writes an empty layer with volume 1, the full velocity range and no sample name. It
// is still marked active; readLayers passes over it for want of a name.
void layerSlot(XmlOut& out, int number, XpmLayerOut const* slot) {
    Layer const empty;
    Layer const& l = slot ? slot->layer : empty;
    out.open("Layer number=\"" + std::to_string(number) + "\"");
    out.flag("Active", true);
    out.real("Volume", slot ? l.gain : 1.0);
    out.real("Pan", slot ? xpm::panValue(l.pan) : 0.5);
    // Restates coarse and fine tuning as one number, 2 semitones and 50 cents as 2.5; readLayer
    // takes the two integers instead.
    out.real("Pitch", slot ? l.cents / 100.0 + l.semitone : 0.0);
    out.integer("TuneCoarse", slot ? l.semitone : 0);
    out.integer("TuneFine", slot ? l.cents : 0);
    out.integer("VelStart", slot ? l.velLow : 0);
    out.integer("VelEnd", slot ? l.velHigh : 127);
    for (char const* name : {"SampleStart", "SampleEnd", "LoopStart", "LoopEnd", "LoopCrossfadeLength", "LoopTune"})
        out.integer(name, 0);
    // Notes count from 1 in the file: root 59 goes out as 60, and -1, no root, as 0.
    out.integer("RootNote", slot && l.root >= 0 ? l.root + 1 : 0);
    out.flag("KeyTrack", false);
    out.escapedValue("SampleName", slot ? slot->stem : std::string());
    out.value("SampleFile", "");
    out.integer("SliceIndex", slot ? slot->sliceIndex : 129);
    out.integer("Direction", slot && l.rev ? 1 : 0);
    out.integer("Offset", 0);
    out.integer("SliceStart", slot ? static_cast<std::int64_t>(slot->start) : 0);
    // The file names the last frame, the slot the one after it, so 200 becomes 199. regionOf
    // accepts a slot only with start below end, so end is at least 1 and the subtraction cannot
    // wrap.
    out.integer("SliceEnd", slot ? static_cast<std::int64_t>(slot->end - 1) : 0);
    out.integer("SliceLoopStart", slot ? static_cast<std::int64_t>(slot->loopStart) : 0);
    out.integer("SliceLoop", slot ? slot->loopMode : 0);
    out.integer("SliceLoopCrossFadeLength", slot ? slot->crossfade : 0);
    out.real("SliceTailPosition", slot ? slot->tailPosition : 0.5);
    out.real("SliceTailLength", slot ? slot->tailLength : 0.0);
    out.close("Layer");
}

// True when the sample spans all its frames and its loop mode and shape hold their neutral values,
// so a whole-sample layer loses nothing by being written as 128.
bool untouched(Sample const& s, std::uint64_t frames) {
    return s.start == 0 && (s.end == 0 || s.end >= frames) && s.lm == 0 && s.shape.xf == 0 && s.shape.xft == 0 &&
           s.shape.tl == 0.0f && s.shape.ts == 0.5f;
}

// The region a layer plays, as the file states it; false when there is none.
bool regionOf(Layer const& l, Sample const& s, std::uint64_t frames, XpmLayerOut& out) {
    // Takes the layer's own points. An end of 0 stands for the end of the sample, which is how
    // readLayer stores a whole one.
    auto own = [&](int index) {
        out.start = l.sliceStart;
        out.end = l.sliceEnd == 0 ? frames : l.sliceEnd;
        out.loopStart = l.sliceLoopStart;
        out.loopMode = l.lm;
        out.crossfade = l.shape.xf;
        out.tailLength = l.shape.tl;
        out.tailPosition = l.shape.ts;
        out.sliceIndex = index;
    };
    // A layer with points of its own gets 129 and a whole, unedited sample 128; sliceIndexOf reads
    // them back as -2 and -1.
    if (l.sliceN == -2 || (l.sliceN < 0 && untouched(s, frames))) {
        own(l.sliceN == -2 ? 129 : 128);
    } else if (l.sliceN < 0) {
        // A whole-sample layer on an edited sample: the sample's start, end and loop go out as
        // layer points under 129, since 128 would be read back as the whole sample. With 4000
        // frames, an end of 5000 is held at 4000.
        out.end = s.end == 0 ? frames : std::min(s.end, frames);
        out.start = std::min(s.start, out.end);
        if (out.start >= out.end)
            return false;
        // The loop point is held inside the region; end - 1 lies within it because an empty region
        // has already returned.
        out.loopStart = std::min(std::max(s.loopAt, out.start), out.end - 1);
        out.loopMode = s.lm;
        out.crossfade = s.shape.xf;
        out.tailLength = s.shape.tl;
        out.tailPosition = s.shape.ts;
        out.sliceIndex = 129;
    } else {
        auto const n = static_cast<std::size_t>(l.sliceN);
        if (n >= s.slices.size())
            return false;
        // The bounds worked out here only decide whether the slice holds any frame. What goes into
        // the file is the slice number together with the layer's own points.
        std::uint64_t const start = s.slices[n];
        std::uint64_t end;
        // A stored end counts under Unlock and Thru when it lies past the start. Otherwise a slice
        // runs to the next one, and the last to chopEnd or, when that is 0, the end of the audio:
        // slices at 0, 1000 and 3000 in 4000 frames end at 1000, 3000 and 4000.
        bool const ownEnd = (s.sliceLink == Sample::SliceLink::Unlock || s.sliceLink == Sample::SliceLink::Thru) &&
                            n < s.sliceEnds.size() && s.sliceEnds[n] > start;
        if (ownEnd)
            end = std::min(s.sliceEnds[n], frames);
        else if (n + 1 < s.slices.size())
            end = std::min(std::max(s.slices[n + 1], start), frames);
        else
            end = s.chopEnd == 0 ? frames : std::min(s.chopEnd, frames);
        if (start >= end)
            return false;
        own(l.sliceN);
    }
    // With lov set, llm replaces the loop mode, whichever branch chose it.
    if (l.lov)
        out.loopMode = l.llm;
    // Points copied by the lambda have not been compared until now, and layerSlot relies on the
    // end lying past the start.
    return out.start < out.end;
}

// The stem of the sample's file in the save's folder, written there on first use; "" when it failed.
std::string sampleStem(Sample const& sample, SampleAudio const& audio, XpmSave& save, ProgramSaveResult& result) {
    // Also finds samples that failed earlier, stored with an empty stem, so they are not tried
    // again for each layer that uses them.
    if (auto it = save.stems.find(sample.id); it != save.stems.end())
        return it->second;
    fs::path const folder(save.folder);
    std::string const base = xpmSampleStem(sample.name);
    int n = 1;
    // Names are compared in lower case because the reader looks WAV files up that way: after
    // "Kick", another sample named "kick" becomes "kick 2".
    while (save.taken.count(toLower(xpmNumberedStem(base, n))))
        ++n;
    std::string const candidate = xpmNumberedStem(base, n);
    // The cheap tests first: the folder is listed only for audio read from a file and unchanged since.
    bool const ownFile = !audio.sourcePath.empty() && contentHashOf(audio.data) == audio.contentHash;
    std::string const existing = ownFile ? findNoCase(save.folder, candidate + ".wav") : std::string();
    std::string stem;
    std::string file;
    std::error_code ec;
    // equivalent compares the files and not the spelling of their paths, so the source is
    // recognised even when it was opened by another path.
    if (!existing.empty() && fs::equivalent(audio.sourcePath, folder / existing, ec) && !ec) {
        // The sample still is its own file here: left as it is when it holds the same audio and slices.
        file = (folder / existing).string();
        // The stem keeps the letter case of the file on disk; the four characters cut off are its
        // ".wav".
        if (writeSampleWav(sample, audio, file, true))
            stem = existing.substr(0, existing.size() - 4);
    } else {
        // The callbacks give placeFile the same numbering as above, the names this save has used
        // and the function that writes the WAV. An empty stem is taken as failure below.
        stem = placeFile(
            folder, [&](int k) { return xpmNumberedStem(base, k); }, ".wav",
            [&](std::string const& name) { return save.taken.count(toLower(name)) != 0; },
            [&](std::string const& path, std::string const&) { return writeSampleWav(sample, audio, path, true); },
            false);
        if (!stem.empty()) {
            // An identical file reused under another letter case keeps its own name.
            file = (folder / (stem + ".wav")).string();
            if (!fs::is_regular_file(file, ec))
                if (std::string const found = findNoCase(save.folder, stem + ".wav"); !found.empty())
                    file = (folder / found).string();
        }
    }
    if (stem.empty()) {
        // The first error stays in the result. The empty stem stored below marks this sample as
        // failed for the layers still to come.
        if (result.error.empty())
            result.error = "the file could not be written";
        save.stems[sample.id] = std::string();
        return {};
    }
    save.taken.insert(toLower(stem));
    result.written.push_back(file);
    save.stems[sample.id] = stem;
    return stem;
}

}  // namespace

void XmlOut::open(std::string const& tag) {
    text.append(static_cast<std::size_t>(2 * depth), ' ');
    text += '<';
    text += tag;
    text += ">\n";
    ++depth;
}

// The depth drops before the indent is made, so the closing tag lines up with its opening one. The
// name is cut at the first blank, so a tag given with attributes, such as Layer number="1", closes
// as Layer.
void XmlOut::close(std::string const& tag) {
    --depth;
    text.append(static_cast<std::size_t>(2 * depth), ' ');
    text += "</";
    text.append(tag, 0, tag.find(' '));
    text += ">\n";
}

// Writes v as it stands; text that may hold markup characters has to go through escapedValue.
void XmlOut::value(std::string const& name, std::string const& v) {
    text.append(static_cast<std::size_t>(2 * depth), ' ');
    text += '<';
    text += name;
    text += '>';
    text += v;
    text += "</";
    text += name;
    text += ">\n";
}

void XmlOut::escapedValue(std::string const& name, std::string const& v) {
    std::string escaped;
    escaped.reserve(v.size());
    escapeInto(escaped, v);
    value(name, escaped);
}

void XmlOut::flag(std::string const& name, bool v) { value(name, v ? "True" : "False"); }

void XmlOut::integer(std::string const& name, std::int64_t v) { value(name, std::to_string(v)); }

void XmlOut::real(std::string const& name, double v) {
    // The same digits as printf's "%f", whatever the locale.
    char buf[400];
    // 400 bytes hold any finite double: up to 309 digits before the point, a sign, the point and
    // six decimals.
    auto const r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    value(name, r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000"));
}

// Replaces, byte by byte, characters that common file systems refuse in a name, so "Kick 1/2"
// becomes "Kick 1_2". Bytes from 0x80 up pass, which leaves UTF-8 letters whole.
std::string xpmSampleStem(std::string const& name) {
    std::string stem = name;
    for (char& c : stem) {
        auto const b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == '\\' || b == '/' || b == ':' || b == '*' || b == '?' || b == '"' || b == '<' ||
            b == '>' || b == '|')
            c = '_';
    }
    return stem.empty() ? "Sample" : stem;
}

std::string xpmNumberedStem(std::string const& base, int n) {
    // Number 1 is the plain name: "Kick", then "Kick 2", "Kick 3".
    std::string const suffix = n == 1 ? std::string() : " " + std::to_string(n);
    std::string stem = base;
    // Stem and suffix stay within 251 bytes, which with ".wav" makes 255, the usual limit for a
    // file name. With the suffix " 2" the stem is cut at 249.
    if (stem.size() + suffix.size() >= 252) {
        std::size_t cut = 251 - std::min<std::size_t>(suffix.size(), 251);
        // Moves back to the first byte of a character, so the cut does not split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
        while (stem.size() > 1 && (stem.back() == ' ' || stem.back() == '.'))
            stem.pop_back();
    }
    return stem + suffix;
}

// Hold, DecayType and ADEnvelope are not among these values; writeXpmInstrument writes them
// itself.
void writeXpmEnvelope(XmlOut& out, std::string const& prefix, Envelope const& env) {
    out.real(prefix + "Attack", xpm::timeValue(env.attack));
    out.real(prefix + "Decay", xpm::timeValue(env.decay));
    out.real(prefix + "Sustain", env.sustain);
    out.real(prefix + "Release", xpm::timeValue(env.release));
    out.real(prefix + "AttackCurve", env.attackCurve);
    out.real(prefix + "DecayCurve", env.decayCurve);
    out.real(prefix + "ReleaseCurve", env.releaseCurve);
}

// Returns at most four slots in the order of the pad's layers. A layer without audio, with an
// empty region or with a sample that could not be written is dropped without being counted; the
// last case also sets result.error, which stops the save.
std::vector<XpmLayerOut> writeXpmPadSamples(Project const& project, AudioPool const& pool, Pad const& pad,
                                            XpmSave& save, ProgramSaveResult& result) {
    std::vector<XpmLayerOut> slots;
    for (Layer const& layer : pad.layers) {
        Sample const* sample = project.findSample(layer.sample);
        SampleAudio const* audio = sample ? pool.get(layer.sample) : nullptr;
        if (!audio || audio->channels == 0 || audio->frames() < 1)
            continue;
        // Stands after the audio test, so a layer without audio is not counted, and before
        // sampleStem, so a layer that finds no slot does not cause a WAV to be written.
        if (slots.size() == kSlots) {
            ++result.layersLeftOut;
            continue;
        }
        std::string const stem = sampleStem(*sample, *audio, save, result);
        if (stem.empty())
            continue;
        XpmLayerOut slot;
        // The WAV is in place by now and stays there even when the region proves empty.
        if (!regionOf(layer, *sample, audio->frames(), slot))
            continue;
        slot.layer = layer;
        slot.stem = stem;
        slots.push_back(std::move(slot));
    }
    return slots;
}

// number counts from 1. lowNote and highNote matter for keygroups; a drum pad is written with 0 to
// 127.
void writeXpmInstrument(XmlOut& out, int number, Pad const& pad, std::vector<XpmLayerOut> const& slots,
                        bool keygroup, int lowNote, int highNote) {
    out.open("Instrument number=\"" + std::to_string(number) + "\"");
    stripValues(out, pad, pad.outDest, pad.outSub);

    out.real("FilterKeytrack", pad.fkey);
    // readPadValues holds types to 0 to 29, so 30 goes out as 4 and not as a number it would
    // change to 29.
    out.integer("FilterType", pad.ft == 30 ? 4 : std::min<int>(pad.ft, 29));
    out.real("Cutoff", xpm::cutoffValue(pad.fc));
    out.real("Resonance", pad.fq);
    out.real("FilterEnvAmt", pad.fenvAmt);
    out.real("AfterTouchToFilter", 0.0);
    out.real("VelocityToFilter", pad.fvel);
    out.real("VelocityToFilterEnvelope", pad.fvelEnv);
    out.real("VelocityToStart", pad.velStart);
    out.real("VelocityToFilterAttack", 0.0);
    writeXpmEnvelope(out, "Filter", pad.fenv);
    out.real("FilterHold", xpm::timeValue(pad.fenv.hold));
    out.flag("FilterDecayType", pad.fenv.decayFromEnd != 0);
    out.flag("FilterADEnvelope", pad.fenv.ad != 0);
    out.real("VolumeHold", xpm::timeValue(pad.amp.hold));
    out.flag("VolumeDecayType", pad.amp.decayFromEnd != 0);
    out.flag("VolumeADEnvelope", pad.amp.ad != 0);
    writeXpmEnvelope(out, "Volume", pad.amp);

    out.real("VelocityToPitch", 0.0);
    out.real("VelocityToVolumeAttack", pad.velAtk);
    out.real("VelocitySensitivity", pad.velLvl);
    out.real("VelocityToPan", 0.0);
    // The layers carry the full tuning, and readLayer adds the instrument's to it, so any other
    // number here would shift them.
    out.integer("TuneCoarse", 0);
    out.integer("TuneFine", 0);
    out.flag("Mono", pad.polyphony == 1);
    out.integer("Polyphony", std::min(pad.polyphony, 32));
    out.integer("LowNote", keygroup ? lowNote : 0);
    out.integer("HighNote", keygroup ? highNote : 127);
    // The file has one flag for the whole instrument, so the first slot's ktrk speaks for all of
    // them.
    out.flag("IgnoreBaseNote", keygroup && !slots.empty() && !slots.front().layer.ktrk);
    out.integer("ZonePlay", pad.lplay == 1 ? 0 : pad.lplay == 2 ? 2 : 1);
    out.integer("MuteGroup", pad.mg);
    for (int k = 0; k < 4; ++k)
        out.integer("MuteTarget" + std::to_string(k + 1), padNumber(pad.cuts[static_cast<std::size_t>(k)]));
    for (int k = 0; k < 4; ++k)
        out.integer("SimultTarget" + std::to_string(k + 1), padNumber(pad.plays[static_cast<std::size_t>(k)]));
    out.integer("TriggerMode", pad.trig);
    if (!keygroup) {
        out.real("WarpTempo", pad.sampleBpm);
        out.flag("BpmLock", pad.warpSync);
        out.flag("WarpEnable", pad.warp);
        out.integer("StretchPercentage", std::lround(pad.stretch));
        out.integer("WarpUserAlgoIndex", pad.warpAlgo);
    }
    out.open("Layers");
    for (int k = 0; k < kSlots; ++k)
        layerSlot(out, k + 1, static_cast<std::size_t>(k) < slots.size() ? &slots[static_cast<std::size_t>(k)] : nullptr);
    out.close("Layers");
    out.close("Instrument");
}

ProgramSaveResult writeXpmProgram(Project const& project, Program const& program, AudioPool const& pool,
                                  std::string const& path) {
    ProgramSaveResult r;
    bool const keygroup = program.type == ProgramType::Keygroup;
    if (!keygroup && program.type != ProgramType::Drum) {
        r.error = "only drum and keygroup programs";
        return r;
    }
    XpmSave save;
    save.folder = fs::path(path).parent_path().string();

    XmlOut out;
    out.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    out.open("MPCVObject");
    out.open("Version");
    out.value("File_Version", "2.1");
    out.value("Application", "MPC-V");
    out.value("Application_Version", "2.11.9.33");
    out.value("Platform", "Linux");
    out.close("Version");
    out.open(keygroup ? "Program type=\"Keygroup\"" : "Program type=\"Drum\"");
    out.escapedValue("ProgramName", program.name);
    if (program.padColorsOn) {
        nlohmann::json colours;
        padColorsToStock(program, colours);
        // The key inside the JSON repeats the element's name, and readPadColors looks for it
        // there. The replace handler below turns broken UTF-8 into U+FFFD, where the default would
        // throw.
        nlohmann::json const doc = {{"ProgramPads-v2.10", std::move(colours)}};
        out.escapedValue("ProgramPads-v2.10", doc.dump(4, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    stripValues(out, program, 2, 0);
    out.real("Pitch", program.fine / 100.0 + program.tune);
    out.integer("TuneCoarse", program.tune);
    out.integer("TuneFine", program.fine);
    out.flag("Mono", keygroup ? program.mono : program.voices == 1);
    out.integer("Program_Polyphony", keygroup ? (program.mono ? 1 : 0) : program.voices);
    out.real("PortamentoTime", 0.0);
    out.flag("PortamentoLegato", keygroup && program.legato);
    out.flag("PortamentoQuantized", false);
    out.integer("Program.Xfader.Route", 0);

    out.open("Instruments");
    // Keygroups beyond kPads are not written. KeygroupNumKeygroups further down must state the
    // same number, because the reader skips instruments above it.
    std::size_t const keygroups = std::min<std::size_t>(program.keygroups.size(), Program::kPads);
    if (keygroup) {
        for (std::size_t i = 0; i < keygroups; ++i) {
            Keygroup const& k = program.keygroups[i];
            // The inner call places the samples before the instrument is printed, since the layers
            // need their stems and regions.
            writeXpmInstrument(out, static_cast<int>(i) + 1, k, writeXpmPadSamples(project, pool, k, save, r), true,
                               k.lo, k.hi);
        }
    } else {
        // Pads without samples are written too, so their settings are kept.
        for (int i = 0; i < Program::kPads; ++i) {
            Pad const& pad = program.pads[static_cast<std::size_t>(i)];
            writeXpmInstrument(out, i + 1, pad, writeXpmPadSamples(project, pool, pad, save, r), false, 0, 127);
        }
    }
    out.close("Instruments");
    out.open("PadNoteMap");
    // Written for keygroup programs as well, though the reader takes these notes for drum programs
    // only.
    for (int i = 0; i < Program::kPads; ++i) {
        out.open("PadNote number=\"" + std::to_string(i + 1) + "\"");
        out.integer("Note", program.padNotes[static_cast<std::size_t>(i)]);
        out.close("PadNote");
    }
    out.close("PadNoteMap");
    out.open("PadGroupMap");
    for (int i = 0; i < Program::kPads; ++i) {
        out.open("PadGroup number=\"" + std::to_string(i + 1) + "\"");
        out.value("Group", "0");
        out.close("PadGroup");
    }
    out.close("PadGroupMap");
    if (keygroup) {
        out.real("KeygroupMasterTranspose", xpm::transposeValue(program.transpose));
        // Without keygroups this still says 1, the lowest count the reader accepts.
        out.integer("KeygroupNumKeygroups", keygroups == 0 ? 1 : static_cast<std::int64_t>(keygroups));
        out.real("KeygroupPitchBendRange", std::clamp(program.bend, 0.0f, 1.0f));
        out.real("KeygroupWheelToLfo", 1.0);
        out.real("KeygroupAftertouchToFilter", 0.0);
    }
    out.close("Program");
    out.close("MPCVObject");

    // A failed sample ends the save before the program file is touched, so whatever stood at path
    // stays. Samples already placed remain and are listed in written.
    if (!r.error.empty())
        return r;
    // The samples reach the card before the program that names them.
    if (!r.written.empty())
        syncCard(save.folder);
    std::string const temp = tempPathFor(path, ".part");
    std::FILE* f = openTempFor(temp, path);
    // The document goes to a temporary file first. fwrite runs as an argument, so finishFile is
    // told whether all bytes went out; when no file was opened, neither is called.
    if (!f || !finishFile(f, std::fwrite(out.text.data(), 1, out.text.size(), f) == out.text.size(), temp, path)) {
        r.error = "the file could not be written";
        return r;
    }
    // The program joins the list only after finishFile has succeeded, behind its samples.
    r.written.push_back(path);
    r.ok = true;
    return r;
}

}  // namespace orvl
