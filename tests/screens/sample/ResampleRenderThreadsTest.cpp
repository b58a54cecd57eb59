// The resample render screen with its thread on a fake host: the files of a
// plan at one length in 16 bits, the completion's results, the failures'
// messages, CANCEL in the second stem, and the screen taken away mid-render.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../FakeScreenHost.h"
#include "TempRoots.h"
#include "files/Wav.h"
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleRenderScreen.h"

namespace orvl::test {
namespace {

// Runs the real render screen and its thread on a fake host, with a small song that gives known
// lengths. A test builds a plan, pushes a step and the render screen over it, waits until the
// thread is done and then ticks the screen once, which delivers the outcome on the test's own
// thread. The fixture replaces the process-wide scheduler and memory hooks and puts them back
// afterwards. Results are judged by the files on disk, the host's log and the screen left on top.
constexpr unsigned kRate = 44100;

// Two drum tracks on a tone, a one-bar sequence played `repeats` times at 120 BPM.
Project tinyProject(int repeats) {
    Project p;
    p.bpm = 120.0;
    Sequence& s = p.sequences.emplace_back(1, "Beat");
    s.bars = 1;
    s.loopEnd = 1;
    // Both kits play pool sample 1 from pad 0. The second track's note starts 480 ticks after the
    // first's, so the two stems do not sound at the same moment.
    for (std::uint32_t k = 0; k < 2; ++k) {
        Program& kit = p.programs.emplace_back(10 + k, "Kit", ProgramType::Drum);
        kit.pads[0].layers.emplace_back().sample = 1;
        Track& t = s.tracks.emplace_back();
        t.id = 100 + k;
        t.program = kit.id;
        NoteEvent n;
        n.t = 480 * k;
        n.v = 127;
        n.d = 240;
        t.events.push_back(n);
    }
    // The song plays sequence 1 the given number of times and then ends. A bar at 120 BPM lasts 2
    // seconds, so 15 repeats make 30 seconds.
    p.songs[0].steps = {{1, static_cast<std::uint16_t>(repeats)}, {0, SongStep::kEnd}};
    return p;
}

// The mixdown and one stem per track list.
ResamplePlan planOf(int repeats, double seconds, std::vector<std::vector<std::int32_t>> stems) {
    ResamplePlan plan;
    plan.project = tinyProject(repeats);
    plan.seconds = seconds;
    plan.name = "Beat";
    // The lists are emptied first so that all four end up with one element per track list,
    // whatever a new plan holds.
    plan.stemNames.clear();
    plan.stemTracks.clear();
    plan.isStem.clear();
    plan.stemReturns.clear();
    for (std::size_t i = 0; i < stems.size(); ++i) {
        plan.stemNames.push_back("Stem " + std::to_string(i + 1));
        plan.stemTracks.push_back(stems[i]);
        // Every entry starts as a stem, the first one too. A test that wants a mixdown sets
        // isStem[0] to 0 itself.
        plan.isStem.push_back(1);
        plan.stemReturns.push_back({});
    }
    return plan;
}

// Reads the bits per sample straight from the file's header, because the decoded audio does not
// show them. It returns 0 when the file is missing or has no format chunk.
std::uint16_t bitsOf(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Chunks start after the 12-byte RIFF header, each with a 4-byte name and a 4-byte
    // little-endian size. The sample width lies 14 bytes into the format chunk's body, hence at +
    // 22.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        // The step through unsigned char keeps bytes of 128 and above from turning into large
        // sign-extended values.
        auto const word = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
        std::uint32_t const size = word(at + 4) | word(at + 5) << 8 | word(at + 6) << 16 | word(at + 7) << 24;
        if (std::string(&bytes[at], 4) == "fmt " && at + 24 <= bytes.size())
            return static_cast<std::uint16_t>(word(at + 22) | word(at + 23) << 8);
        // Chunk bodies are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return 0;
}

template <class Condition>
void waitFor(Condition const& condition) {
    // There is no time limit, so a condition that could be missed must also accept the render's
    // end.
    while (!condition())
        std::this_thread::yield();
}

// The render threads ask for idle scheduling, which a busy test machine
// would starve: the tests keep their priority. The memory figure is the
// hook's when a test sets it.
class ResampleRenderThreads : public ::testing::Test {
protected:
    void SetUp() override {
        savedPrio_ = prio::schedulerHook();
        idleAsks().store(0);
        // The hook counts requests for idle scheduling and reports success without changing the
        // thread.
        prio::schedulerHook() = [](pthread_t, int policy, sched_param const*) {
            if (policy == SCHED_IDLE)
                idleAsks().fetch_add(1);
            return 0;
        };
        savedFree_ = mem::freeHook();
        SampleAudio tone;
        tone.rate = kRate;
        tone.channels = 1;
        // A quarter of a second of mono sine, stored under id 1, the sample both kits refer to.
        for (unsigned i = 0; i < kRate / 4; ++i)
            tone.data.push_back(0.5f * static_cast<float>(std::sin(i * 0.05)));
        host.poolValue.set(1, std::move(tone));
    }
    void TearDown() override {
        // This comes before the hooks are restored, so no render thread is running while they
        // change.
        host.stack.clear();  // joins a render still running
        prio::schedulerHook() = savedPrio_;
        mem::freeHook() = savedFree_;
    }

    // The step below, then the render screen over it.
    ResampleRenderScreenA& start(ResamplePlan plan, ResampleCompletion done) {
        // The step below gets a copy of the plan, since the render screen takes the original by
        // move.
        host.pushScreen(std::make_unique<ResamplePlaceScreenA>(host, plan));
        below = host.topScreen();
        host.pushScreen(std::make_unique<ResampleRenderScreenA>(host, host, std::move(plan), std::move(done), &source));
        return static_cast<ResampleRenderScreenA&>(*host.topScreen());
    }
    // The thread only reports that it is done; the tick closes the screen and runs the completion
    // or shows the message. The screen is gone afterwards, so the reference must not be used
    // again.
    void finish(ResampleRenderScreenA& screen) {
        waitFor([&] { return screen.finished(); });
        screen.tick();
    }
    bool messages() const {
        for (std::string const& line : host.log)
            if (line.rfind("message ", 0) == 0 || line.rfind("notice ", 0) == 0)
                return true;
        return false;
    }

    static std::atomic<int>& idleAsks() {
        // The counter is static so that the hook, which captures nothing, can reach it. It
        // outlives each test, which is why SetUp resets it.
        static std::atomic<int> asks{0};
        return asks;
    }

    FakeScreenHost host;
    // What the render reads of the running instrument: the host's pool at the test's rate, no tails.
    struct Source final : ResampleRenderCalls {
        explicit Source(FakeScreenHost& h) : host(h) {}
        ResampleSource source() override {
            ResampleSource s;
            s.pool = std::make_shared<AudioPool const>(host.pool());
            s.rate = kRate;
            s.tails = false;
            return s;
        }
        // A reference to the fixture's host, which is declared before the source and so outlives
        // it.
        FakeScreenHost& host;
    } source{host};
    IScreen* below = nullptr;

private:
    prio::SetScheduler savedPrio_ = nullptr;
    std::function<unsigned long()> savedFree_;
};

TEST_F(ResampleRenderThreads, FilesOfAPlanHaveOneLengthInSixteenBitsAndTheCompletionGetsTheResults) {
    TempDir dir;
    ResamplePlan plan = planOf(1, 2.5, {{}, {0}, {7}});  // track 7 is not in the song: silence
    plan.isStem[0] = 0;
    plan.stemNames[0].clear();
    // The test does not create the Beat folder; reading the files back shows that the render does.
    plan.paths = {(dir / "Beat/Beat.wav").string(), (dir / "Beat/Beat Stem 2.wav").string(),
                  (dir / "Beat/Beat Stem 3.wav").string()};
    std::vector<std::size_t> sizes;
    int calls = 0;
    ResampleRenderScreenA& screen = start(plan, [&](std::vector<SampleAudio>& results) {
        ++calls;
        EXPECT_EQ(host.topScreen(), below);  // the render screen went first
        for (SampleAudio const& a : results)
            sizes.push_back(a.data.size());
    });
    finish(screen);
    // One request for three entries: a single thread renders the whole plan.
    EXPECT_EQ(idleAsks().load(), 1);  // the render keeps out of the way of the audio
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.topScreen(), below);
    EXPECT_FALSE(messages());
    ASSERT_EQ(sizes.size(), 3u);
    // 2 channels times 2 seconds times 44100 frames is 176400 values, the least the mixdown may
    // hold.
    EXPECT_GE(sizes[0], 2u * 2 * kRate);  // the song's bar of two seconds
    for (std::size_t i = 0; i < plan.paths.size(); ++i) {
        // The silent stem must be as long as the others, so that all files line up when played
        // together.
        EXPECT_EQ(sizes[i], sizes[0]);
        SampleAudio back;
        ASSERT_TRUE(readWav(plan.paths[i], back)) << plan.paths[i];
        EXPECT_EQ(bitsOf(plan.paths[i]), 16) << plan.paths[i];
        EXPECT_EQ(back.channels, 2);
        EXPECT_EQ(back.data.size(), sizes[0]) << plan.paths[i];
    }
}

TEST_F(ResampleRenderThreads, FailuresShowTheirMessageAndRunNoCompletion) {
    struct Case {
        char const* what;
        bool lowMemory;
        bool badPath;
        char const* message;
    } const cases[] = {
        {"too little memory", true, false, "message LOW MEMORY / Not enough memory to perform audio recording."},
        {"a failed write", false, true, "message MIXDOWN / Mixdown failed."},
    };
    for (Case const& c : cases) {
        TempDir dir;
        { std::ofstream(dir / "taken") << "a file, not a folder"; }
        // An empty function leaves the memory figure to the real reading, so the second case fails
        // on its path alone: the folder it names is an ordinary file.
        mem::freeHook() = c.lowMemory ? std::function<unsigned long()>([] { return 1000UL; })
                                      : std::function<unsigned long()>();
        ResamplePlan plan = planOf(1, 2.0, {{}, {1}});
        plan.isStem[0] = 0;
        plan.paths = {(dir / (c.badPath ? "taken/a.wav" : "a.wav")).string(), (dir / "b.wav").string()};
        host.log.clear();
        bool ran = false;
        ResampleRenderScreenA& screen = start(plan, [&](std::vector<SampleAudio>&) { ran = true; });
        finish(screen);
        EXPECT_FALSE(ran) << c.what;
        EXPECT_EQ(host.topScreen(), below) << c.what;
        // Each failure logs exactly two lines, the host's failure signal and then the message.
        ASSERT_EQ(host.log.size(), 2u) << c.what;
        EXPECT_EQ(host.log[0], "save failed") << c.what;
        EXPECT_EQ(host.log[1], c.message) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "a.wav")) << c.what;
        // The second path is writable in both cases, so its absence shows that a failure leaves no
        // file of the plan behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "b.wav")) << c.what;
        // The next case then starts on an empty stack, and the screens go before the folder and
        // the flag the completion refers to.
        host.stack.clear();
    }
}

TEST_F(ResampleRenderThreads, CancelInTheSecondStemWritesAndRegistersNothingAndShowsTheStepBelow) {
    TempDir dir;
    // Four entries of 30 seconds leave time to cancel while the second is still rendering.
    ResamplePlan plan = planOf(15, 30.0, {{}, {0}, {1}, {0, 1}});  // half a minute a render
    plan.isStem[0] = 0;
    plan.stemNames[0].clear();
    for (std::size_t i = 0; i < plan.stemNames.size(); ++i)
        plan.paths.push_back((dir / ("r" + std::to_string(i) + ".wav")).string());
    std::size_t const samples = host.projectValue.samples.size();
    // This is the real pool completion, so the sample count would grow if it ran after a cancel.
    ResampleRenderScreenA& screen = start(plan, resamplePoolCompletion(host, host, resampleResultNames(plan)));
    // Waiting for finished() as well keeps a very fast render from hanging the test; the assertion
    // below then reports it.
    waitFor([&] { return screen.finished() || (screen.current() == 1 && screen.progress() > 0.0f); });
    ASSERT_FALSE(screen.finished());
    // With four entries the second one covers the bar from 1/4 to 2/4.
    EXPECT_GE(screen.fraction(), 0.25f);
    EXPECT_LT(screen.fraction(), 0.5f);
    screen.softKey(1, false);  // not CANCEL
    screen.softKey(2, true);
    EXPECT_FALSE(screen.cancelled());
    screen.softKey(0, false);
    finish(screen);
    EXPECT_EQ(host.topScreen(), below);
    EXPECT_EQ(host.projectValue.samples.size(), samples);
    EXPECT_TRUE(host.log.empty());
    // The first entry was already rendered by then, yet not even its file may exist.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ResampleRenderThreads, TakingTheScreenAwayMidRenderStopsTheThreadAndWritesNothing) {
    TempDir dir;
    ResamplePlan plan = planOf(15, 30.0, {{}});
    plan.isStem[0] = 0;
    plan.paths = {(dir / "Beat.wav").string()};
    bool ran = false;
    ResampleRenderScreenA& screen = start(plan, [&](std::vector<SampleAudio>&) { ran = true; });
    waitFor([&] { return screen.finished() || screen.progress() > 0.0f; });
    ASSERT_FALSE(screen.finished());
    // No tick follows, so the completion has no chance to run. The screen reference is dangling
    // from here on.
    host.popScreen();  // the destructor cancels and waits for the thread
    EXPECT_FALSE(ran);
    EXPECT_EQ(host.topScreen(), below);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace orvl::test
