// A musician's random hands on the program itself: a headless run on a small
// project, fed seeded random input from three hands at once, as on the unit:
//  - the front panel (buttons and pads held for a while, encoder turns, knobs,
//    slider, volume; never the power key) at about twenty events a second;
//  - the External MIDI input (notes, CCs, bends, program changes, pressure,
//    clock, start/stop, song position, sysex, stray data bytes) at about three;
//  - the remote page, from a thread and a connection of its own, one request
//    at a time (keys, touches, the listings, /stats, /leds, the screen,
//    downloads, small WAV uploads into the card's Samples folder; never the
//    power key, reload, reboot or a program update) at about two a second.
// Every few seconds the remote page's picture must come back, so that a hang
// fails as a crash does (when the hands switched the remote page off in
// SETTINGS > USB, an errand switches it on again first); so must every
// remote request. At the end Ctrl-C must
// end the program with status 0, its log must hold no assertion, fatal signal
// or sanitizer report, and every project file on its storage must open.
//
//   ORVL_RANDOM_SEED     the seed (1 when unset); the run prints it
//   ORVL_RANDOM_SECONDS  how long the hands play (60 when unset)
//   ORVL_RANDOM_KEEP     a folder to keep the run's log, the event list of all
//                        three hands and the pictures checked in
//
// scripts/random-hands runs it from any seed for as long as asked.

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "LocalAsk.h"
#include "Notes.h"
#include "SplitMix.h"
#include "TempRoots.h"
#include "files/OrvlFile.h"
#include "files/ProjectPaths.h"
#include "files/Wav.h"
#include "files/xpj/ProjectFiles.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjLoad.h"
#include "hands/Errands.h"
#include "plugins/FxSlots.h"
#include "model/Project.h"
#include "plugins/NewProject.h"
#include "ui/ScreenId.h"

namespace orvl::test {
namespace {

constexpr char const* kProjectFile = "hands.orvl";
constexpr char const* kOlderFile = "Older.xpj";

std::uint64_t envNumber(char const* name, std::uint64_t fallback) {
    char const* v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    char* end = nullptr;
    unsigned long long const n = std::strtoull(v, &end, 10);
    return end && *end == '\0' ? n : fallback;
}

// --- the project ---------------------------------------------------------------------

bool writeSample(std::string const& path, std::vector<float> const& frames, unsigned channels) {
    return writeWav16(path, frames.data(), frames.size() / channels, channels, 44100);
}

Sample& addSample(Project& p, std::string const& name, std::size_t frames, unsigned channels) {
    Sample& s = p.samples.emplace_back();
    s.id = p.newId();
    s.name = name;
    s.file = name + ".wav";
    s.rate = 44100;
    s.ch = static_cast<std::uint16_t>(channels);
    s.frames = frames;
    return s;
}

// A few sampled pads (one waits for its key-up, one loops, one is sliced), a
// keygroup program, a built-in instrument program, two sequences and a song.
bool writeHandsProject(std::string const& folder, std::string& error) {
    SplitMix noise(7);
    std::vector<float> hit(4410), tone(44100), loop(2 * 88200);
    for (std::size_t i = 0; i < hit.size(); ++i)
        hit[i] = noise.uniform(-0.5f, 0.5f) * (1.0f - static_cast<float>(i) / static_cast<float>(hit.size()));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / 44100.0f);
    for (std::size_t i = 0; i < loop.size(); i += 2) {
        float const beat = static_cast<float>((i / 2) % 22050) / 22050.0f;
        loop[i] = loop[i + 1] = 0.3f * (1.0f - beat) * noise.uniform(-1.0f, 1.0f);
    }
    if (!writeSample(folder + "/hit.wav", hit, 1) || !writeSample(folder + "/tone.wav", tone, 1) ||
        !writeSample(folder + "/loop.wav", loop, 2)) {
        error = "can't write the samples into " + folder;
        return false;
    }
    Project p = newProject();
    p.bpm = 120.0;
    Sample& hitS = addSample(p, "hit", hit.size(), 1);
    Sample& toneS = addSample(p, "tone", tone.size(), 1);
    Sample& loopS = addSample(p, "loop", loop.size() / 2, 2);
    for (std::uint64_t at : {0u, 22050u, 44100u, 66150u})
        loopS.slices.push_back(at);
    std::uint32_t const hitId = hitS.id, toneId = toneS.id, loopId = loopS.id;

    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    kit.pads[0].layers.emplace_back().sample = hitId;
    kit.pads[1].layers.emplace_back().sample = hitId;
    kit.pads[1].trig = 1;  // sounds on the key-up
    kit.pads[2].layers.emplace_back().sample = loopId;
    kit.pads[2].layers[0].lov = true;
    kit.pads[2].layers[0].llm = 1;  // loops forward
    kit.pads[3].layers.emplace_back().sample = loopId;
    kit.pads[3].layers[0].sliceN = 1;
    kit.pads[4].layers.emplace_back().sample = toneId;
    kit.pads[4].mg = 1;
    kit.pads[5].layers.emplace_back().sample = hitId;
    kit.pads[5].mg = 1;
    std::uint32_t const kitId = kit.id;

    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    Keygroup& low = keys.keygroups.emplace_back();
    low.lo = 0;
    low.hi = 63;
    low.layers.emplace_back().sample = toneId;
    Keygroup& high = keys.keygroups.emplace_back();
    high.lo = 64;
    high.hi = 127;
    high.trig = 1;
    high.layers.emplace_back().sample = toneId;
    std::uint32_t const keysId = keys.id;

    Program& synth = p.addProgram("Synth", ProgramType::Plugin);
    synth.instrument = fxp::make("orvelin.orvelinpoly", false);
    std::uint32_t const synthId = synth.id;
    std::uint32_t const midiId = p.addProgram("Out", ProgramType::Midi).id;

    Sequence& one = p.addSequence("Verse");
    one.bars = 2;
    one.loop = true;
    one.loopStart = 0;
    one.loopEnd = 2;
    for (std::uint32_t program : {kitId, keysId, synthId, midiId}) {
        Track& t = one.tracks.emplace_back();
        t.id = p.newId();
        t.program = program;
        t.name = program == kitId ? "Drums" : program == keysId ? "Keys" : program == synthId ? "Synth" : "Out";
        for (std::uint32_t k = 0; k < 16; ++k)
            t.events.push_back(program == kitId ? noteAt(k * 480, k % 6, 120, 110)
                                                : noteAt(k * 480, 48 + (k * 5) % 36, 360, 90));
    }
    std::uint32_t const oneId = one.id;
    Sequence& two = p.addSequence("Chorus");
    two.bars = 1;
    two.bpm = 96.0;
    Track& t = two.tracks.emplace_back();
    t.id = p.newId();
    t.program = kitId;
    t.name = "Drums";
    for (std::uint32_t k = 0; k < 8; ++k)
        t.events.push_back(noteAt(k * 240, k % 4, 60, 100));
    Song& song = p.songs.emplace_back();
    song.name = "Song";
    song.steps = {SongStep{oneId, 2}, SongStep{two.id, 1}, SongStep{oneId, 1}};
    if (!saveProject(folder + "/" + kProjectFile, p, &error))
        return false;
    // The same project as the unit saves it, for Load Project, with an
    // auto-save that holds later changes, as after a crash.
    AudioPool pool;
    loadProjectAudio(p, folder, pool, nullptr, nullptr, 0);
    std::string const older = folder + "/" + kOlderFile;
    if (!exportXpj(p, pool, older, &error, nullptr, {}, nullptr))
        return false;
    p.bpm = 97.0;
    return exportXpj(p, pool, autoSaveFile(older), &error, nullptr, {}, nullptr);
}

// --- the hands ----------------------------------------------------------------------

// Seeded choices.
struct Dice {
    explicit Dice(std::uint64_t seed) : rng(seed) {}
    std::uint64_t below(std::uint64_t n) { return rng.next() % n; }
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1))); }
    template <class T, std::size_t N>
    T const& pick(T const (&items)[N]) {
        return items[below(N)];
    }

    SplitMix rng;
};

// Keys held down until their release is due: a key is not pressed again while held.
class Holds {
public:
    explicit Holds(std::size_t keys) : held_(keys, false) {}
    bool held(std::size_t key) const { return held_[key]; }
    void hold(std::size_t key, double until, std::vector<std::uint8_t> release) {
        held_[key] = true;
        releases_.push({until, key, std::move(release)});
    }
    // The releases due by `now` (ms from the start), and what they free.
    std::vector<std::uint8_t> due(double now) {
        std::vector<std::uint8_t> out;
        while (!releases_.empty() && releases_.top().at <= now) {
            Release const r = releases_.top();
            releases_.pop();
            out.insert(out.end(), r.bytes.begin(), r.bytes.end());
            held_[r.key] = false;
        }
        return out;
    }
    std::vector<std::uint8_t> all() { return due(1e300); }

private:
    struct Release {
        double at = 0;
        std::size_t key = 0;
        std::vector<std::uint8_t> bytes;
        bool operator>(Release const& o) const { return at > o.at; }
    };
    std::priority_queue<Release, std::vector<Release>, std::greater<Release>> releases_;
    std::vector<bool> held_;
};

// The front panel: buttons and pads tapped or held for a while, SHIFT with a
// pad or a key, encoder turns, knobs, slider, volume.
struct PanelHands : Dice {
    explicit PanelHands(std::uint64_t seed) : Dice(seed) {}

    // Mostly a tap, sometimes a hold of up to 2.5 s.
    double holdMs() { return below(10) < 7 ? between(40, 250) : between(250, 2500); }

    // The next event at `now` (ms): its bytes, and a release for later when it is held.
    std::vector<std::uint8_t> next(double now, std::string& what) {
        int const kind = between(0, 99);
        if (kind < 34) {
            // Any button but the power key; a third of them the soft keys and the push that work a screen.
            static constexpr char const* kWorking[] = {"soft1", "soft2", "soft3", "push"};
            std::uint8_t const b = static_cast<std::uint8_t>(
                below(3) == 0 ? buttonNote(pick(kWorking)) : kPanelButtons[below(std::size(kPanelButtons))].note);
            if (holds.held(b))
                return {};
            double const hold = holdMs();
            holds.hold(b, now + hold, {0x80, b, 0x00});
            what = "button " + std::to_string(b) + " held " + std::to_string(static_cast<int>(hold)) + " ms";
            return {0x90, b, 0x7F};
        }
        if (kind < 38) {
            // SHIFT held with a pad (the shortcuts) or a button.
            constexpr std::uint8_t kShift = 49;
            bool const withPad = below(3) != 0;
            int const pad = between(0, 15);
            std::uint8_t const b = kPanelButtons[below(std::size(kPanelButtons))].note;
            std::size_t const key = withPad ? 128 + static_cast<std::size_t>(pad) : b;
            if (holds.held(kShift) || holds.held(key) || b == kShift)
                return {};
            double const hold = between(60, 400);
            holds.hold(key, now + hold, withPad ? std::vector<std::uint8_t>{0x89, kPadNotes[pad], 0x00}
                                                : std::vector<std::uint8_t>{0x80, b, 0x00});
            holds.hold(kShift, now + hold + between(20, 300), {0x80, kShift, 0x00});
            what = "SHIFT with " + (withPad ? "pad " + std::to_string(pad + 1) : "button " + std::to_string(b)) +
                   " held " + std::to_string(static_cast<int>(hold)) + " ms";
            return withPad ? std::vector<std::uint8_t>{0x90, kShift, 0x7F, 0x99, kPadNotes[pad], 100}
                           : std::vector<std::uint8_t>{0x90, kShift, 0x7F, 0x90, b, 0x7F};
        }
        if (kind < 65) {
            int const pad = between(0, 15);
            std::uint8_t const n = kPadNotes[pad];
            if (holds.held(128 + static_cast<std::size_t>(pad)))
                return {};
            auto const velocity = static_cast<std::uint8_t>(between(1, 127));
            double const hold = holdMs();
            holds.hold(128 + static_cast<std::size_t>(pad), now + hold, {0x89, n, 0x00});
            what = "pad " + std::to_string(pad + 1) + " v" + std::to_string(velocity) + " held " +
                   std::to_string(static_cast<int>(hold)) + " ms";
            return {0x99, n, velocity};
        }
        if (kind < 80) {
            int const steps = between(1, 20) * (below(2) ? 1 : -1);
            what = "turn " + std::to_string(steps);
            return {0xB0, 100, static_cast<std::uint8_t>(steps >= 0 ? steps : 128 + steps)};
        }
        auto const v = static_cast<std::uint8_t>(between(0, 127));
        if (kind < 92) {
            int const k = between(1, 3);
            what = "knob " + std::to_string(k) + " " + std::to_string(v);
            return {0xB0, static_cast<std::uint8_t>(15 + k), v};
        }
        bool const slider = kind < 96;
        what = std::string(slider ? "slider " : "volume ") + std::to_string(v);
        return {0xB0, static_cast<std::uint8_t>(slider ? 20 : 19), v};
    }

    Holds holds{144};
};

std::string hexBytes(std::vector<std::uint8_t> const& bytes) {
    std::string out;
    char two[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%s%02X", out.empty() ? "" : " ", b);
        out += two;
    }
    return out;
}

// A keyboard, a controller and a clock on the External MIDI input, with the
// faults of a real cable: sysex left open, data bytes with no status, clock
// bytes inside a message.
struct MidiHands : Dice {
    explicit MidiHands(std::uint64_t seed) : Dice(seed) {}

    std::vector<std::uint8_t> next(double now, std::string& what) {
        std::vector<std::uint8_t> const bytes = make(now, what);
        if (!bytes.empty())
            what = "midi " + what + ": " + hexBytes(bytes);
        return bytes;
    }

    std::vector<std::uint8_t> make(double now, std::string& what) {
        int const kind = between(0, 99);
        // Mostly the first channels, where the project's tracks listen.
        auto const ch = static_cast<std::uint8_t>(below(4) != 0 ? below(4) : below(16));
        auto const data = [&] { return static_cast<std::uint8_t>(below(128)); };
        if (kind < 35) {
            auto const note = static_cast<std::uint8_t>(between(24, 108));
            std::size_t const key = ch * 128u + note;
            if (holds.held(key))
                return {};
            auto const velocity = static_cast<std::uint8_t>(between(1, 127));
            double const hold = between(20, 2000);
            // Note-off as its own status or as a note-on at velocity 0.
            holds.hold(key, now + hold,
                       below(2) ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x80 | ch), note, data()}
                                : std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x90 | ch), note, 0});
            what = "note held " + std::to_string(static_cast<int>(hold)) + " ms";
            if (below(8) == 0) {
                what += ", a clock inside";
                return {static_cast<std::uint8_t>(0x90 | ch), 0xF8, note, velocity};
            }
            return {static_cast<std::uint8_t>(0x90 | ch), note, velocity};
        }
        if (kind < 50) {
            static constexpr std::uint8_t kNamed[] = {1, 7, 10, 11, 64, 74, 120, 121, 123};
            auto const cc = below(2) ? kNamed[below(sizeof kNamed)] : static_cast<std::uint8_t>(below(120));
            what = "cc";
            return {static_cast<std::uint8_t>(0xB0 | ch), cc, data()};
        }
        if (kind < 60) {
            what = "bend";
            return {static_cast<std::uint8_t>(0xE0 | ch), data(), data()};
        }
        if (kind < 65) {
            what = "program change";
            return {static_cast<std::uint8_t>(0xC0 | ch), data()};
        }
        if (kind < 70) {
            what = "pressure";
            if (below(2))
                return {static_cast<std::uint8_t>(0xD0 | ch), data()};
            return {static_cast<std::uint8_t>(0xA0 | ch), data(), data()};
        }
        if (kind < 80) {
            what = "clock";
            return std::vector<std::uint8_t>(static_cast<std::size_t>(between(1, 24)), 0xF8);
        }
        if (kind < 85) {
            static constexpr std::uint8_t kTransport[] = {0xFA, 0xFB, 0xFC};
            if (below(4) == 0) {
                what = "song position";
                return {0xF2, data(), data()};
            }
            what = "transport";
            return {kTransport[below(sizeof kTransport)]};
        }
        if (kind < 92) {
            std::vector<std::uint8_t> bytes{0xF0};
            for (int n = between(0, 40); n > 0; --n)
                bytes.push_back(data());
            bool const open = below(4) == 0;
            if (!open)
                bytes.push_back(0xF7);
            what = open ? "sysex left open" : "sysex";
            return bytes;
        }
        what = "stray data";
        std::vector<std::uint8_t> bytes;
        for (int n = between(1, 4); n > 0; --n)
            bytes.push_back(data());
        return bytes;
    }

    Holds holds{16 * 128};
};

// The remote page's hands: one request at a time on a connection of its own.
struct RemoteHands : Dice {
    struct Ask {
        std::string method, target, body;
        int pauseAfterMs = 0;
    };

    RemoteHands(std::uint64_t seed, std::string scratch, std::string card)
        : Dice(seed), scratch(std::move(scratch)), card(std::move(card)) {}

    // Every key word but the power key; shift reaches them as "s_" words.
    static constexpr char const* kWords[] = {
        "up",      "down",   "enter", "push",  "lenter", "f1",     "f2",     "f3",     "plus",    "minus",
        "bank",    "seq",    "tap",   "mute",  "noterepeat",       "erase",  "play",   "stop",    "rec",
        "sample",  "chop",   "loop",  "levels", "srec",  "knobfx", "padfx",  "sselect", "ssave",  "back",
        "tempo"};
    // The keys held for a while: their down and up words.
    static constexpr char const* kHeld[][2] = {{"bankdown", "bankup"}, {"seqdown", "sequp"},   {"tapdown", "tapup"},
                                               {"mutedown", "muteup"}, {"nrdown", "nrup"},     {"erasedown", "eraseup"},
                                               {"loopdown", "loopup"}, {"encdown", "encup"},   {"f1d", "f1u"},
                                               {"f2d", "f2u"},         {"f3d", "f3u"}};
    static constexpr char const* kSamples[] = {"Hands/hit.wav", "Hands/tone.wav", "Hands/loop.wav"};

    std::string token() {
        int const kind = between(0, 99);
        if (kind < 40)
            return pick(kWords);
        if (kind < 55)
            return std::string("s_") + pick(kWords);
        std::string const pad = std::to_string(between(1, 16)) + ":" + std::to_string(between(1, 127));
        if (kind < 68)
            return "pad" + pad;
        std::string const hold = " wait" + std::to_string(between(20, 1500)) + " ";
        if (kind < 75)
            return "paddown" + pad + hold + "padup" + pad.substr(0, pad.find(':'));
        if (kind < 82) {
            auto const& held = pick(kHeld);
            return held[0] + hold + held[1];
        }
        if (kind < 92) {
            static constexpr char kOps[] = {'=', '+', '-'};
            return "k" + std::to_string(between(0, 2)) + kOps[below(3)] + std::to_string(between(0, 127));
        }
        return "sl" + std::to_string(between(0, 127));
    }

    // A small valid WAV, as a computer would upload it.
    std::string wav() {
        unsigned const channels = static_cast<unsigned>(between(1, 2));
        std::size_t const frames = static_cast<std::size_t>(between(64, 4000));
        float const step = 2.0f * 3.14159265f * static_cast<float>(between(50, 2000)) / 44100.0f;
        std::vector<float> samples(frames * channels);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * std::sin(step * static_cast<float>(i / channels));
        std::string const path = scratch + "/upload.wav";
        if (!writeWav16(path, samples.data(), frames, static_cast<std::uint16_t>(channels), below(2) ? 44100 : 48000))
            return {};
        return readAll(path);
    }

    Ask touchPoint(char const* word, int x, int y) {
        return {"POST", "/touch", std::string(word) + " " + std::to_string(x) + " " + std::to_string(y), between(10, 120)};
    }

    // Quiet while the panel's hands run an errand: no keys or touches then, but a drag's lift.
    Ask next(bool quiet = false) {
        if (!pending.empty()) {
            Ask a = std::move(pending.front());
            pending.erase(pending.begin());
            return a;
        }
        int const kind = quiet ? between(45, 99) : between(0, 99);
        int const pause = between(100, 900);
        if (kind < 30) {
            std::string body = token();
            for (int n = between(0, 3); n > 0; --n)
                body += " " + token();
            return {"POST", "/keys", body, pause};
        }
        if (kind < 45) {
            // A press in the soft-key row, the knob band or the field, a drag, the lift.
            int const band = between(0, 2);
            int const x = between(0, 319);
            int y = band == 0 ? between(0, 27) : band == 1 ? between(188, 239) : between(28, 187);
            pending.push_back(touchPoint("down", x, y));
            for (int n = between(0, 3); n > 0; --n) {
                y = std::clamp(y + between(-60, 60), 0, 239);
                pending.push_back(touchPoint("move", x, y));
            }
            pending.push_back(touchPoint("up", x, y));
            pending.back().pauseAfterMs = pause;
            return next();
        }
        if (kind < 55)
            return {"GET", "/stats", {}, pause};
        if (kind < 65)
            return {"GET", "/leds", {}, pause};
        if (kind < 70)
            return {"GET", "/screen", {}, pause};
        if (kind < 80) {
            static constexpr char const* kListings[] = {"/ls?root=card&path=",        "/ls?root=card&path=Hands",
                                                        "/ls?root=card&path=Samples", "/ls?root=internal&path=",
                                                        "/plugins",                   "/info",
                                                        "/status",                    "/log"};
            if (below(8) == 0)
                return {"GET", "/file?path=" + card + "/" + pick(kSamples), {}, pause};
            return {"GET", pick(kListings), {}, pause};
        }
        if (kind < 90) {
            std::string path;
            switch (below(5)) {
            case 0: path = "Hands"; break;
            case 1: path = std::string("Hands/") + kProjectFile; break;
            case 2: path = "Samples/hands-" + std::to_string(below(6)) + ".wav"; break;
            default: path = pick(kSamples); break;
            }
            return {"GET", "/dl?root=card&path=" + path, {}, pause};
        }
        // Into a folder of their own, never over the project.
        return {"PUT", "/put?root=card&path=Samples/hands-" + std::to_string(below(6)) + ".wav", wav(), pause};
    }

    std::string scratch, card;
    std::vector<Ask> pending;
};

// --- the remote page -----------------------------------------------------------------

// One reply of the server to the screen's picture, whole ("" when none came).
std::string askScreen(int port) {
    return askLocal(port, "GET /screen?now HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n", 120);
}

// The screen's picture; "" with the last reply's first line in `why` when none
// came. The server gives the main loop a few seconds before it answers that the
// picture is late, and a sanitizer's build may be that slow for a moment: only a
// main loop that answers no ask for two minutes counts as hung. A picture
// refused because SETTINGS > USB has the remote page's switches off (the
// hands went there) is "" at once, with `switchedOff` set.
std::string screenPicture(int port, std::string& why, bool& switchedOff) {
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    switchedOff = false;
    for (;;) {
        std::string const reply = askScreen(port);
        std::size_t const body = reply.find("\r\n\r\n");
        if (body != std::string::npos && reply.compare(body + 4, 4, "\x89PNG") == 0)
            return reply.substr(body + 4);
        why = reply.empty() ? "no reply" : reply.substr(0, reply.find("\r\n")) + ": " +
                                               (body == std::string::npos ? "" : reply.substr(body + 4));
        if (reply.rfind("HTTP/1.0 403", 0) == 0 && why.find("is off (SETTINGS > USB)") != std::string::npos) {
            switchedOff = true;
            return {};
        }
        if (std::chrono::steady_clock::now() > until)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The first line of the log that tells of a fault; "" when none does.
std::string faultLine(std::string const& log) {
    static char const* const kMarks[] = {"FATAL signal",    "Assertion",         "AddressSanitizer",
                                         "LeakSanitizer",   "ThreadSanitizer",   "UndefinedBehaviorSanitizer",
                                         "runtime error:",  "[orvelin] BUG:",    "terminate called"};
    std::size_t first = std::string::npos;
    for (char const* mark : kMarks)
        first = std::min(first, log.find(mark));
    if (first == std::string::npos)
        return {};
    std::size_t const start = log.rfind('\n', first);
    std::size_t const end = log.find('\n', first);
    std::size_t const from = start == std::string::npos ? 0 : start + 1;
    return log.substr(from, end == std::string::npos ? end : end - from);
}

// The first project file under the run's storage that does not open, with why; "" when all do.
std::string unreadableProject(std::string const& folder) {
    std::error_code ec;
    for (char const* root : {"/card", "/internal"})
        for (auto it = std::filesystem::recursive_directory_iterator(folder + root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::string const ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".xpj" && ext != ".orvl"))
                continue;
            ProjectRead const read = readProjectFile(it->path().string());
            if (!read.ok)
                return it->path().string() + ": " + read.error;
        }
    return {};
}

// The child's resident memory, for the kept event list (-1 when unknown).
long residentMb(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = -1;
    if (!(statm >> pages >> resident))
        return -1;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

std::string tail(std::string const& text, std::size_t bytes) {
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

std::string stampAt(double ms) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.3f ", ms / 1000.0);
    return stamp;
}

// The event list, written by the panel's and the remote page's threads.
class Events {
public:
    std::size_t add(std::string line) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(std::move(line));
        return lines_.size() - 1;
    }
    void append(std::size_t at, std::string const& text) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_[at] += text;
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// One request from the remote hands; the reply's status line ("" when none came).
std::string remoteAsk(int port, RemoteHands::Ask const& a) {
    std::string request = a.method + " " + a.target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (a.method != "GET")
        request += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
    request += "\r\n" + a.body;
    // A request waits at most a few seconds for the main loop; beyond two minutes it hangs.
    std::string const reply = askLocal(port, request, 120);
    return reply.substr(0, reply.find("\r\n"));
}

// A few words of a request for the event list.
std::string describe(RemoteHands::Ask const& a) {
    std::string what = "remote " + a.method + " " + a.target;
    if (a.target == "/keys" || a.target == "/touch")
        what += " \"" + a.body + "\"";
    else if (!a.body.empty())
        what += " (" + std::to_string(a.body.size()) + " bytes)";
    return what;
}

// --- the errands ----------------------------------------------------------------------

// Where a musician goes on the panel (hands/Errands.h has the words), each
// from the Main screen. The Main screen's places are Sequence, Now, Track,
// Program and the live panel, turn-9 the first; the project window's rows
// move down by one and two once the project has a file, hence two ways to
// its lower rows.
std::vector<Errand> const& handsErrands() {
    // A browser on the card's Hands folder, wherever it opened.
    std::string const toCard = " ?k:INTERNAL turn-40 push";
    std::string const loadOlder = " S+pad16 =projectWindow turn-9 push =projectBrowse" + toCard +
                                  " turn+40 push =w:LOAD_PROJECT/5 k:DO_IT =autoSaveFound/10 k:IGNORE =!projectLoad/60 =main";
    std::string const newProject = " push =w:NEW_PROJECT/5 k:DO_IT =main wait1000";
    std::string const window = "home S+pad16 =projectWindow turn-9";
    // The Main screen's first sequence and its track (0 the first: Drums, Keys, Synth, Out), the place left on Track.
    auto const track = [](int n) {
        return " turn-9 push turn-9 push turn+2 push wait300 turn-9" + (n ? " turn+" + std::to_string(n) : "") +
               " wait300 push";
    };
    // An armed recorder let go of while it still waits for a signal, then the
    // knobs swept to pick up the threshold (then Off) and the length (then
    // free) wherever they were left. Armed with nothing to wait for, F3 starts
    // a take instead: the second try, from the Main screen again, finds it ended.
    std::string const sampleRecord =
        "home samplerecord =sampleRecord if:ARMED:soft3 knob1=0 knob1=40 knob1=80 knob1=127 knob1=80 knob1=40 "
        "knob1=0 knob3=0 knob3=64 knob3=127 knob3=64 knob3=0 cycle2:REAR_L+R ?k:ARM ?k:RECORD pad2 wait1500 k:STOP "
        "=keepSample/10 k:KEEP";
    static std::vector<Errand> const list = {
        {"new-project", {window + " turn+2" + newProject + loadOlder, window + " turn+4" + newProject + loadOlder}},
        {"save-project-as",
         {window + " turn+1 push =projectSave/5 k:SAVE ?ok:* =!diskJob/60",
          window + " turn+2 push =projectSave/5 k:SAVE ?ok:* =!diskJob/60"}},
        {"sd-card", {window + " turn+9 push =sdAccess soft1"}},
        // Save Project and Save Preview are there once the project has a file: one saved as first, or a file already.
        {"save-and-preview",
         {window + " turn+1 push =projectSave/5 k:SAVE ?ok:* =!diskJob/60 S+pad16 =projectWindow turn-9 turn+3 push "
                   "?ok:SAVE_PREVIEW =render/5 =!render/60",
          window + " turn+1 push wait500 =!diskJob/60 S+pad16 =projectWindow turn-9 turn+3 push ?ok:SAVE_PREVIEW "
                   "=render/5 =!render/60"}},
        {"default-template",
         {window + " turn+3 push ?ok:SAVE_AS_DEFAULT =!diskJob/60 S+pad16 =projectWindow turn-9 turn+4 push "
                   "=w:CLEAR_DEFAULT/5 k:DO_IT",
          window + " turn+5 push ?ok:SAVE_AS_DEFAULT =!diskJob/60 S+pad16 =projectWindow turn-9 turn+6 push "
                   "=w:CLEAR_DEFAULT/5 k:DO_IT"}},
        {"rename", {"home turn-9 long:push =nameEntry/5 pad5 pad6 2x:pad7 turn+1 pad8 k:DO_IT =main"}},
        {"tempo", {"home down:taptempo =tempo turn+3 turn-2 up:taptempo =main down:soft1 =tempo turn+1 up:soft1 =main"}},
        {"metronome", {"home down:shift down:taptempo =metronome up:taptempo up:shift turn+1 push turn+1 push soft1 =main"}},
        {"sequence-loop", {"home down:loop =sequenceLoop up:loop turn+1 push turn+1 push soft1 =main"}},
        {"next-sequence", {"home down:seq =nextSequence pad2 up:seq =main"}},
        {"grid-and-step-edit",
         {"home S+seq =gridEdit pad1 pad5 turn+3 soft3 S+seq =stepEdit turn+1 k:INSERT turn+2 push turn+1 push"}},
        {"song", {"home S+pad12 =song pad1 pad2 turn+1 k:INSERT play wait1500 stop S+soft1 =actions push turn+?2 push k:DO_IT ?ok:* wait500"}},
        {"midi-config", {"home S+pad8 =midiConfig turn+1 push turn+1 push soft1"}},
        {"mixer-effect",
         {"home S+pad5 =mixer 6*S+turn-1 S+turn+1 2x:push =fxBrowse/5 turn+1 push turn+?6 k:DO_IT =mixer k:EDIT "
          "=fxSlot S+soft2 =fxPresets soft1 =fxSlot soft1"}},
        {"mixer-pages", {"home S+pad5 =mixer turn-20 6*S+turn+1 push =compressor/5 soft1 =mixer soft2 soft2 soft2 soft2 turn+2"}},
        {"program-edit",
         {"home" + track(0) + " sample =programEdit cycle1:PAD cycle2:SAMPLES push =samplePick/5 turn+1 k:PREVIEW k:SELECT "
          "=programEdit soft2 soft2 soft3 soft1 soft2 soft3 soft1 S+soft1 =actions soft1"}},
        {"keygroup-edit", {"home" + track(1) + " sample =programEdit soft1 soft2 soft2 soft3 soft1 soft2 soft2 soft3"}},
        {"plugin-program",
         {"home" + track(2) + " sample =pluginProgram push turn+1 =fxBrowseInstrument/5 ?k:BACK ?k:CANCEL "
          "=pluginProgram k:EDIT"}},
        {"midi-program", {"home" + track(3) + " sample =midiProgram turn+1 push turn+1 push soft1"}},
        {"add-program", {"home turn-9 turn+2 k:ADD_TRACK turn+1 k:ADD_PGM =addProgram turn+1 push turn+2 push k:DO_IT =main"}},
        {"program-save-and-load",
         {"home" + track(0) + " turn+1 S+soft2 =programSave k:SAVE ?ok:* =!diskJob/60 =main k:LOAD_PGM =programBrowse "
          "turn+40 push =programLoad/8 =!programLoad/60"}},
        {"sequence-save-and-load",
         {"home turn-9 S+soft2 =sequenceSave k:SAVE ?ok:* =!diskJob/60 =main k:LOAD_SEQ =sequenceBrowse turn+40 push "
          "wait1500"}},
        {"track-edit", {"home turn-9 turn+2 2x:push =trackEdit turn+1 push turn+1 push soft1"}},
        {"sequence-actions", {"home turn-9 S+soft1 =actions push turn+?6 push k:DO_IT"}},
        {"track-actions", {"home" + track(1) + " S+soft1 =actions push turn+4 push k:DO_IT =actions/5 k:DO_IT"}},
        {"load-sample", {"home sampleselect =sampleSelect" + toCard + " turn+1 push =loadSample pad3 soft3 =!loadSample"}},
        {"save-sample", {"home S+sampleselect =saveSamplePick turn+1 k:CONTINUE =sampleSave k:SAVE ?ok:* =!diskJob/60"}},
        {"sample-process",
         {"home S+pad13 =sampleEdit k:PROCESS =process push turn+?19 push turn+1 k:DO_IT ?ok:* =!process/30"}},
        {"sample-list",
         {"home S+pad13 =sampleEdit k:SAMPLE =sampleList turn+1 push =sampleEdit if:CONVERT:chop S+soft2 =actions/5 "
          "k:DO_IT"}},
        {"chop-and-convert", {"home S+pad13 =sampleEdit ifnot:CONVERT:chop k:CONVERT =convert k:DO_IT =sampleEdit loop =w:*/5 soft1"}},
        {"sample-record", {sampleRecord, sampleRecord}},
        {"pad-perform",
         {"home 2x:16levels =padPerform k:EDIT =chordBuilder soft1 =padPerform k:LAYOUT turn-9 turn+3 S+turn+1 "
          "2x:push =progressionPick/5 turn+1 soft1 =padPerform 16levels"}},
        {"sixteen-levels", {"home S+16levels =w:16_LEVELS k:DO_IT =nw 16levels"}},
        {"q-links", {"home padfx =qlinks push =qlinkSlot push =qlinkPick/5 soft1 soft1 soft1"}},
        {"flex-beat", {"home S+padfx =flexBeat pad1 pad2 soft2 soft1"}},
        // SETTINGS' eleven pages in order, Playback first; the USB page only looked at, so that the remote page keeps its switches.
        {"settings-pages",
         {"home S+sample =settings turn-20 push wait200 turn+1 push turn+1 push soft1 turn+1 push =metronome soft1 "
          "=settings turn+1 push =midiConfig soft1 =settings turn+1 push wait200 push turn+1 push soft1 turn+1 push "
          "wait200 push =folderPick/5 soft1 soft1 turn+1 push wait200 soft1"}},
        {"settings-themes-and-games",
         {"home S+sample =settings turn-20 turn+6 push wait200 turn+3 push =settings k:COPY k:EDIT knob1=100 turn+1 "
          "k:SAVE soft1 soft1 soft1 turn+1 push wait300 soft1 turn+1 push wait200 soft1 turn+1 push wait200 "
          "k:RESET_PEAKS soft1 turn+1 push wait200 2x:soft3 =gameMenu k:BREAKOUT =breakout/5 wait1000 soft1 "
          "=gameMenu k:SIMON =simon/5 pad1 pad2 soft1"}},
        {"mixdown-to-pool", {"home S+pad11 =resample k:MIXDOWN turn+9 k:CONTINUE =render/5 =!render/60"}},
        {"mixdown-to-pad", {"home" + track(0) + " S+pad11 =resample k:MIXDOWN turn-9 turn+1 k:CONTINUE pad9 k:DO_IT =render/5 =!render/60"}},
        // From the first sequence: the one shown may be a new one with no notes, which has no stems.
        {"stems-to-disk",
         {"home turn-9 push turn-9 push S+pad11 =resample k:STEMS pad1 pad2 k:CONTINUE turn-9 k:CONTINUE =folderPick/5 k:SAVE ?ok:* =render/5 "
          "=!render/60"}},
        {"time-correct", {"home S+pad14 =w:*/5 turn+1 k:DO_IT"}},
    };
    return list;
}

// The remote page's two switches on again, on the USB page of SETTINGS
// (the eighth entry), where the hands turned them off: each row edited one step
// to the right (On), then back to the page list.
Errand const& switchesOnErrand() {
    static Errand const on{"remote-switches-on",
                           {"home S+sample =settings turn-20 turn+7 push wait200 push turn+1 push turn+1 push turn+1 "
                            "push soft1"}};
    return on;
}

// The seed's errands in order: six seeds in a row start at six places along the
// list, so that together they run all of it, each going on from there as time allows.
std::vector<Errand const*> errandPlan(std::uint64_t seed, std::string const& only) {
    std::vector<Errand> const& list = handsErrands();
    std::vector<Errand const*> plan;
    if (!only.empty()) {
        for (Errand const& e : list)
            if (("," + only + ",").find("," + e.name + ",") != std::string::npos)
                plan.push_back(&e);
        return plan;
    }
    std::size_t const share = (list.size() + 5) / 6;
    std::size_t const first = static_cast<std::size_t>((seed + 5) % 6) * share;
    for (std::size_t i = 0; i < list.size(); ++i)
        plan.push_back(&list[(first + i) % list.size()]);
    return plan;
}

// What the seed opened, from the trail: printed, and with ORVL_RANDOM_KEEP
// written one item a line to seed-N.opened there, for scripts/random-hands'
// union over its seeds.
void report(std::uint64_t seed, Trail const& trail, ErrandRunner const& errands) {
    // Two kinds are no screen's own: programSpare is kept free, and the
    // progression convert is an action menu (kind actions) of its own class.
    auto const opened = [&trail](std::string const& name) {
        if (name == "convertProgression")
            return std::any_of(trail.screens.begin(), trail.screens.end(), [](std::string const& s) {
                return s.rfind("actions ConvertProgressionScreenA", 0) == 0;
            });
        return name == "programSpare" || trail.kinds.count(name) != 0;
    };
    std::set<std::string> reached = trail.kinds;
    std::vector<std::string> notOpened;
    for (int id = 0; id < 128; ++id)
        if (std::string const name = screenName(ScreenId(id)); !name.empty() && !opened(name))
            notOpened.push_back(name);
        else if (name == "convertProgression")
            reached.insert(name);
    auto const joined = [](auto const& items, char const* quote) {
        std::string out;
        for (std::string const& item : items)
            out += (out.empty() ? "" : ", ") + (quote + item + quote);
        return out;
    };
    auto const line = [&](char const* what, std::size_t n, std::string const& items) {
        std::printf("random hands: seed %llu %s (%zu): %s\n", static_cast<unsigned long long>(seed), what, n,
                    items.c_str());
    };
    line("opened screens", reached.size(), joined(reached, ""));
    line("never opened", notOpened.size(), joined(notOpened, ""));
    line("screens by class and menu title", trail.screens.size(), joined(trail.screens, ""));
    line("opened windows", trail.windows.size(), joined(trail.windows, "\""));
    line("pressed soft keys", trail.presses.size(), joined(trail.presses, ""));
    line("errands done", errands.done.size(), joined(errands.done, ""));
    line("errands ended early", errands.failed.size(), joined(errands.failed, ""));
    std::fflush(stdout);
    if (char const* keep = std::getenv("ORVL_RANDOM_KEEP"); keep && *keep) {
        std::ofstream out(std::string(keep) + "/seed-" + std::to_string(seed) + ".opened");
        for (std::string const& k : reached)
            out << "screen " << k << "\n";
        for (std::string const& k : notOpened)
            out << "missing " << k << "\n";
        for (std::string const& k : trail.screens)
            out << "class " << k << "\n";
        for (std::string const& k : trail.windows)
            out << "window \"" << k << "\"\n";
        for (std::string const& k : trail.presses)
            out << "key " << k << "\n";
        for (std::string const& k : errands.done)
            out << "errand " << k << "\n";
    }
}

TEST(RandomHands, TheProgramSurvivesSeededPanelRemoteAndMidiInput) {
    std::uint64_t const seed = envNumber("ORVL_RANDOM_SEED", 1);
    std::uint64_t const seconds = envNumber("ORVL_RANDOM_SECONDS", 60);
    std::printf("random hands: seed %llu for %llu s (ORVL_RANDOM_SEED=%llu to run it again)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seconds),
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    TempDir dir;
    std::string const folder = dir.path().string();
    std::filesystem::create_directories(folder + "/card/Hands");
    std::filesystem::create_directories(folder + "/internal");  // the unit's own storage, where saves go first
    std::filesystem::create_directories(folder + "/scratch");
    std::string error;
    ::setenv("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE, 1);
    ASSERT_TRUE(writeHandsProject(folder + "/card/Hands", error)) << error;
    auto env = headlessEnv(folder);
    env["ORVL_REMOTE"] = "1";
    // The input log tells the hands which screen is on top (the trail).
    env["ORVL_LOG_INPUT"] = "1";
    // The unit's stock project, which every save and New Project build on.
    env["ORVL_XPJ_SKELETON"] = ORVL_SKELETON_FILE;
    ChildRun run(folder, env, {folder + "/card/Hands/" + kProjectFile});
    int const port = run.remotePort();
    ASSERT_NE(port, 0) << tail(run.log(), 4000);
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << tail(run.log(), 4000);
    int const panel = ::open((folder + "/panel").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(panel, 0);
    int const midiIn = ::open((folder + "/midi-in").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(midiIn, 0);
    Trail trail(folder + "/orvelin.log");
    Lights lights(folder + "/panel-lights");

    // Each hand its own numbers from the seed, so that one hand's choices don't shift another's.
    SplitMix seeds(seed);
    seeds.next();
    PanelHands hands(seed);
    MidiHands midi(seeds.next());
    RemoteHands remote(seeds.next(), folder + "/scratch", folder + "/card");
    Dice errandDice(seeds.next());
    ErrandRunner errands([&errandDice](int lo, int hi) { return errandDice.between(lo, hi); });
    // ORVL_RANDOM_ERRANDS: only these errands, one after another, and no random input meanwhile.
    std::string const only = std::getenv("ORVL_RANDOM_ERRANDS") ? std::getenv("ORVL_RANDOM_ERRANDS") : "";
    std::vector<Errand const*> const plan = errandPlan(seed, only);
    std::size_t planned = 0;
    double nextErrand = only.empty() ? 1500 : 0;
    std::atomic<bool> quietRemote{!only.empty()};
    Events events;
    auto const start = std::chrono::steady_clock::now();
    auto const msSinceStart = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // A program that stopped on a fault leaves its pipes with no reader: a write
    // there must say so, not end the driver before it reports (the program
    // itself was started with the signal as it was).
    ::signal(SIGPIPE, SIG_IGN);
    // False when the program has gone.
    auto const send = [&](int fd, std::vector<std::uint8_t> const& bytes) {
        // The program holds its end open and drains it every pass; a full pipe is retried.
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t const n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n > 0)
                at += static_cast<std::size_t>(n);
            else if ((n < 0 && errno == EPIPE) || run.exited())
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };

    // The panel's messages sent (each a status byte), for the errands to know when the program has read them all.
    std::uint64_t panelSent = 0;
    auto const sendPanel = [&](std::vector<std::uint8_t> const& bytes) {
        panelSent += static_cast<std::uint64_t>(std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x80; }));
        return send(panel, bytes);
    };
    std::uint64_t lastRead = 0;
    double lastReadAt = 0;

    // The remote hands play from a thread of their own until the panel's time is up.
    std::atomic<bool> remoteInput{false};  // a key script or a touch under way
    std::atomic<bool> stopRemote{false};
    std::mutex remoteMutex;
    std::string remoteFailure;
    std::thread remoteThread([&] {
        while (!stopRemote.load()) {
            RemoteHands::Ask const a = remote.next(quietRemote.load());
            std::size_t const line = events.add(stampAt(msSinceStart()) + describe(a));
            bool const input = a.target == "/keys" || a.target == "/touch";
            remoteInput.store(input);
            std::string const status = remoteAsk(port, a);
            remoteInput.store(false);
            events.append(line, " -> " + (status.empty() ? std::string("no reply") : status));
            if (status.empty()) {
                std::lock_guard<std::mutex> hold(remoteMutex);
                remoteFailure = "the remote server gave no reply to " + describe(a);
                return;
            }
            for (int left = a.pauseAfterMs; left > 0 && !stopRemote.load(); left -= 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 50)));
        }
    });
    auto const remoteFailed = [&] {
        std::lock_guard<std::mutex> hold(remoteMutex);
        return remoteFailure;
    };

    double nextCheck = 3000;
    double nextMidi = 0;
    bool holdsFreed = false;
    // The hands may switch the remote page off on SETTINGS > USB: it is put
    // back on, a bounded number of times (an errand that cannot is a fault).
    bool switchesOff = false;
    int switchedOffTimes = 0;
    constexpr int kSwitchedOffTimes = 20;
    // With a folder to keep the run in, every picture checked goes there too.
    std::string pictures;
    int shots = 0;
    if (char const* keep = std::getenv("ORVL_RANDOM_KEEP"); keep && *keep) {
        pictures = std::string(keep) + "/seed-" + std::to_string(seed) + "-screens";
        std::filesystem::create_directories(pictures);
    }
    std::string failure;
    for (double now = 0; now < 1000.0 * static_cast<double>(seconds) && failure.empty(); now = msSinceStart()) {
        trail.update();
        lights.update();
        if (trail.panelRead != lastRead) {
            lastRead = trail.panelRead;
            lastReadAt = now;
        }
        // All the panel input sent read, or none read for a while (a burst the reader dropped).
        bool const caughtUp = trail.panelRead >= panelSent || now - lastReadAt > 1500;
        bool sent = sendPanel(hands.holds.due(now)) && send(midiIn, midi.holds.due(now));
        std::string what;
        if (errands.busy()) {
            std::string note;
            if (std::vector<std::uint8_t> const bytes = errands.poll(now, trail, lights, caughtUp, note);
                sent && !bytes.empty())
                sent = sendPanel(bytes);
            if (!note.empty())
                events.add(stampAt(now) + note);
            if (!errands.busy()) {
                // Random play on where the errand left the hands, until the next one.
                quietRemote.store(!only.empty());
                nextErrand = now + (only.empty() ? hands.between(2500, 6000) : 0);
            }
        } else if ((switchesOff || now >= nextErrand) && !plan.empty() && (only.empty() || planned < plan.size())) {
            // The remote page's keys and touches stop first, and what the hands hold is let go.
            quietRemote.store(true);
            if (!holdsFreed) {
                sent = sendPanel(hands.holds.all());
                holdsFreed = true;
            }
            if (!remoteInput.load()) {
                holdsFreed = false;
                Errand const& e = switchesOff ? switchesOnErrand() : *plan[planned++ % plan.size()];
                switchesOff = false;
                events.add(stampAt(now) + "errand " + e.name + ": starts");
                errands.start(e, now);
            }
        } else if (!only.empty()) {
            if (planned >= plan.size())
                break;
        } else if (std::vector<std::uint8_t> const bytes = hands.next(now, what); sent && !bytes.empty()) {
            sent = sendPanel(bytes);
            events.add(stampAt(now) + what);
        }
        if (now >= nextMidi && sent && only.empty()) {
            nextMidi = now + midi.between(50, 600);
            if (std::vector<std::uint8_t> const bytes = midi.next(now, what); !bytes.empty()) {
                sent = send(midiIn, bytes);
                events.add(stampAt(now) + what);
            }
        }
        if (!sent) {
            failure = "the program ended";
            break;
        }
        if (now >= nextCheck) {
            nextCheck = now + 3000;
            char stamp[64];
            std::snprintf(stamp, sizeof stamp, "%9.3f rss %ld MB", now / 1000.0, residentMb(run.pid()));
            events.add(stamp);
            std::string why, png;
            bool off = false;
            if (run.exited())
                failure = "the program ended";
            else if (png = screenPicture(port, why, off); png.empty() && off && ++switchedOffTimes <= kSwitchedOffTimes) {
                // The hands switched the remote page off: an errand puts it on again.
                switchesOff = true;
                events.add(stamp + std::string(" the remote page is switched off (") + why + "): put back on");
            } else if (png.empty())
                failure = "no picture of the screen came back for two minutes, the main loop hangs (" + why + ")";
            else if (std::string const line = faultLine(run.log()); !line.empty())
                failure = "the log tells of a fault: " + line;
            if (!png.empty() && !why.empty())
                events.add(stamp + std::string(" the picture came late: ") + why);
            if (!png.empty() && !pictures.empty())
                std::ofstream(pictures + "/" + std::to_string(++shots) + ".png", std::ios::binary) << png;
        }
        if (failure.empty())
            failure = remoteFailed();
        std::this_thread::sleep_for(std::chrono::milliseconds(errands.busy() ? 5 : hands.between(5, 75)));
    }
    stopRemote.store(true);
    remoteThread.join();
    if (failure.empty())
        failure = remoteFailed();
    if (failure.empty() &&
        !(sendPanel(errands.releaseAll()) && sendPanel(hands.holds.all()) && send(midiIn, midi.holds.all())))
        failure = "the program ended";
    if (failure.empty()) {
        ::kill(run.pid(), SIGINT);
        int const status = run.wait();
        if (status != 0)
            failure = "Ctrl-C ended the program with status " + std::to_string(status);
        else if (std::string const line = faultLine(run.log()); !line.empty())
            failure = "the log tells of a fault: " + line;
        else if (std::string const bad = unreadableProject(folder); !bad.empty())
            failure = "a project the run saved does not open: " + bad;
    } else if (std::string const line = faultLine(run.log()); !line.empty() && failure.find(line) == std::string::npos) {
        // A hand that found no answer mostly found a program that had stopped on a fault.
        failure = "the log tells of a fault: " + line + " (and " + failure + ")";
    }
    ::close(midiIn);
    ::close(panel);
    trail.update();
    report(seed, trail, errands);

    std::vector<std::string> const list = events.lines();
    if (char const* keep = std::getenv("ORVL_RANDOM_KEEP"); keep && *keep) {
        std::string const base = std::string(keep) + "/seed-" + std::to_string(seed);
        std::ofstream(base + ".log") << run.log();
        std::ofstream out(base + ".events");
        for (std::string const& e : list)
            out << e << "\n";
    }
    std::string recent;
    for (std::size_t i = list.size() > 60 ? list.size() - 60 : 0; i < list.size(); ++i)
        recent += list[i] + "\n";
    EXPECT_TRUE(failure.empty()) << "seed " << seed << ": " << failure << "\nthe last events (s from the start):\n"
                                 << recent << "the log's end:\n"
                                 << tail(run.log(), 12000);
}

}  // namespace
}  // namespace orvl::test
