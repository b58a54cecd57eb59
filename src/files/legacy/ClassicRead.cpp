/*
 * Builds a project with one drum program from the bytes of a classic program file. The entry
 * function recognises the format and sends MPC1000 data straight to its own reader, which fills
 * the pads directly. The three older layouts are first unpacked into a ClassicProgram, and one
 * shared builder then loads the samples and turns note records into pads. Each layout's length is
 * checked before its fixed offsets are used, and those checks must stay ahead of the reads.
 */
#include "files/legacy/ClassicRead.h"

#include <algorithm>
#include <unordered_map>

#include "files/Wav.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/Snd.h"
#include "platform/LittleEndian.h"

namespace orvl {

namespace {

std::int16_t s16(std::uint8_t const* p) { return static_cast<std::int16_t>(le16(p)); }

// Up to `most` bytes before the first 0 (or 255 with `stopAt255`), trailing spaces dropped.
std::string textField(std::uint8_t const* p, std::size_t most, bool stopAt255) {
    // The length is tested before the byte, so a field that fills all its bytes needs no
    // terminator and nothing past it is read.
    std::size_t n = 0;
    while (n < most && p[n] != 0 && !(stopAt255 && p[n] == 255))
        ++n;
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<char const*>(p), n);
}

std::string nameAt(std::vector<std::uint8_t> const& b, std::size_t at) { return snd::nameField(&b[at]); }

// Out-of-range values are held before dividing, so the result stays within 0 to 1; 120 of 100
// gives 1.
float fraction(std::int32_t v, std::int32_t most) {
    return static_cast<float>(std::clamp(v, 0, most)) / static_cast<float>(most);
}

// Stored pan 0 is full left, 50 centre and 100 full right; 25 gives -0.5.
float panOf(std::int32_t v) { return std::clamp((static_cast<float>(v) - 50.0f) / 50.0f, -1.0f, 1.0f); }

// Names 0 up to the highest index a note record uses, in 17-byte slots from offset 2.
void namesUpToHighest(std::vector<std::uint8_t> const& b, ClassicProgram& pgm) {
    // Callers must first turn sample numbers above 127 into -1. That limits the list to 128 slots,
    // ending at 2 + 17 * 128 = 2178, where the MPC2000 layout has its program name. If no record
    // uses a sample, the list stays empty.
    int highest = -1;
    for (ClassicNote const& n : pgm.notes)
        highest = std::max(highest, n.sample);
    for (int k = 0; k <= highest; ++k)
        pgm.sampleNames.push_back(nameAt(b, 2 + kClassicNameBytes * static_cast<std::size_t>(k)));
}

// The areas follow each other without gaps: 64 note records from 2752 end at 4288, 64 mixer
// entries of 4 bytes end at 4544, and 64 pad notes end at 4608, the size tested here.
bool readMpc3000(std::vector<std::uint8_t> const& b, ClassicProgram& pgm) {
    if (b.size() < kMpc3000Bytes)
        return false;
    for (std::size_t k = 0; k < ClassicProgram::kNotes; ++k) {
        ClassicNote n = decodeClassicNote(&b[2752 + kClassicNoteBytes * k]);
        n.level = b[4288 + 4 * k];
        n.pan = b[4289 + 4 * k];
        if (n.sample > 127)
            n.sample = -1;
        pgm.notes[k] = n;
        pgm.padNotes[k] = b[4544 + k];
    }
    // Needs the finished notes, since the number of names is derived from their sample numbers.
    namesUpToHighest(b, pgm);
    pgm.name = textField(&b[2690], 16, true);
    return true;
}

bool readMpc2000(std::vector<std::uint8_t> const& b, ClassicProgram& pgm) {
    // Makes sure the two size bytes at 3805 exist before they are read; they follow the 64 note
    // entries, 2205 + 25 * 64.
    if (b.size() < 3807)
        return false;
    std::size_t const m = le16(&b[3805]);
    // The file itself gives the size of a mixer entry, which must hold at least level and pan. The
    // pad notes after the mixer end at 3873 + 64 * m, so with m = 6 the file needs 4257 bytes.
    if (m < 2 || b.size() < 3873 + 64 * m)
        return false;
    pgm.name = nameAt(b, 2178);
    for (std::size_t k = 0; k < ClassicProgram::kNotes; ++k) {
        // Entries lie 25 bytes apart here, one more than the size of the record itself.
        ClassicNote n = decodeClassicNote(&b[2205 + 25 * k]);
        n.level = b[3807 + m * k];
        n.pan = b[3808 + m * k];
        if (n.sample > 127)
            n.sample = -1;
        pgm.notes[k] = n;
        pgm.padNotes[k] = b[3809 + 64 * m + k];
    }
    namesUpToHighest(b, pgm);
    return true;
}

bool readMpc2000xl(std::vector<std::uint8_t> const& b, ClassicProgram& pgm) {
    // The name list comes first and has a variable length, so every later offset is counted from
    // its end. Ten names make base 170 and require 2460 bytes.
    std::size_t const n = le16(&b[2]);
    std::size_t const base = kClassicNameBytes * n;
    if (b.size() < base + kMpc2000xlBaseBytes)
        return false;
    std::vector<bool> valid(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t const at = 4 + kClassicNameBytes * k;
        // A slot counts as a name only if its first 16 bytes are printable ASCII, so a zero among
        // them rejects it.
        valid[k] = std::all_of(&b[at], &b[at] + 16, [](std::uint8_t c) { return c >= 32 && c <= 126; });
        // A rejected name still takes its place as an empty string, because note records refer to
        // names by position.
        pgm.sampleNames.push_back(valid[k] ? nameAt(b, at) : std::string());
    }
    pgm.name = nameAt(b, base + 6);
    for (std::size_t k = 0; k < ClassicProgram::kNotes; ++k) {
        ClassicNote note = decodeClassicNote(&b[base + 38 + 25 * k]);
        // Sample numbers at or past the count are left as they are; the builder's range test drops
        // them.
        if (note.sample >= 0 && static_cast<std::size_t>(note.sample) < n && !valid[static_cast<std::size_t>(note.sample)])
            note.sample = -1;
        note.level = b[base + 1640 + 6 * k];
        note.pan = b[base + 1641 + 6 * k];
        pgm.notes[k] = note;
        pgm.padNotes[k] = b[base + 2026 + k];
    }
    return true;
}

// A pad index as a target of "cuts" or "plays": appended into the first free entry.
void appendTarget(std::array<std::int16_t, 4>& targets, int pad) {
    // Entries are filled from the front, and a target that finds all four taken is dropped.
    for (std::int16_t& t : targets)
        if (t == Pad::kNoPad) {
            t = static_cast<std::int16_t>(pad);
            return;
        }
}

Layer layerFrom(ClassicNote const& record, ClassicSampleRef const& ref, int velLow, int velHigh) {
    Layer l;
    l.sample = ref.sampleId;
    // Both tunings are in tenths of a semitone, hence the factor 10 to get cents: -15 and 5 add up
    // to -100 cents, one semitone down.
    classicTuning((std::int64_t{record.tune} + ref.tune) * 10, l.semitone, l.cents);
    l.gain = ref.gain;
    l.velLow = static_cast<std::uint8_t>(velLow);
    l.velHigh = static_cast<std::uint8_t>(velHigh);
    return l;
}

// A slot's sample name: up to 16 bytes before the first 0, trailing spaces dropped.
std::string slotName(std::uint8_t const* slot) { return textField(slot, 16, false); }

// Expects at least 10520 bytes, which the caller checks: 24 header bytes and 64 pads of 164 bytes.
// The program takes its name from the project, so that must be set before the call.
void readMpc1000(std::vector<std::uint8_t> const& b, ProgramFile& file, std::string const& folder,
                 std::atomic<float>* progress) {
    ClassicSampleIndex index = indexSampleFolder(folder);
    Program& p = file.project.addProgram(file.project.name, ProgramType::Drum);
    if (b[21] == 1)
        p.voices = 1;
    // This is the first digit of the version text. Other versions ignore the pad tuning and the
    // velocity amounts for attack and start.
    bool const version1 = b[16] == '1';
    // The pad note table ends exactly where the next table starts. A file that stops earlier keeps
    // the program's default pad notes, as does any pad with a note above 127.
    if (b.size() >= kMpc1000NotePadsAt)
        for (std::size_t i = 0; i < 64; ++i)
            if (b[kMpc1000PadNotesAt + i] < 128)
                p.padNotes[i] = b[kMpc1000PadNotesAt + i];

    std::unordered_map<std::string, ClassicSampleRef> loaded;  // each name once per file, compared exactly
    for (std::size_t i = 0; i < 64; ++i) {
        if (progress)
            progress->store(static_cast<float>(i) / 64.0f);
        std::uint8_t const* P = &b[kMpc1000PadsAt + kMpc1000PadBytes * i];
        Pad& pad = p.pads[i];
        int const extraTune = version1 ? s16(P + 96) : 0;
        for (std::size_t s = 0; s < 4; ++s) {
            std::uint8_t const* L = P + 24 * s;
            std::string const name = slotName(L);
            // Skipped slots leave no gap, so a layer's position in the pad can be lower than its
            // slot number.
            if (name.empty())
                continue;
            auto it = loaded.find(name);
            if (it == loaded.end())
                it = loaded.emplace(name, loadClassicSample(file, index, name)).first;
            ClassicSampleRef const ref = it->second;
            int const level = std::min<int>(L[17], 100);
            int velLow = L[18];
            // The upper bound is raised to the lower one if needed, so a stored range of 100 to 20
            // plays at exactly 100.
            int velHigh = std::max(std::min<int>(L[19], 127), velLow);
            if (velLow >= 128)
                velLow = velHigh = 127;
            // Only the first slot can set the trigger mode of the whole pad, and only if that slot
            // names a sample.
            if (s == 0 && L[22] == 1)
                pad.trig = 2;

            // Stays -1, no slice, when the pad asks for none or the sample or its audio was not
            // found.
            std::int16_t slice = -1;
            if (P[150] != 0) {
                Sample* sample = file.project.findSample(ref.sampleId);
                auto audio = file.audio.find(ref.sampleId);
                if (sample && audio != file.audio.end()) {
                    // Slices from the audio file are taken over once; later pads using the same
                    // sample find the list already filled.
                    if (sample->slices.empty() && !audio->second->fileSliceStarts.empty()) {
                        takeWavSlices(*sample, *audio->second);
                        sample->start = 0;
                        sample->end = 0;
                    }
                    // The stored number counts from 1 and is held to the last slice: with 8
                    // slices, 3 gives index 2 and 20 gives index 7.
                    if (!sample->slices.empty())
                        slice = static_cast<std::int16_t>(std::min<std::size_t>(P[150], sample->slices.size()) - 1);
                }
            }

            Layer l;
            l.sample = ref.sampleId;
            l.sliceN = slice;
            // The pad and layer tunings are already in cents, and the sample's is in tenths of a
            // semitone: 50 + 120 + 10 * -3 = 140 cents gives 1 semitone and 40 cents.
            classicTuning(std::int64_t{extraTune} + s16(L + 20) + 10 * std::int64_t{ref.tune}, l.semitone, l.cents);
            l.gain = static_cast<float>(level) / 100.0f * ref.gain;
            l.velLow = static_cast<std::uint8_t>(velLow);
            l.velHigh = static_cast<std::uint8_t>(velHigh);
            pad.layers.push_back(l);
        }

        if (P[98] == 1)
            pad.polyphony = 1;
        pad.amp.ad = 1;
        pad.mg = std::min<int>(P[99], 32);
        pad.amp.decayFromEnd = P[104] != 1 ? 1 : 0;
        pad.amp.attack = classicEnvSeconds(P[102], kCurveMpc1000);
        pad.amp.decay = classicEnvSeconds(P[103], kCurveMpc1000);
        pad.velAtk = version1 ? fraction(std::min<int>(P[105], 100), 100) : 0.0f;
        pad.velStart = version1 ? fraction(std::min<int>(P[106], 100), 100) : 0.0f;
        pad.velLvl = fraction(P[107], 100);
        // Other type bytes leave the pad's filter untouched, and the test also keeps the table
        // index in range.
        if (P[113] >= 1 && P[113] <= 4) {
            pad.ft = kMpc1000FilterTypes[P[113]];
            pad.fc = mpc1000CutoffHz(P[114]);
            pad.fq = fraction(P[115], 100);
            pad.fvel = fraction(P[120], 100);
        }
        pad.level = fraction(P[143], 100);
        pad.pan = panOf(P[144]);
        // Values 1 and 2 select the first or second send; any other value sends nothing.
        if (P[146] == 1 || P[146] == 2)
            pad.sends[static_cast<std::size_t>(P[146] - 1)] = fraction(P[147], 100);
        // Mute targets count pads from 1, so 64 means index 63. Each keeps its own position, and
        // unused ones stay at the default.
        for (std::size_t t = 0; t < 4; ++t)
            if (P[151 + t] >= 1 && P[151 + t] <= 64)
                pad.cuts[t] = static_cast<std::int16_t>(P[151 + t] - 1);
    }
}

}  // namespace

void buildClassicProgram(ClassicProgram const& pgm, ProgramFile& file, int curve, int filterType,
                         std::string const& folder, std::atomic<float>* progress) {
    ClassicSampleIndex index = indexSampleFolder(folder);
    // Stays parallel to sampleNames, so a record's sample number indexes it directly; an empty
    // name therefore still adds an entry.
    std::vector<ClassicSampleRef> refs;
    refs.reserve(pgm.sampleNames.size());
    for (std::string const& name : pgm.sampleNames) {
        refs.push_back(name.empty() ? ClassicSampleRef{} : loadClassicSample(file, index, name));
        if (progress)
            progress->store(static_cast<float>(refs.size()) / static_cast<float>(pgm.sampleNames.size()));
    }

    Program& p = file.project.addProgram(pgm.name.empty() ? "Program" : pgm.name, ProgramType::Drum);
    for (std::size_t i = 0; i < ClassicProgram::kNotes; ++i)
        if (pgm.padNotes[i] < 128)
            p.padNotes[i] = pgm.padNotes[i];

    // Maps notes 35 to 98 to records 0 to 63 and gives null for any other note.
    auto recordOf = [&](int note) -> ClassicNote const* {
        int const k = note - ClassicProgram::kFirstNote;
        return k >= 0 && k < ClassicProgram::kNotes ? &pgm.notes[static_cast<std::size_t>(k)] : nullptr;
    };
    auto usable = [&](ClassicNote const* r) {
        return r && r->sample >= 0 && static_cast<std::size_t>(r->sample) < refs.size();
    };
    auto refOf = [&](ClassicNote const& r) { return refs[static_cast<std::size_t>(r.sample)]; };
    // Records name notes, but pads refer to pads. If several pads play the same note, the lowest
    // one stands for it; -1 means that no pad does.
    auto firstPadOf = [&](int note) {
        for (int q = 0; q < ClassicProgram::kNotes; ++q)
            if (pgm.padNotes[static_cast<std::size_t>(q)] == note)
                return q;
        return -1;
    };
    bool const curve1 = curve == kCurveMpc2000;

    for (int j = 0; j < ClassicProgram::kNotes; ++j) {
        ClassicNote const* found = recordOf(pgm.padNotes[static_cast<std::size_t>(j)]);
        // A pad whose note has no record or no listed sample keeps all its defaults, not just an
        // empty layer list.
        if (!usable(found))
            continue;
        ClassicNote const& r = *found;
        Pad& pad = p.pads[static_cast<std::size_t>(j)];
        pad.layers.push_back(layerFrom(r, refOf(r), 0, 127));

        ClassicNote const* x = r.note1 != 0 ? recordOf(r.note1) : nullptr;
        ClassicNote const* y = r.note2 != 0 ? recordOf(r.note2) : nullptr;
        // Simultaneous notes become links to the pads that play them. Notes without a pad are
        // dropped, and a pad never links to itself.
        if (r.mode == 1) {
            for (int other : {r.note1, r.note2}) {
                int const q = other != 0 ? firstPadOf(other) : -1;
                if (q >= 0 && q != j)
                    appendTarget(pad.plays, q);
            }
        } else if (r.mode == 2) {
            // Held to 126 so that the layer starting one above still has a velocity left to play
            // at.
            int const t2 = std::clamp(r.velocity2, 0, 126);
            if (usable(x)) {
                int const t1 = std::clamp(r.velocity1, 0, 126);
                // With thresholds 44 and 88 the layers cover 0 to 44, 45 to 88 and 89 to 127. If
                // the first threshold is not below the second, the third layer is left out and the
                // second runs up to 127.
                bool const third = usable(y) && t1 < t2;
                pad.layers[0].velHigh = static_cast<std::uint8_t>(t1);
                pad.layers.push_back(layerFrom(*x, refOf(*x), t1 + 1, third ? t2 : 127));
                if (third)
                    pad.layers.push_back(layerFrom(*y, refOf(*y), t2 + 1, 127));
            } else if (usable(y)) {
                // When just the second note is usable, its own threshold makes the single split.
                pad.layers[0].velHigh = static_cast<std::uint8_t>(t2);
                pad.layers.push_back(layerFrom(*y, refOf(*y), t2 + 1, 127));
            }
        }
        if (r.overlap == 1)
            pad.polyphony = 1;
        else if (r.overlap == 2)
            pad.trig = 2;
        for (int other : {r.muteNote1, r.muteNote2}) {
            int const q = other != 0 ? firstPadOf(other) : -1;
            if (q >= 0 && q != j)
                appendTarget(pad.cuts, q);
        }

        pad.amp.ad = 1;
        pad.amp.decayFromEnd = r.decayMode == 0 ? 1 : 0;
        pad.amp.attack = classicEnvSeconds(r.attack, curve);
        pad.amp.decay = classicEnvSeconds(r.decay, curve);
        if (curve1)
            pad.amp.attackCurve = pad.amp.decayCurve = 0.5f;
        pad.velLvl = fraction(r.velToLevel, 100);
        pad.velAtk = fraction(r.velToAttack, 100);
        pad.velStart = fraction(r.velToStart, 100);

        // A wide-open MPC3000 filter that nothing moves is no filter.
        bool const open = filterType == kFilterMpc3000Lowpass && r.cutoff >= 100 && r.filterEnvAmount <= 0 &&
                          r.velToCutoff <= 0;
        // A skipped filter leaves the pad's default filter settings in place.
        if (!open) {
            pad.ft = static_cast<std::uint8_t>(filterType);
            pad.fc = static_cast<float>(classicCutoffHz(r.cutoff));
            pad.fq = fraction(r.resonance, 15);
            pad.fenvAmt = fraction(r.filterEnvAmount, 100);
            pad.fvel = fraction(r.velToCutoff, 100);
            Envelope& e = pad.fenv;
            // Clears the whole envelope first, so fields not assigned below have the type's own
            // defaults.
            e = Envelope{};
            e.attack = classicEnvSeconds(r.filterAttack, curve);
            e.hold = 0.0f;
            e.decay = classicEnvSeconds(r.filterDecay, curve);
            e.sustain = 0.0f;
            e.release = 0.01f;
            // The MPC2000 curve then replaces attack and decay, so this order matters; its release
            // keeps 0.375.
            e.attackCurve = e.decayCurve = e.releaseCurve = 0.375f;
            if (curve1)
                e.attackCurve = e.decayCurve = 0.5f;
            e.ad = 1;
            e.decayFromEnd = 0;
        }
        pad.level = fraction(r.level, 100);
        pad.pan = panOf(r.pan);
    }
}

ProgramFile readClassicPgmBytes(std::vector<std::uint8_t> const& bytes, std::string const& folder,
                                std::string const& name, std::atomic<float>* progress) {
    ProgramFile r;
    // Set before any reading, because the MPC1000 reader names its program after the project.
    r.project.name = name;
    ProgramFormat format = ProgramFormat::None;
    if (!isClassicPgm(bytes, format)) {
        r.error = "not a program file this MPC knows";
        return r;
    }
    // Stored before the length checks, so a file that is cut short still reports its format.
    r.format = format;
    ClassicProgram pgm;
    switch (format) {
    case ProgramFormat::Mpc1000:
        if (bytes.size() < kMpc1000PadNotesAt) {
            r.error = "MPC1000 program is cut short";
            return r;
        }
        readMpc1000(bytes, r, folder, progress);
        break;
    case ProgramFormat::Mpc3000:
        if (!readMpc3000(bytes, pgm)) {
            r.error = "MPC3000 program is cut short";
            return r;
        }
        buildClassicProgram(pgm, r, kCurveMpc3000, kFilterMpc3000Lowpass, folder, progress);
        break;
    default:
        // Byte 1 separates the two layouts that share this format value: 1 is the MPC2000, and 4
        // the MPC2000XL.
        if (bytes[1] == 1 ? !readMpc2000(bytes, pgm) : !readMpc2000xl(bytes, pgm)) {
            r.error = bytes[1] == 1 ? "MPC2000 program is cut short" : "MPC2000XL program is cut short";
            return r;
        }
        buildClassicProgram(pgm, r, kCurveMpc2000, kFilterLowpass2Pole, folder, progress);
        break;
    }
    // Runs after the program has been added, since it walks the project's programs; MPC2000 and
    // MPC2000XL programs keep their level.
    if (format == ProgramFormat::Mpc3000 || format == ProgramFormat::Mpc1000)
        for (Program& p : r.project.programs)
            p.level = kClassicQuietLevel;
    // Reached only when no check above has returned with an error.
    r.ok = true;
    return r;
}

}  // namespace orvl
