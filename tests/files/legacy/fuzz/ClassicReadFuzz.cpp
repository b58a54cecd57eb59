// Feeds arbitrary bytes to the classic program reader with a folder that
// holds two samples, KICK.SND (header name KICK) and snare.wav; checks that
// what it read holds together and stays in the layouts' ranges, then writes
// the program back in the form it was read in and reads that file again.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/legacy/ClassicRead.h"
#include "files/legacy/ClassicWrite.h"
#include "files/legacy/ProgramDispatch.h"
#include "files/legacy/Snd.h"

namespace {

using namespace orvl;
namespace fs = std::filesystem;

// Two folders kept apart, so that emptying the one for written files before each write leaves the
// two samples in the other untouched.
struct Scratch {
    std::string samples;  // the program's folder
    std::string saved;    // where it is written back
};

// Builds the folders and samples on the first call and hands the same static record to later
// inputs. The samples are written once and only read after that, so each input meets the same
// folder.
Scratch const& scratch() {
    static Scratch const s = [] {
        std::string const root = fuzz::scratchDir("classicfuzz");
        Scratch d{root + "/in", root + "/out"};
        fs::create_directories(d.samples);
        fs::create_directories(d.saved);
        SampleAudio kick;
        kick.data.assign(64, 0.25f);
        snd::Info info;
        info.name = "KICK";
        info.loopMode = 1;
        info.loopLength = 16;
        snd::write(d.samples + "/KICK.SND", kick, info);
        std::vector<float> const snare(96, -0.5f);
        // The 96 values are 48 frames of 2 channels, so this sample differs from KICK.SND in
        // channel count, length and rate.
        writeWav16(d.samples + "/snare.wav", snare.data(), 48, 2, 22050);
        syncCardHook() = [](std::string const&) {};  // nothing to flush in a scratch folder
        return d;
    }();
    return s;
}

void check(bool ok, char const* what) { fuzz::check(ok, "classic fuzz", what); }

// A NaN fails both comparisons, so it counts as out of range without a separate test.
bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Checks one pad against the ranges shared by the classic layouts. It needs the whole file record
// because layers name samples by id and slices by index into that sample.
void checkPad(Pad const& pad, ProgramFile const& f) {
    check(pad.layers.size() <= 4, "more than four layers");
    check(pad.trig == 0 || pad.trig == 2, "a trigger mode no layout has");
    check(pad.polyphony == 0 || pad.polyphony == 1, "a voice limit no layout has");
    check(pad.mg >= 0 && pad.mg <= 32, "a mute group out of range");
    check(within(pad.level, 0.0f, 1.0f) && within(pad.pan, -1.0f, 1.0f), "a pad level or pan");
    check(within(pad.velLvl, 0.0f, 1.0f) && within(pad.velAtk, 0.0f, 1.0f) && within(pad.velStart, 0.0f, 1.0f),
          "a velocity amount");
    check(pad.ft == 0 || pad.ft == 2 || pad.ft == 7 || pad.ft == 11 || pad.ft == 29, "a filter type");
    // The bounds lie just outside 20 and 20000, which leaves room for float rounding at either
    // end. The 30.01 for envelope times below does the same.
    check(std::isfinite(pad.fc) && pad.fc >= 19.99f && pad.fc <= 20000.1f, "a cutoff out of range");
    check(within(pad.fq, 0.0f, 1.0f) && within(pad.fenvAmt, 0.0f, 1.0f) && within(pad.fvel, 0.0f, 1.0f),
          "a filter amount");
    for (Envelope const* e : {&pad.amp, &pad.fenv})
        check(within(e->attack, 0.0f, 30.01f) && within(e->decay, 0.0f, 30.01f), "an envelope time");
    for (float s : pad.sends)
        check(within(s, 0.0f, 1.0f), "a send out of range");
    // Targets are pad indexes 0 to 63, or -1. Both lists hold the same kind of value, so one loop
    // covers them.
    for (auto const* targets : {&pad.cuts, &pad.plays})
        for (std::int16_t t : *targets)
            check(t >= -1 && t <= 63, "a target out of range");
    for (Layer const& l : pad.layers) {
        // May be null when the layer has no sample (id 0), so the slice check below tests it
        // before looking at the slices.
        Sample const* s = f.project.findSample(l.sample);
        check(l.sample == 0 || s != nullptr, "a layer on no sample of the file");
        check(l.velLow <= l.velHigh && l.velHigh <= 127, "a velocity range");
        // Tuning is split into whole semitones and a remainder under 100 cents, and both parts
        // must point the same way: -1 semitone with -30 cents passes, 1 semitone with -30 cents
        // fails.
        check(l.cents > -100 && l.cents < 100 && (l.cents == 0 || l.semitone == 0 || (l.cents < 0) == (l.semitone < 0)),
              "a layer tuning");
        check(std::isfinite(l.gain) && l.gain >= 0.0f && l.gain <= 2.0f, "a layer gain");
        // -1 means no slice. Otherwise the index must exist in the layer's own sample: with three
        // slices, 0 to 2 pass and 3 fails.
        check(l.sliceN == -1 || (s && l.sliceN >= 0 && static_cast<std::size_t>(l.sliceN) < s->slices.size()),
              "a slice the sample does not have");
    }
}

// Checks samples and audio in both directions: a sample either has audio that matches its frames
// or claims none, and audio must belong to a sample.
void checkSamples(ProgramFile const& f) {
    for (Sample const& s : f.project.samples) {
        auto it = f.audio.find(s.id);
        if (it == f.audio.end()) {
            check(s.file.empty() && s.frames == 0, "a sample without audio that claims some");
            continue;
        }
        check(s.frames == it->second->frames() && s.frames > 0, "a sample's frames");
        // An end of 0 stands for the last frame: with 64 frames it becomes 64, so the start may be
        // at most 63. The loop point counts only when a loop mode is set.
        std::uint64_t const end = s.end == 0 ? s.frames : s.end;
        check(end <= s.frames && s.start < end && (s.lm == 0 || s.loopAt < end), "a sample's points");
    }
    for (auto const& [id, audio] : f.audio)
        check(f.project.findSample(id) != nullptr && audio, "audio of no sample");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Larger inputs are dropped before they are copied or parsed.
    if (size > kClassicMaxFileBytes)
        return 0;
    Scratch const& dirs = scratch();
    std::vector<std::uint8_t> const bytes(data, data + size);
    ProgramFile const f = readClassicPgmBytes(bytes, dirs.samples, "Fuzz", nullptr);
    // A refused file must give a reason and leave no half-built program, sample or audio behind.
    if (!f.ok) {
        check(!f.error.empty() && f.project.programs.empty() && f.project.samples.empty() && f.audio.empty(),
              "a failure with a result");
        return 0;
    }
    // The write-back below uses this same format, so it must be one of the three by then.
    check(f.format == ProgramFormat::Mpc2000xl || f.format == ProgramFormat::Mpc3000 ||
              f.format == ProgramFormat::Mpc1000,
          "a format no reader has");
    // The front program is bound by reference next, so the count has to be checked first.
    check(f.project.programs.size() == 1 && f.project.programs.front().type == ProgramType::Drum, "not one drum program");
    check(f.missing.size() <= f.project.samples.size(), "missing more than named");
    Program const& p = f.project.programs.front();
    check(p.voices == 0 || p.voices == 1, "a program voice limit");
    for (int i = 0; i < Program::kPads; ++i) {
        // Pads past the first 64 must equal a default pad. They still go through checkPad, so the
        // defaults have to satisfy its ranges too.
        check(i < 64 || p.pads[static_cast<std::size_t>(i)] == Pad{}, "a pad past 64 set");
        checkPad(p.pads[static_cast<std::size_t>(i)], f);
    }
    checkSamples(f);

    // Written back in its own form and read again.
    for (auto const& e : fs::directory_iterator(dirs.saved))
        fs::remove(e.path());
    // The folder has just been emptied, so a sample found on the second read was written in this
    // run and is not left over from an earlier input.
    std::string const path = dirs.saved + "/BACK.PGM";
    // Holds the audio under the ids the project's layers use, which is how the writer is given it.
    AudioPool pool;
    for (auto const& [id, audio] : f.audio)
        pool.put(id, audio);
    ProgramSaveResult const w = writeClassicPgm(f.project, p, pool, path, f.format);
    // The program's own path must be the last entry in the list of written files.
    check(w.ok && !w.written.empty() && w.written.back() == path, "the program could not be written back");
    check(w.padsLeftOut == 0, "pads left out of a classic program");
    ProgramFile const again = readClassicPgm(path, nullptr);
    check(again.ok && again.format == f.format, "the written program does not read");
    // Holds even if the first read had missing samples: the written program must not name a sample
    // that has no file.
    check(again.missing.empty(), "a written sample is not found again");
    return 0;
}
