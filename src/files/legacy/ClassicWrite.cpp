/*
 * Saves a drum program in one of three classic forms, placing its sample files first and the
 * program file last. The MPC1000 path fills the program's bytes pad by pad and writes WAV files as
 * it meets new pieces. The other two share a path: the program is reduced to notes and sample
 * entries, the entries are written as .SND files, and the bytes are built from the result. That
 * order matters, because placing a file settles its final stem and the program must hold that
 * stem. Errors and counts of what was left out gather in one ProgramSaveResult, and an error ends
 * the save before the program is written.
 */
#include "files/legacy/ClassicWrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

#include "files/FileNames.h"
#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/PlaceFile.h"
#include "files/legacy/Snd.h"
#include "platform/LittleEndian.h"
#include "processes/resample/Resample.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// The width of a name field and the longest stem the functions below produce.
constexpr std::size_t kStemChars = 16;
constexpr int kClassicPads = 64;
// The rate that conversions aim for. The MPC3000 form converts any other rate, the MPC2000XL form
// only rates above its highest.
constexpr std::uint32_t kClassicRate = 44100;
constexpr std::uint32_t kMpc2000xlHighestRate = 65535;  // the .SND rate field's


// At most 16 characters of the text, padded with spaces to 16.
void putName16(std::uint8_t* p, std::string const& text) {
    std::memset(p, ' ', kStemChars);
    std::memcpy(p, text.data(), std::min(text.size(), kStemChars));
}

// Does not grow the buffer: the caller must have sized it to hold at + N bytes.
template <std::size_t N>
void putBytes(std::vector<std::uint8_t>& buf, std::size_t at, std::array<std::uint8_t, N> const& bytes) {
    std::copy(bytes.begin(), bytes.end(), buf.begin() + static_cast<std::ptrdiff_t>(at));
}

// A fraction written as a percentage byte.
std::uint8_t percent(float x) { return static_cast<std::uint8_t>(std::clamp(classicNearest(x * 100.0f), 0, 100)); }

// Left, centre and right give 0, 50 and 100. Clamping first keeps the result within a byte.
std::uint8_t panByte(float pan) { return static_cast<std::uint8_t>(classicNearest(std::clamp(pan, -1.0f, 1.0f) * 50.0f + 50.0f)); }

// Looks at all pads of the program, also those past the 64 a classic form holds, so one changed
// note up there makes the layout not plain.
bool isPlainLayout(std::array<std::uint8_t, Program::kPads> const& notes) {
    for (int k = 0; k < Program::kPads; ++k)
        if (notes[static_cast<std::size_t>(k)] != pitchedNoteOfPad(k))
            return false;
    return true;
}

// Empty pads are not counted, since nothing is lost with them.
int padsBeyondTheForm(Program const& program) {
    int n = 0;
    for (int i = kClassicPads; i < Program::kPads; ++i)
        n += program.pads[static_cast<std::size_t>(i)].layers.empty() ? 0 : 1;
    return n;
}

bool sameIgnoringCase(std::string const& a, std::string const& b) { return toLower(a) == toLower(b); }

bool placedBefore(std::vector<std::string> const& placed, std::string const& candidate) {
    return std::any_of(placed.begin(), placed.end(),
                       [&](std::string const& s) { return sameIgnoringCase(s, candidate); });
}

// The piece of a sample a layer plays. The whole sample is its trim range
// with `wholeAsTrim`, else 0 and 0. False when the layer plays a slice the
// sample does not have.
struct Piece {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// A sliceN of 0 or more is a slice of the sample, -2 is the layer's own range, and other values
// mean the whole sample. Ends are capped at `frames`, but the piece can still be empty: a start of
// 1200 in 1000 frames gives 1000 to 1000. Callers have to test for that.
bool pieceOf(Layer const& l, Sample const& s, std::uint64_t frames, bool wholeAsTrim, Piece& out) {
    if (l.sliceN >= 0) {
        if (static_cast<std::size_t>(l.sliceN) >= s.slices.size())
            return false;
        auto const [start, end] = s.slice(l.sliceN, frames, s.sliceLink);
        out = {std::min(start, frames), std::min(end, frames)};
    } else if (l.sliceN == -2) {
        out.end = l.sliceEnd != 0 && l.sliceEnd < frames ? l.sliceEnd : frames;
        out.start = std::min(l.sliceStart, out.end);
    } else if (wholeAsTrim) {
        out.start = std::min(s.start, frames);
        out.end = s.end != 0 && s.end <= frames ? s.end : frames;
    } else {
        out = {};
    }
    return true;
}

// Slices get their number in the stem, so pieces of one sample are told apart by name.
std::string stemOf(Sample const& s, Layer const& l) {
    return l.sliceN >= 0 ? classicSliceStem(s.name, l.sliceN) : classicSampleStem(s.name);
}

// The path of a placed file as it lies on the card: an identical file
// reused under another letter case keeps its own name.
std::string placedPath(fs::path const& folder, std::string const& stem, std::string const& ext) {
    fs::path p = folder / (stem + ext);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec))
        if (std::string const found = findNoCase(folder.string(), stem + ext); !found.empty())
            p = folder / found;
    return p.string();
}

// The frames start..end of the audio, or all of it when it must be
// converted to the form's rate, as the .SND writer takes them.
SampleAudio framesOf(SampleAudio const& a, std::uint64_t start, std::uint64_t end) {
    // The data is interleaved, so frame positions are multiplied by the channel count: frames 100
    // to 200 of a stereo sample are values 200 to 400. The caller must keep start <= end <=
    // frames.
    SampleAudio out;
    out.rate = a.rate;
    out.channels = a.channels;
    out.data.assign(a.data.begin() + static_cast<std::ptrdiff_t>(start * a.channels),
                    a.data.begin() + static_cast<std::ptrdiff_t>(end * a.channels));
    return out;
}

// Moves a frame position to another rate. The cap keeps a rounded position from passing the end of
// the converted audio.
std::uint32_t scaled(std::uint32_t v, double factor, std::uint64_t most) {
    double const x = std::round(static_cast<double>(v) * factor);
    return static_cast<std::uint32_t>(std::min<double>(x, static_cast<double>(std::min<std::uint64_t>(most, UINT32_MAX))));
}

// Saturates where a plain cast would wrap round to a small number.
std::uint32_t frames32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX)); }

// Fills the part of a pad record that follows its four layer slots. R must point at zeroed bytes,
// as fields that are off are left untouched here.
void mpc1000PadBytes(Pad const& pad, std::uint8_t* R) {
    R[98] = pad.polyphony == 1 ? 1 : 0;
    R[99] = static_cast<std::uint8_t>(std::clamp(pad.mg, 0, 32));
    R[101] = 1;
    if (pad.amp.ad) {
        R[103] = static_cast<std::uint8_t>(classicEnvValue(kCurveMpc1000, pad.amp.decay));
        R[104] = pad.amp.decayFromEnd ? 0 : 1;
    } else {
        // Without `ad` the release takes the place of the decay, and byte 104 stays 0, the same
        // value as a decay counted from the end.
        R[103] = static_cast<std::uint8_t>(classicEnvValue(kCurveMpc1000, pad.amp.release));
    }
    R[102] = static_cast<std::uint8_t>(classicEnvValue(kCurveMpc1000, pad.amp.attack));
    R[105] = percent(pad.velAtk);
    R[106] = percent(pad.velStart);
    R[107] = percent(pad.velLvl);
    if (pad.ft == 0) {
        R[113] = 0;
        R[114] = 100;
        R[115] = 0;
    } else {
        R[113] = mpc1000FilterType(pad.ft);
        R[114] = static_cast<std::uint8_t>(mpc1000CutoffValue(pad.fc));
        R[115] = percent(pad.fq);
    }
    R[120] = percent(pad.fvel);
    R[122] = 100;
    R[143] = percent(std::clamp(pad.level, 0.0f, 1.0f));
    R[144] = panByte(pad.pan);
    // The record has room for one send, and the first one above zero wins: sends of 0 and 0.5
    // store 2 and 50. With neither in use byte 146 stays 0.
    if (pad.sends[0] > 0.0f || pad.sends[1] > 0.0f) {
        int const send = pad.sends[0] > 0.0f ? 0 : 1;
        R[146] = static_cast<std::uint8_t>(send + 1);
        R[147] = percent(std::min(pad.sends[static_cast<std::size_t>(send)], 1.0f));
    } else {
        R[147] = 33;
    }
    // Targets are stored as pad + 1, so pad 0 becomes 1 and 0 is left to mean no target. Pads past
    // the 64th cannot be named and are dropped.
    for (std::size_t t = 0; t < 4; ++t)
        if (pad.cuts[t] >= 0 && pad.cuts[t] < kClassicPads)
            R[151 + t] = static_cast<std::uint8_t>(pad.cuts[t] + 1);
}

// Layers are packed into slots as they turn out to be playable, and sample files are written along
// the way. A failure midway leaves the samples already placed on the card, listed in r.written,
// without a program.
void writeMpc1000(Project const& project, Program const& program, AudioPool const& pool, std::string const& path,
                  ProgramSaveResult& r) {
    fs::path const folder = fs::path(path).parent_path();
    std::vector<std::uint8_t> buf(kMpc1000Bytes, 0);
    putLe16(&buf[0], kMpc1000Bytes);
    std::memcpy(&buf[4], kMpc1000Version, 16);
    buf[21] = program.voices == 1 ? 1 : 0;
    r.padsLeftOut += padsBeyondTheForm(program);

    std::map<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>, std::string> stems;  // a piece is written once
    std::vector<std::string> placed;
    for (int i = 0; i < kClassicPads; ++i) {
        Pad const& pad = program.pads[static_cast<std::size_t>(i)];
        std::uint8_t* R = &buf[kMpc1000PadsAt + kMpc1000PadBytes * static_cast<std::size_t>(i)];
        // Counts filled slots, not layers. A layer without audio or with an empty piece takes no
        // slot, and the next one moves up.
        std::size_t j = 0;
        for (Layer const& layer : pad.layers) {
            Sample const* s = project.findSample(layer.sample);
            SampleAudio const* a = s ? pool.get(layer.sample) : nullptr;
            if (!a || a->channels == 0 || a->frames() == 0)
                continue;
            if (j == 4) {
                ++r.layersLeftOut;
                continue;
            }
            Piece pc;
            if (!pieceOf(layer, *s, a->frames(), true, pc) || pc.start >= pc.end)
                continue;
            // Keyed by the frames played, not by the slice number, so layers that reach the same
            // range by different routes share one file.
            auto const key = std::make_tuple(layer.sample, pc.start, pc.end);
            auto it = stems.find(key);
            if (it == stems.end()) {
                std::string const stem = stemOf(*s, layer);
                std::string const got = placeFile(
                    folder, [&](int n) { return classicNumberedStem(stem, n); }, ".WAV",
                    [&](std::string const& c) { return placedBefore(placed, c); },
                    [&](std::string const& p, std::string const&) { return writeClassicWav(p, *a, pc.start, pc.end); },
                    false);
                if (got.empty()) {
                    r.error = "the file could not be written";
                    return;
                }
                // Remembered so that a later piece with the same wished-for stem is given another
                // number and does not take this name again.
                placed.push_back(got);
                r.written.push_back(placedPath(folder, got, ".WAV"));
                it = stems.emplace(key, got).first;
            }
            std::uint8_t* slot = R + 24 * j;
            // The rest of a short name stays zero, unlike the other two forms, which pad with
            // spaces.
            std::memcpy(slot, it->second.data(), std::min(it->second.size(), kStemChars));
            slot[17] = percent(std::clamp(layer.gain, 0.0f, 1.0f));
            slot[18] = layer.velLow;
            slot[19] = layer.velHigh;
            // Widened to 64 bits so a large semitone count cannot overflow before the clamp. 3
            // semitones and -20 cents give 280; the limit is 36 semitones either way. Negative
            // values are stored in two's complement.
            std::int64_t const cents = std::int64_t{layer.semitone} * 100 + layer.cents;
            putLe16(slot + 20, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int64_t>(cents, -3600, 3600))));
            slot[22] = pad.trig == 2 ? 1 : 0;
            ++j;
        }
        // Unused slots still get full level and the full upper velocity, with an empty name.
        for (; j < 4; ++j) {
            R[24 * j + 17] = 100;
            R[24 * j + 19] = 127;
        }
        mpc1000PadBytes(pad, R);
    }

    // The reverse table, from note to pad, where 64 stands for no pad. When pads 3 and 7 both play
    // note 40, entry 40 holds 3. Notes from 128 on have no place in it and are skipped.
    std::array<std::uint8_t, 128> firstPad;
    firstPad.fill(64);
    for (std::size_t i = 0; i < kClassicPads; ++i) {
        std::uint8_t const note = program.padNotes[i];
        buf[kMpc1000PadNotesAt + i] = note;
        if (note < 128 && firstPad[note] == 64)
            firstPad[note] = static_cast<std::uint8_t>(i);
    }
    std::copy(firstPad.begin(), firstPad.end(), buf.begin() + kMpc1000NotePadsAt);
    putBytes(buf, kMpc1000FixedAt, kMpc1000FixedTail);

    // The samples reach the card before the program that names them.
    if (!r.written.empty())
        syncCard(folder.string());
    if (!writeFileSafely(path, buf.data(), buf.size())) {
        r.error = "the file could not be written";
        return;
    }
    r.written.push_back(path);
}

// The sample names sit between the four-byte head and the rest, so everything after them is
// addressed from B, which moves with the number of samples. With 64 notes the blocks meet exactly:
// 25-byte records from B + 38 end at B + 1638, 6-byte mixer records from B + 1640 end at B + 2024,
// and pad notes from B + 2026 end at B + 2090.
std::vector<std::uint8_t> mpc2000xlBytes(ClassicProgram const& pgm) {
    std::size_t const n = pgm.samples.size();
    std::size_t const B = kClassicNameBytes * n;
    std::vector<std::uint8_t> buf(B + kMpc2000xlBaseBytes, 0);
    buf[0] = 7;
    buf[1] = 4;
    putLe16(&buf[2], static_cast<std::uint32_t>(n));
    for (std::size_t k = 0; k < n; ++k)
        putName16(&buf[4 + kClassicNameBytes * k], pgm.samples[k].stem);
    putLe16(&buf[B + 4], 30);
    putName16(&buf[B + 6], pgm.name);
    putBytes(buf, B + 23, kMpc2000xlFixedAfterName);
    buf[B + 31] = 50;
    putBytes(buf, B + 33, kMpc2000xlFixedAfter50);
    putLe16(&buf[B + 1638], 6);
    for (std::size_t k = 0; k < ClassicProgram::kNotes; ++k) {
        encodeClassicNote(pgm.notes[k], &buf[B + 38 + 25 * k]);
        std::uint8_t* mix = &buf[B + 1640 + 6 * k];
        // Level and pan are kept in the mixer record, apart from the encoded note.
        mix[0] = static_cast<std::uint8_t>(std::clamp(pgm.notes[k].level, 0, 100));
        mix[1] = static_cast<std::uint8_t>(std::clamp(pgm.notes[k].pan, 0, 100));
        mix[2] = 100;
        buf[B + 2026 + k] = pgm.padNotes[k];
    }
    buf[B + 2024] = 64;
    putBytes(buf, B + 2090, kMpc2000xlFixedTail);
    return buf;
}

// This form has a fixed size with room for 128 samples: their lengths start at 2178 and would
// reach the program name at 2690 with one more. `lengths` must run parallel to pgm.samples, in
// frames of the files as written.
std::vector<std::uint8_t> mpc3000Bytes(ClassicProgram const& pgm, std::vector<std::uint32_t> const& lengths) {
    std::vector<std::uint8_t> buf(kMpc3000Bytes, 0);
    buf[0] = 7;
    for (std::size_t k = 0; k < pgm.samples.size(); ++k) {
        putName16(&buf[2 + kClassicNameBytes * k], pgm.samples[k].stem);
        putLe32(&buf[2178 + 4 * k], lengths[k]);
    }
    putName16(&buf[2690], pgm.name);
    buf[2706] = 255;
    putBytes(buf, 2707, kMpc3000FixedAt2707);
    buf[2715] = 50;
    for (std::size_t k = 0; k < ClassicProgram::kNotes; ++k) {
        encodeClassicNote(pgm.notes[k], &buf[2752 + kClassicNoteBytes * k]);
        // With 64 notes the 4-byte mixer records fill 4288 to 4543, right up to the pad notes.
        buf[4288 + 4 * k] = static_cast<std::uint8_t>(std::clamp(pgm.notes[k].level, 0, 100));
        buf[4289 + 4 * k] = static_cast<std::uint8_t>(std::clamp(pgm.notes[k].pan, 0, 100));
        buf[4544 + k] = pgm.padNotes[k];
    }
    return buf;
}

// Works through the entries in order, each one cut or taken whole, converted if its rate does not
// fit, then placed. The program bytes are built only after the loop, once stems and lengths are
// final.
void writeSndForm(Project const& project, Program const& program, AudioPool const& pool, std::string const& path,
                  bool xl, ProgramSaveResult& r) {
    fs::path const folder = fs::path(path).parent_path();
    ClassicProgram pgm = toClassicProgram(project, program, pool, xl ? 255 : 128, xl ? kCurveMpc2000 : kCurveMpc3000,
                                          r, xl);
    std::vector<std::string> placed;
    std::vector<std::uint32_t> lengths;
    for (std::size_t e = 0; e < pgm.samples.size(); ++e) {
        ClassicSampleEntry const& entry = pgm.samples[e];
        // Dereferenced without a check, because toClassicProgram makes entries only for samples it
        // found in the project and the pool.
        Sample const& s = *project.findSample(entry.sampleId);
        SampleAudio const& pooled = *pool.get(entry.sampleId);
        SampleAudio own;
        SampleAudio const* audio = &pooled;
        snd::Info info;
        info.form = xl ? 4 : 2;
        info.level = entry.level;
        // An entry with a range is cut out into audio of its own, without taking over the sample's
        // loop. An entry of 0 and 0 goes out in full, with trim and loop points in the header.
        if (entry.end != 0) {
            own = framesOf(pooled, static_cast<std::uint64_t>(entry.start), static_cast<std::uint64_t>(entry.end));
            audio = &own;
            info.end = frames32(own.frames());
        } else {
            std::uint64_t const frames = pooled.frames();
            info.start = frames32(std::min(s.start, frames));
            // The header gets a real end position, where the sample uses 0 for its last frame.
            info.end = frames32(s.end != 0 && s.end < frames ? s.end : frames);
            // The header holds a length counted back from the end: a loop at 700 with the end at
            // 1000 gives 300. Reading the file in takeSndPoints reverses this.
            if (s.lm != 0 && s.loopAt < info.end) {
                info.loopLength = info.end - static_cast<std::uint32_t>(s.loopAt);
                info.loopMode = 1;
            }
        }
        // A rate of 0 is left alone, as the factor below divides by it.
        bool const convert = audio->rate != 0 && (xl ? audio->rate > kMpc2000xlHighestRate : audio->rate != kClassicRate);
        if (convert) {
            double const factor = static_cast<double>(kClassicRate) / audio->rate;
            // `audio` may already point at `own`. The converted audio is complete before the
            // assignment replaces it, and the factor was taken from the old rate beforehand.
            own = proc::resample(*audio, kClassicRate);
            audio = &own;
            info.start = scaled(info.start, factor, own.frames());
            // From 88200 the factor is 0.5, so an end of 1000 becomes 500. The end is scaled
            // before the loop length, which is capped by it.
            info.end = scaled(info.end, factor, own.frames());
            info.loopLength = xl ? scaled(info.loopLength, factor, info.end) : 0;
            // A converted sample keeps its loop only in the MPC2000XL form; length and mode are
            // cleared together.
            if (!xl)
                info.loopMode = 0;
        }
        std::string const got = placeFile(
            folder, [&](int n) { return classicNumberedStem(entry.stem, n); }, ".SND",
            [&](std::string const& c) { return classicStemTaken(pgm, e, placed, c); },
            [&](std::string const& p, std::string const& name) {
                // The header repeats the name under which the file is placed, which is known only
                // here, once an attempt is made.
                info.name = name;
                return snd::write(p, *audio, info);
            },
            true);
        if (got.empty()) {
            r.error = "the file could not be written";
            return;
        }
        // The program's name table is built from these stems, and the check for later entries
        // compares against them.
        pgm.samples[e].stem = got;
        placed.push_back(got);
        r.written.push_back(placedPath(folder, got, ".SND"));
        // Taken after cutting and conversion, so it is the length of the file and not of the
        // pooled sample.
        lengths.push_back(frames32(audio->frames()));
    }
    if (!r.written.empty())
        syncCard(folder.string());
    std::vector<std::uint8_t> const bytes = xl ? mpc2000xlBytes(pgm) : mpc3000Bytes(pgm, lengths);
    if (!writeFileSafely(path, bytes.data(), bytes.size())) {
        r.error = "the file could not be written";
        return;
    }
    r.written.push_back(path);
}

}  // namespace

// The limit counts characters produced, not bytes read. "Kick é 1" becomes "Kick___1": two spaces
// and the two-byte letter give one underscore each.
std::string classicSampleStem(std::string_view name) {
    static constexpr std::string_view kKept = "_^$~!#%&-{}()@'`";
    std::string stem;
    for (std::size_t i = 0; i < name.size() && stem.size() < kStemChars; ++i) {
        auto const c = static_cast<unsigned char>(name[i]);
        bool const plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        stem += plain || kKept.find(static_cast<char>(c)) != std::string_view::npos ? static_cast<char>(c) : '_';
        // A character of several UTF-8 bytes is one underscore.
        if (c >= 0xC0)
            while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80)
                ++i;
    }
    return stem.empty() ? "SOUND" : stem;
}

// "Drum Loop Number 1" with slice 11 has the stem "Drum_Loop_Number", is cut to 13 characters and
// becomes "Drum_Loop_Num-12".
std::string classicSliceStem(std::string_view name, int slice) {
    std::string suffix(1, '-');
    suffix += std::to_string(slice + 1);
    std::string stem = classicSampleStem(name);
    stem.resize(std::min(stem.size(), kStemChars - suffix.size()));
    return stem + suffix;
}

// Cutting the stem and not the suffix keeps attempts distinct at full length: attempt 10 of
// "Drum_Loop_Number" is "Drum_Loop_Num~10".
std::string classicNumberedStem(std::string const& stem, int attempt) {
    if (attempt < 2)
        return stem;
    std::string suffix(1, '~');
    suffix += std::to_string(attempt);
    return stem.substr(0, kStemChars - suffix.size()) + suffix;
}

// Entries still to be placed count too, so a renumbered file cannot take a stem that a later entry
// already holds. The entry's own stem is passed over, or its first attempt would always be
// refused.
bool classicStemTaken(ClassicProgram const& pgm, std::size_t entry, std::vector<std::string> const& placed,
                      std::string const& candidate) {
    for (std::size_t e = 0; e < pgm.samples.size(); ++e)
        if (e != entry && sameIgnoringCase(pgm.samples[e].stem, candidate))
            return true;
    return placedBefore(placed, candidate);
}

// The range is brought inside the audio first. A start past the end gives zero frames and no read
// beyond the data.
bool writeClassicWav(std::string const& path, SampleAudio const& audio, std::uint64_t start, std::uint64_t end) {
    std::uint64_t const frames = audio.frames();
    end = std::min(end, frames);
    start = std::min(start, end);
    return writeWav16(path, audio.data.data() + start * audio.channels, end - start, audio.channels, audio.rate);
}

// Notes are settled for all 64 pads before any record is filled, because mutes and linked pads are
// stored as the notes of other pads. Note levels come last, since they depend on the highest gain
// among the pads that share a sample entry.
ClassicProgram toClassicProgram(Project const& project, Program const& program, AudioPool const& pool,
                                int maxEntries, int curve, ProgramSaveResult& result, bool mpc2000PadNotes) {
    ClassicProgram pgm;
    pgm.name = classicSampleStem(program.name);
    result.padsLeftOut += padsBeyondTheForm(program);

    // Every pad gets a note of its own: its own when free, else the lowest
    // free one after the last handed out.
    constexpr int kFirst = ClassicProgram::kFirstNote;
    std::array<bool, ClassicProgram::kNotes> taken{};
    std::array<int, kClassicPads> noteOf;
    noteOf.fill(-1);
    if (mpc2000PadNotes && isPlainLayout(program.padNotes)) {
        for (int j = 0; j < kClassicPads; ++j)
            noteOf[static_cast<std::size_t>(j)] = kMpc2000PadNotes[static_cast<std::size_t>(j)];
    } else {
        // First pass: pads claim their own notes in pad order. If pads 0 and 1 both have note 40,
        // pad 0 keeps it and pad 1 waits for the second pass.
        for (int j = 0; j < kClassicPads; ++j) {
            int const n = program.padNotes[static_cast<std::size_t>(j)];
            if (n >= kFirst && n <= ClassicProgram::kLastNote && !taken[static_cast<std::size_t>(n - kFirst)]) {
                noteOf[static_cast<std::size_t>(j)] = n;
                taken[static_cast<std::size_t>(n - kFirst)] = true;
            }
        }
        // Second pass: `next` only moves up, past notes already taken. It stays inside the table
        // as long as there are at least as many notes as pads.
        int next = kFirst;
        for (int& n : noteOf)
            if (n < 0) {
                while (taken[static_cast<std::size_t>(next - kFirst)])
                    ++next;
                n = next;
                taken[static_cast<std::size_t>(next - kFirst)] = true;
            }
    }
    for (int j = 0; j < kClassicPads; ++j)
        pgm.padNotes[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(noteOf[static_cast<std::size_t>(j)]);
    // The pad must be within 0 to 63; the callers test this first.
    auto noteOfPad = [&](std::int16_t pad) { return noteOf[static_cast<std::size_t>(pad)]; };

    // What the closing loop needs to work out a note's level: its record, its sample entry and the
    // gain wanted.
    struct Level {
        std::size_t record;
        std::size_t entry;
        float gain;
    };
    std::vector<Level> levels;
    for (int j = 0; j < kClassicPads; ++j) {
        Pad const& pad = program.pads[static_cast<std::size_t>(j)];
        // A note plays one sample, so the first layer whose sample exists stands for the pad. If
        // that one turns out to have no audio, no other layer is tried.
        auto chosen = std::find_if(pad.layers.begin(), pad.layers.end(),
                                   [&](Layer const& l) { return l.sample != 0 && project.findSample(l.sample); });
        if (chosen == pad.layers.end())
            continue;
        Layer const& layer = *chosen;
        result.layersLeftOut += static_cast<std::int32_t>(pad.layers.size()) - 1;
        Sample const& s = *project.findSample(layer.sample);
        SampleAudio const* audio = pool.get(layer.sample);
        Piece pc;
        if (!audio || audio->channels == 0 || audio->frames() == 0 || !pieceOf(layer, s, audio->frames(), false, pc)) {
            // The other layers were counted above, so a pad of three layers adds up to three left
            // out.
            ++result.layersLeftOut;
            continue;
        }
        // 0 and 0 stands for the whole sample and must pass; any other range without frames is
        // skipped.
        if (!(pc.start == 0 && pc.end == 0) && pc.start >= pc.end)
            continue;
        auto const start = static_cast<std::int64_t>(pc.start);
        auto const end = static_cast<std::int64_t>(pc.end);
        // Pads that play the same frames of a sample share one entry and so one file.
        auto entry = std::find_if(pgm.samples.begin(), pgm.samples.end(), [&](ClassicSampleEntry const& e) {
            return e.sampleId == layer.sample && e.start == start && e.end == end;
        });
        if (entry == pgm.samples.end()) {
            // The table is full: the pad keeps its note, but its record stays at the defaults.
            // Pads that reuse an existing entry still get through.
            if (pgm.samples.size() >= static_cast<std::size_t>(maxEntries)) {
                ++result.padsLeftOut;
                continue;
            }
            std::string const base = stemOf(s, layer);
            int n = 1;
            auto used = [&](std::string const& stem) {
                return std::any_of(pgm.samples.begin(), pgm.samples.end(),
                                   [&](ClassicSampleEntry const& e) { return sameIgnoringCase(e.stem, stem); });
            };
            // Stems are made unique ignoring case, so two different samples named Kick and KICK
            // become "Kick" and "KICK~2".
            while (used(classicNumberedStem(base, n)))
                ++n;
            pgm.samples.push_back({layer.sample, start, end, classicNumberedStem(base, n), 100});
            // push_back may move the vector, so the iterator is taken afresh.
            entry = pgm.samples.end() - 1;
        }
        std::size_t const index = static_cast<std::size_t>(entry - pgm.samples.begin());
        float const g = std::max(pad.level * layer.gain, 0.0f);
        // A gain above 1 raises the level of the shared entry, up to 200: gains of 1.2 and 1.5 on
        // one entry leave it at 150.
        if (g > 1.0f)
            entry->level = std::max(entry->level, classicNearest(std::min(g, 2.0f) * 100.0f));
        // Records are ordered by note, not by pad.
        std::size_t const record = static_cast<std::size_t>(noteOf[static_cast<std::size_t>(j)] - kFirst);
        levels.push_back({record, index, g});

        ClassicNote& r = pgm.notes[record];
        r.sample = static_cast<std::int32_t>(index);
        // In tenths of a semitone: 2 semitones and 30 cents give 23.
        r.tune = classicNearest((layer.semitone * 100.0 + layer.cents) / 10.0);
        r.overlap = pad.trig == 2 ? 2 : pad.polyphony == 1 ? 1 : 0;
        std::vector<int> mutes;
        std::vector<int> plays;
        for (std::size_t t = 0; t < 4; ++t) {
            if (pad.cuts[t] >= 0 && pad.cuts[t] < kClassicPads)
                mutes.push_back(noteOfPad(pad.cuts[t]));
            if (pad.plays[t] >= 0 && pad.plays[t] < kClassicPads)
                plays.push_back(noteOfPad(pad.plays[t]));
        }
        // Targets are packed to the front, so a pad with just its third cut set fills muteNote1. 0
        // means none, and a third or fourth target finds no room.
        r.muteNote1 = mutes.size() > 0 ? mutes[0] : 0;
        r.muteNote2 = mutes.size() > 1 ? mutes[1] : 0;
        if (!plays.empty()) {
            r.mode = 1;
            r.note1 = plays[0];
            r.note2 = plays.size() > 1 ? plays[1] : 0;
        }
        if (pad.amp.ad) {
            r.decayMode = pad.amp.decayFromEnd ? 0 : 1;
            r.decay = classicEnvValue(curve, pad.amp.decay);
        } else {
            r.decayMode = 0;
            r.decay = classicEnvValue(curve, pad.amp.release);
        }
        r.attack = classicEnvValue(curve, pad.amp.attack);
        r.velToLevel = classicNearest(pad.velLvl * 100.0f);
        r.velToAttack = classicNearest(pad.velAtk * 100.0f);
        r.velToStart = classicNearest(pad.velStart * 100.0f);
        // With the filter off the note keeps the default filter values of its record.
        if (pad.ft != 0) {
            r.cutoff = classicCutoffValue(pad.fc);
            r.resonance = classicNearest(pad.fq * 15.0f);
            r.filterEnvAmount = classicNearest(pad.fenvAmt * 100.0f);
            r.filterAttack = classicEnvValue(curve, pad.fenv.attack);
            r.filterDecay = classicEnvValue(curve, pad.fenv.decay);
            r.velToCutoff = classicNearest(pad.fvel * 100.0f);
        }
        // Pad and layer pan are added before clamping: 0.5 and 0.75 give 1.0, stored as 100.
        r.pan = classicNearest(std::clamp(pad.pan + layer.pan, -1.0f, 1.0f) * 50.0f + 50.0f);
    }
    // The .SND level carries what a note's level cannot reach above unity.
    for (Level const& l : levels) {
        // Divides out what the entry's level already adds. At an entry level of 150 a gain of 1.5
        // gives a note level of 100 and a gain of 0.75 gives 50. Entry levels start at 100, so
        // this never divides by zero.
        float const level = static_cast<float>(pgm.samples[l.entry].level);
        pgm.notes[l.record].level = classicNearest(std::clamp(l.gain * 100.0f / level, 0.0f, 1.0f) * 100.0f);
    }
    return pgm;
}

ProgramSaveResult writeClassicPgm(Project const& project, Program const& program, AudioPool const& pool,
                                  std::string const& path, ProgramFormat format) {
    ProgramSaveResult r;
    switch (format) {
    case ProgramFormat::Mpc1000: writeMpc1000(project, program, pool, path, r); break;
    case ProgramFormat::Mpc2000xl: writeSndForm(project, program, pool, path, true, r); break;
    case ProgramFormat::Mpc3000: writeSndForm(project, program, pool, path, false, r); break;
    default: r.error = "no format"; break;
    }
    // Success means no error text. Pads or layers left out do not make the save fail; they show
    // only in the counts.
    r.ok = r.error.empty();
    return r;
}

}  // namespace orvl
