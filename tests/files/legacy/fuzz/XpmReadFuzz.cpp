// Feeds arbitrary bytes to the .xpm reader as a program file in a folder
// that holds one sample, kick.wav; checks that what it read holds together
// and stays in the format's ranges, then writes the program back and reads
// the written file again.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "files/JsonScan.h"
#include "files/Wav.h"
#include "files/legacy/XpmRead.h"
#include "files/legacy/XpmWrite.h"

namespace {

using namespace orvl;

// Makes the folder and its sample on the first call and returns the same path after that. The
// sample's 64 frames are relied on when the audio that was read is checked.
std::string scratchDir() {
    static std::string const dir = [] {
        std::string d = fuzz::scratchDir("xpmfuzz");
        std::vector<float> const kick(64, 0.25f);
        writeWav16(d + "/kick.wav", kick.data(), 64, 1, 44100);
        return d;
    }();
    return dir;
}

void check(bool ok, char const* what) { fuzz::check(ok, "xpm fuzz", what); }

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Whether a name goes into a file as it is: the writer puts U+FFFD for broken
// UTF-8, the two non-characters and control characters, so such a name reads
// back changed.
bool writtenAsIs(std::string const& text) {
    // Read as unsigned, since with a signed char no byte would ever be 0x80 or more and broken
    // UTF-8 would slip through.
    auto const* p = reinterpret_cast<unsigned char const*>(text.data());
    auto const* end = p + text.size();
    while (p < end) {
        if (*p >= 0x80) {
            // Gives the length of the sequence at p, or 0 if it is broken, so a good character is
            // stepped over whole.
            std::size_t const n = jsonread::utf8Length(p, end);
            // EF BF BE and EF BF BF are U+FFFE and U+FFFF, the two non-characters. EF BF BD, which
            // is U+FFFD itself, passes because it is written unchanged.
            if (n == 0 || (n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE))
                return false;
            p += n;
        } else {
            // Tab, line feed and carriage return are the control characters below 0x20 that XML
            // text may hold.
            if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r')
                return false;
            ++p;
        }
    }
    return true;
}

// Used for drum pads and for keygroups, which carry the same pad fields, so its limits have to
// suit both.
void checkPad(Pad const& pad, Project const& project) {
    check(pad.layers.size() <= 8, "more than eight layers");
    check(pad.trig <= 3 && pad.ft <= 29 && pad.lplay <= 2 && pad.outDest <= 2, "a pad mode out of range");
    check(pad.polyphony >= 0 && pad.polyphony <= 64 && pad.mg >= 0 && pad.mg <= 32, "a pad count out of range");
    // The level has no upper limit here, so it is tested for being finite instead.
    check(std::isfinite(pad.level) && pad.level >= 0.0f && within(pad.pan, -1.0f, 1.0f), "a pad level or pan");
    check(within(pad.fc, 19.99f, 20000.1f) && within(pad.velLvl, 0.0f, 1.0f), "a pad cutoff or velocity");
    check(pad.sampleBpm >= 20.0 && pad.sampleBpm <= 999.0 && within(pad.stretch, 50.0f, 200.0f), "a pad warp value");
    for (float s : pad.sends)
        check(within(s, 0.0f, 1.0f), "a send out of range");
    for (Envelope const* e : {&pad.amp, &pad.fenv})
        check(within(e->attack, 0.0f, 30.01f) && within(e->release, 0.0f, 30.01f) && within(e->sustain, 0.0f, 1.0f),
              "an envelope out of range");
    for (std::int16_t t : pad.cuts)
        check(t >= -1 && t <= 127, "a mute target out of range");
    for (Layer const& l : pad.layers) {
        // Each layer must name a sample of the project, even one whose file was not found: such a
        // sample stays in the list without audio.
        check(project.findSample(l.sample) != nullptr, "a layer on no sample of the file");
        check(l.velLow <= l.velHigh && l.velHigh <= 127 && l.lm <= 3, "a layer range");
        // The parts of a tuning must not pull against each other: one and a half semitones up is 1
        // and 50 cents, while 2 and -50 fails.
        check(l.cents > -100 && l.cents < 100 && (l.cents == 0 || l.semitone == 0 || (l.cents < 0) == (l.semitone < 0)),
              "a layer tuning");
        check(l.sliceN >= -2 && l.sliceN <= 127 && l.root >= -1 && l.gain >= 0.0f, "a layer value");
        // An end of 0 is accepted with any start. Otherwise the region must hold something, so a
        // start of 10 with an end of 10 fails.
        check(l.sliceEnd == 0 || l.sliceStart < l.sliceEnd, "a layer region");
        check(within(l.shape.ts, 0.0f, 1.0f) && within(l.shape.tl, 0.0f, 1.0f) && within(l.pan, -1.0f, 1.0f),
              "a layer tail or pan");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const dir = scratchDir();
    std::string const path = dir + "/in.xpm";
    if (!orvl::fuzz::writeInput(path, data, size))
        return 0;
    ProgramFile f = readXpmProgram(path, nullptr);
    // Tested before ok, so a refused file must carry the format too.
    check(f.format == ProgramFormat::Xpm, "the format is not .xpm");
    if (!f.ok) {
        check(!f.error.empty() && f.project.programs.empty() && f.audio.empty(), "a failure with a result");
        return 0;
    }
    check(f.project.programs.size() == 1, "not one program");
    Program const& p = f.project.programs.front();
    bool const keygroup = p.type == ProgramType::Keygroup;
    check(keygroup || p.type == ProgramType::Drum, "neither drum nor keygroup");
    // A keygroup program has 1 to 128 keygroups; a drum program must have none.
    check(keygroup ? p.keygroups.size() >= 1 && p.keygroups.size() <= 128 : p.keygroups.empty(), "keygroup count");
    check(f.project.name == p.name && p.voices >= 0 && p.voices <= 32, "program values");
    // Pads are checked for both program types, so those of a keygroup program must stay in range
    // as well.
    for (Pad const& pad : p.pads)
        checkPad(pad, f.project);
    for (Keygroup const& k : p.keygroups) {
        checkPad(k, f.project);
        // Both ends belong to the keygroup, so equal notes make a valid one-note range.
        check(k.lo <= k.hi, "a keygroup's notes");
    }
    AudioPool pool;
    for (auto const& [id, audio] : f.audio) {
        // The one sample beside in.xpm has 64 frames, so audio of another length can't be right.
        check(f.project.findSample(id) != nullptr && audio && audio->frames() == 64, "audio of no sample");
        pool.put(id, audio);
    }
    // Missing samples are listed by name, not id, so each one is looked up among the names of the
    // project's samples.
    for (std::string const& name : f.missing) {
        bool named = false;
        for (Sample const& s : f.project.samples)
            named = named || s.name == name;
        check(named, "a missing name that is no sample");
    }

    // Emptied before each write, so that the second read can't pick up files left by an earlier
    // input. The error code keeps both calls from throwing.
    std::string const out = dir + "/out";
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directory(out, ec);
    ProgramSaveResult const w = writeXpmProgram(f.project, p, pool, out + "/back.xpm");
    check(w.ok, "what was read could not be written");
    ProgramFile const back = readXpmProgram(out + "/back.xpm", nullptr);
    check(back.ok && back.project.programs.size() == 1, "what was written does not read back");
    Program const& b = back.project.programs.front();
    // Type and keygroup count must survive in any case. The name must match only if it can be
    // written unchanged: one with the byte 0x01 in it comes back different.
    check(b.type == p.type && (b.name == p.name || !writtenAsIs(p.name)) && b.keygroups.size() == p.keygroups.size(),
          "what was written reads back as another program");
    return 0;
}
