// A musician's random hands on the program itself: a headless run on a small
// project, fed seeded random panel input (buttons and pads held for a while,
// encoder turns, knobs, slider, volume; never the power key) at about twenty
// events a second. Every few seconds the remote page's picture must come back,
// so that a hang fails as a crash does; at the end Ctrl-C must end the program
// with status 0, and its log must hold no assertion, fatal signal or
// sanitizer report.
//
//   ORVL_RANDOM_SEED     the seed (1 when unset); the run prints it
//   ORVL_RANDOM_SECONDS  how long the hands play (60 when unset)
//   ORVL_RANDOM_KEEP     a folder to keep the run's log and event list in
//
// scripts/random-hands runs it from any seed for as long as asked.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "files/Wav.h"
#include "files/xpj/ProjectFiles.h"
#include "plugins/FxSlots.h"
#include "model/Project.h"
#include "plugins/NewProject.h"

namespace orvl::test {
namespace {

constexpr char const* kProjectFile = "hands.orvl";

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

    Sequence& one = p.addSequence("Verse");
    one.bars = 2;
    one.loop = true;
    one.loopStart = 0;
    one.loopEnd = 2;
    for (std::uint32_t program : {kitId, keysId, synthId}) {
        Track& t = one.tracks.emplace_back();
        t.id = p.newId();
        t.program = program;
        t.name = program == kitId ? "Drums" : program == keysId ? "Keys" : "Synth";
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
    return saveProject(folder + "/" + kProjectFile, p, &error);
}

// --- the panel -----------------------------------------------------------------------

// The panel's button notes (scripts/panel's table) and pad notes on the pad channel.
constexpr std::uint8_t kButtons[] = {0,  1,  6,  7,  9,  11, 12, 13, 14, 35, 36, 40, 43,
                                     49, 53, 54, 55, 73, 74, 75, 80, 81, 82, 111};
constexpr std::uint8_t kPadNotes[] = {37, 36, 42, 82, 40, 38, 46, 44, 48, 47, 45, 43, 49, 55, 51, 53};

struct Hands {
    explicit Hands(std::uint64_t seed) : rng(seed) {}

    std::uint64_t below(std::uint64_t n) { return rng.next() % n; }
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1))); }

    struct Release {
        double at = 0;  // ms from the start
        std::vector<std::uint8_t> bytes;
        bool operator>(Release const& o) const { return at > o.at; }
    };

    // The next event at `now` (ms): its bytes, and a release for later when it is held.
    std::vector<std::uint8_t> next(double now, std::string& what) {
        int const kind = between(0, 99);
        if (kind < 35) {
            std::uint8_t const b = kButtons[below(sizeof kButtons)];
            if (held[b])
                return {};
            held[b] = true;
            double const hold = between(20, 2500);
            releases.push({now + hold, {0x80, b, 0x00}});
            what = "button " + std::to_string(b) + " held " + std::to_string(static_cast<int>(hold)) + " ms";
            return {0x90, b, 0x7F};
        }
        if (kind < 65) {
            int const pad = between(0, 15);
            std::uint8_t const n = kPadNotes[pad];
            if (held[128 + pad])
                return {};
            held[128 + pad] = true;
            auto const velocity = static_cast<std::uint8_t>(between(1, 127));
            double const hold = between(20, 2500);
            releases.push({now + hold, {0x89, n, 0x00}});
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
    // The releases due by `now`, and what they free.
    std::vector<std::uint8_t> due(double now) {
        std::vector<std::uint8_t> out;
        while (!releases.empty() && releases.top().at <= now) {
            Release const r = releases.top();
            releases.pop();
            out.insert(out.end(), r.bytes.begin(), r.bytes.end());
            if (r.bytes[0] == 0x80)
                held[r.bytes[1]] = false;
            else
                for (int pad = 0; pad < 16; ++pad)
                    if (kPadNotes[pad] == r.bytes[1])
                        held[128 + pad] = false;
        }
        return out;
    }
    std::vector<std::uint8_t> all() { return due(1e300); }

    SplitMix rng;
    std::priority_queue<Release, std::vector<Release>, std::greater<Release>> releases;
    bool held[144] = {};
};

// --- the remote page -----------------------------------------------------------------

// One reply of the server to the screen's picture, whole ("" when none came).
std::string askScreen(int port) {
    return askLocal(port, "GET /screen?now HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n", 120);
}

// The screen's picture; "" with the last reply's first line in `why` when none
// came. The server gives the main loop a few seconds before it answers that the
// picture is late, and a sanitizer's build may be that slow for a moment: only a
// main loop that answers no ask for two minutes counts as hung.
std::string screenPicture(int port, std::string& why) {
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        std::string const reply = askScreen(port);
        std::size_t const body = reply.find("\r\n\r\n");
        if (body != std::string::npos && reply.compare(body + 4, 4, "\x89PNG") == 0)
            return reply.substr(body + 4);
        why = reply.empty() ? "no reply" : reply.substr(0, reply.find("\r\n")) + ": " +
                                               (body == std::string::npos ? "" : reply.substr(body + 4));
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
    return log.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start);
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

TEST(RandomHands, TheProgramSurvivesSeededPanelInput) {
    std::uint64_t const seed = envNumber("ORVL_RANDOM_SEED", 1);
    std::uint64_t const seconds = envNumber("ORVL_RANDOM_SECONDS", 60);
    std::printf("random hands: seed %llu for %llu s (ORVL_RANDOM_SEED=%llu to run it again)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seconds),
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    TempDir dir;
    std::string const folder = dir.path().string();
    std::filesystem::create_directories(folder + "/card/Hands");
    std::string error;
    ASSERT_TRUE(writeHandsProject(folder + "/card/Hands", error)) << error;
    auto env = headlessEnv(folder);
    env["ORVL_REMOTE"] = "1";
    ChildRun run(folder, env, {folder + "/card/Hands/" + kProjectFile});
    int const port = run.remotePort();
    ASSERT_NE(port, 0) << tail(run.log(), 4000);
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << tail(run.log(), 4000);
    int const panel = ::open((folder + "/panel").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(panel, 0);

    Hands hands(seed);
    std::vector<std::string> events;
    auto const start = std::chrono::steady_clock::now();
    auto const msSinceStart = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    auto const send = [&](std::vector<std::uint8_t> const& bytes) {
        // The program holds its end open and drains it every pass; a full pipe is retried.
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t const n = ::write(panel, bytes.data() + at, bytes.size() - at);
            if (n > 0)
                at += static_cast<std::size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    double nextCheck = 3000;
    // With a folder to keep the run in, every picture checked goes there too.
    std::string pictures;
    int shots = 0;
    if (char const* keep = std::getenv("ORVL_RANDOM_KEEP"); keep && *keep) {
        pictures = std::string(keep) + "/seed-" + std::to_string(seed) + "-screens";
        std::filesystem::create_directories(pictures);
    }
    std::string failure;
    for (double now = 0; now < 1000.0 * static_cast<double>(seconds) && failure.empty(); now = msSinceStart()) {
        send(hands.due(now));
        std::string what;
        std::vector<std::uint8_t> const bytes = hands.next(now, what);
        if (!bytes.empty()) {
            send(bytes);
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%9.3f ", now / 1000.0);
            events.push_back(stamp + what);
        }
        if (now >= nextCheck) {
            nextCheck = now + 3000;
            char stamp[64];
            std::snprintf(stamp, sizeof stamp, "%9.3f rss %ld MB", now / 1000.0, residentMb(run.pid()));
            events.push_back(stamp);
            std::string why, png;
            if (run.exited())
                failure = "the program ended";
            else if (png = screenPicture(port, why); png.empty())
                failure = "no picture of the screen came back for two minutes, the main loop hangs (" + why + ")";
            else if (std::string const line = faultLine(run.log()); !line.empty())
                failure = "the log tells of a fault: " + line;
            if (!png.empty() && !why.empty())
                events.push_back(stamp + std::string(" the picture came late: ") + why);
            if (!png.empty() && !pictures.empty())
                std::ofstream(pictures + "/" + std::to_string(++shots) + ".png", std::ios::binary) << png;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(hands.between(5, 75)));
    }
    if (failure.empty()) {
        send(hands.all());
        ::kill(run.pid(), SIGINT);
        int const status = run.wait();
        if (status != 0)
            failure = "Ctrl-C ended the program with status " + std::to_string(status);
        else if (std::string const line = faultLine(run.log()); !line.empty())
            failure = "the log tells of a fault: " + line;
        else if (std::string const bad = unreadableProject(folder); !bad.empty())
            failure = "a project the run saved does not open: " + bad;
    }
    ::close(panel);

    if (char const* keep = std::getenv("ORVL_RANDOM_KEEP"); keep && *keep) {
        std::string const base = std::string(keep) + "/seed-" + std::to_string(seed);
        std::ofstream(base + ".log") << run.log();
        std::ofstream list(base + ".events");
        for (std::string const& e : events)
            list << e << "\n";
    }
    std::string recent;
    for (std::size_t i = events.size() > 40 ? events.size() - 40 : 0; i < events.size(); ++i)
        recent += events[i] + "\n";
    EXPECT_TRUE(failure.empty()) << "seed " << seed << ": " << failure << "\nthe last events (s from the start):\n"
                                 << recent << "the log's end:\n"
                                 << tail(run.log(), 12000);
}

}  // namespace
}  // namespace orvl::test
