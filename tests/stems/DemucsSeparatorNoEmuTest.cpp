// The Demucs separator with the generated complete model: its loads, and
// whole separations compared with the NumPy reference's segment-wise
// inference (with blending), each run of the network one test.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "DemucsReference.h"
#include "Sha256.h"
#include "StemAudio.h"
#include "TextShape.h"
#include "WorkerPriority.h"
#include "platform/FlushToZero.h"
#include "processes/resample/Resample.h"
#include "stems/DemucsSeparator.h"
#include "stems/kernels/Latch.h"
#include "stems/kernels/ThreadPool.h"

namespace orvl {
namespace {

// Whole separations are compared here with the reference's driver job, and loading is checked with
// complete, unsuitable and cut files. A separation test gets a loaded separator, calls separate
// and brings the reference into the stems' form: their order, interleaving, channel count, rate
// and length. Runs that stop or throw start from marked outputs, so any write to them shows. The
// thread pool is shared by the process, so the thread count and hooks one test sets there can
// outlast it, and the number of workers a run starts depends on earlier tests.
constexpr std::array<bool, 4> kAll{true, true, true, true};
constexpr int kSourceOfStem[4] = {3, 0, 1, 2};  // vocals, drums, bass, other from drums, bass, other, vocals
constexpr double kTolerance = 1e-3;

// Channel c of source s of a reference result (s, c, t) as interleaved stereo or their mean.
std::vector<float> referenceStem(demucs::test::RefTensor const& r, int s, bool mono) {
    // The sample count comes from the tensor, while 4 sources and 2 channels are fixed in the
    // index below; the tensor must have that shape.
    long const n = r.dims[2];
    std::vector<float> v;
    for (long t = 0; t < n; ++t) {
        // The first index runs fastest, so source s, channel c, sample t lies at s + 4 * (c + 2 *
        // t): source 3, right channel, sample 2 is value 3 + 4 * 5 = 23.
        float const l = r.values[static_cast<std::size_t>(s + 4 * (0 + 2 * t))];
        float const rr = r.values[static_cast<std::size_t>(s + 4 * (1 + 2 * t))];
        if (mono) {
            v.push_back(0.5f * (l + rr));
        } else {
            v.push_back(l);
            v.push_back(rr);
        }
    }
    return v;
}

double relativeError(std::vector<float> const& ours, std::vector<float> const& theirs) {
    // The tensor's dims stay zero, as the shared function reads only its values. It loops over the
    // reference's length, so ours must be at least as long; callers assert the size first.
    demucs::test::RefTensor t;
    t.values = theirs;
    return demucs::test::relativeError(ours.data(), t);
}

// gtest builds a new fixture for each test, so the priority object is in place before a separation
// can start workers and lasts until the test body ends.
class DemucsSeparation : public ::testing::Test {
protected:
    test::GrantedPriority priority_;
};

TEST_F(DemucsSeparation, FourChannelsGiveTheNetworksSourcesAsStereoStems) {
    SampleAudio const ref = demucs::test::referenceAudio();
    demucs::test::RefStages const expected = demucs::test::referenceRun("driver", demucs::test::networkInput(ref));
    ASSERT_EQ(expected.count("result"), 1u);
    demucs::test::RefTensor const& result = expected.at("result");
    // referenceStem relies on this order of source, channel and sample, and on the counts 4 and 2.
    ASSERT_EQ(result.dims, (std::array<long, 3>{4, 2, 343980}));

    // Channels 2 and 3 are not heard: only the first two reach the network.
    SampleAudio in = test::music(44100, 4, 343980);
    // Frame t starts at 4 * t in the input and at 2 * t in the reference audio. Channels 2 and 3
    // keep what music put there, while the reference was computed from the first two alone.
    for (std::size_t t = 0; t < 343980; ++t)
        for (std::size_t c = 0; c < 2; ++c)
            in.data[4 * t + c] = ref.data[2 * t + c];

    auto sep = test::loadedDemucs();
    // The mode must be off beforehand, or the checks during and after the run could not show that
    // separate switches it on and restores it.
    ASSERT_FALSE(ScopedFlushToZero::active());
    // Worker threads this run starts (none when an earlier test in this process started them).
    std::atomic<int> started{0};
    demucs::ThreadPool::Seams seams;
    // The hook holds a reference to the local counter, so it is set just before the run and taken
    // out again right after it, before the counter goes out of scope.
    seams.before_start = [&] { ++started; };
    demucs::ThreadPool::get().set_seams(seams);
    std::vector<float> fractions;
    // Stays true only if each report finds the mode on; the later check that fractions is not
    // empty keeps a run without reports from passing.
    bool flushing = true;
    // At the first report, a job of three pieces that holds each until all three
    // run, so that both workers take one: whether the run's pieces flush there too.
    int workerPieces = 0, flushingPieces = 0;
    auto probeWorkers = [&] {
        // The barrier keeps a thread from finishing one piece and taking another, so three pieces
        // need three different threads. The pool must therefore have three at this point, which
        // the thread count passed to separate provides.
        demucs::test::Barrier all(3);
        std::thread::id const caller = std::this_thread::get_id();
        std::atomic<int> pieces{0}, flushed{0};
        demucs::ThreadPool::get().run(3, [&](int, int) {
            all.arrive_and_wait();
            // The caller's own piece is left out, since the progress callback checks that thread
            // itself; this leaves two pieces for the workers.
            if (std::this_thread::get_id() == caller)
                return;
            ++pieces;
            flushed += ScopedFlushToZero::active() ? 1 : 0;
        });
        workerPieces = pieces.load();
        flushingPieces = flushed.load();
    };
    std::array<SampleAudio, 4> out;
    ::testing::internal::CaptureStderr();
    bool const ok = sep->separate(in, out, kAll,
                                  [&](float f) {
                                      // The probe runs before the first fraction is stored, so the
                                      // empty list makes it happen exactly once.
                                      if (fractions.empty())
                                          probeWorkers();
                                      fractions.push_back(f);
                                      flushing = flushing && ScopedFlushToZero::active();
                                      return true;
                                  },
                                  3);
    std::string const log = ::testing::internal::GetCapturedStderr();
    demucs::ThreadPool::get().set_seams({});
    ASSERT_TRUE(ok);
    EXPECT_TRUE(flushing) << "the run computes with flush-to-zero";
    EXPECT_EQ(workerPieces, 2);
    EXPECT_EQ(flushingPieces, 2) << "on the pool's workers too";
    EXPECT_FALSE(ScopedFlushToZero::active()) << "and the caller's state comes back";

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].rate, 44100u);
        EXPECT_EQ(out[i].channels, 2);
        ASSERT_EQ(out[i].data.size(), 2u * 343980u);
        // Stem i is matched with source kSourceOfStem[i]: out[0], the vocals, with source 3, and
        // out[1], the drums, with source 0.
        double const e = relativeError(out[i].data, referenceStem(result, kSourceOfStem[i], false));
        std::printf("stem %d: %.3g of its RMS\n", i, e);
        EXPECT_LE(e, kTolerance);
    }

    // Two segments; the last report is the second "Blend", at 1.
    ASSERT_FALSE(fractions.empty());
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // With two segments each taking half of the range, the first one ends at 0.5, which a float
    // holds exactly, so a search by equality works.
    EXPECT_NE(std::find(fractions.begin(), fractions.end(), 0.5f), fractions.end()) << "the first Blend";

    // One profile line after the first segment and one for the whole run.
    // The kinds' shares, then one to eight stages with theirs.
    auto profileLine = [](std::string const& l, char const* label) {
        std::string const head = std::string("[orvelin] stems: demucs ") + label +
                                 " (#.# s): gemm #%, attention #%, conv #%, conv-tr #%, norm #%, shuffle #%, other ?#% | ";
        // The first bar splits the line: the kinds' shares before it must fit the fixed head, and
        // the stages after it are taken one by one.
        std::size_t const bar = l.find(" | ");
        if (bar == std::string::npos || !test::hasShape(l.substr(0, bar + 3), head))
            return false;
        std::string stages = l.substr(bar + 3);
        int count = 0;
        // Each round consumes one entry, such as 'a' 5%, and drops the comma and space after it,
        // so that the next entry starts at its quote again.
        while (!stages.empty()) {
            std::size_t const open = stages.find('\''), close = stages.find('\'', 1);
            if (open != 0 || close == std::string::npos)
                return false;
            // The search for the separator starts at the closing quote, so a comma inside a
            // stage's name does not split the entry.
            std::size_t const end = stages.find(", '", close);
            if (!test::hasShape(stages.substr(close, end == std::string::npos ? std::string::npos : end - close), "' #%"))
                return false;
            stages = end == std::string::npos ? "" : stages.substr(end + 2);
            ++count;
        }
        return count >= 1 && count <= 8;
    };
    std::istringstream lines(log);
    std::vector<std::string> profile;
    for (std::string l; std::getline(lines, l);)
        profile.push_back(l);
    // Everything the run wrote to stderr is in this list, so an extra line of any kind fails too.
    ASSERT_EQ(profile.size(), 2u) << log;
    EXPECT_TRUE(profileLine(profile[0], "first segment")) << profile[0];
    EXPECT_TRUE(profileLine(profile[1], "all")) << profile[1];
    EXPECT_NE(profile[1].find("'Freq crosstransformer: layer' "), std::string::npos) << profile[1];

    // The workers this run started took pieces: each asked for background priority first.
    if (started.load() == 2) {
        // Only checked when both workers started during this run; workers from an earlier test may
        // have made their requests before this one began.
        EXPECT_GE(priority_.requests(), 2);
    }
}

TEST_F(DemucsSeparation, A48kHzMonoInputGivesMonoDrumsAtItsRateAndLength) {
    // 96006 frames become 88206 at 44.1 kHz, and 96007 on the way back.
    SampleAudio const in = test::music(48000, 1, 96006);
    // 96006 * 44100 / 48000 is 88205.51 and 88206 * 48000 / 44100 is 96006.53. Both end at the
    // next whole frame, so the way back comes out one frame longer than the input.
    SampleAudio const work = proc::resample(in, 44100);
    ASSERT_EQ(work.data.size(), 88206u);
    demucs::test::RefStages const expected = demucs::test::referenceRun("driver", demucs::test::networkInput(work));
    ASSERT_EQ(expected.count("result"), 1u);
    SampleAudio drums;
    drums.rate = 44100;
    drums.channels = 1;
    // The expected drums take the same route as the separator's: source 0, the mean of both
    // channels, back to 48 kHz, then cut by one frame.
    drums.data = referenceStem(expected.at("result"), 0, true);
    SampleAudio back = proc::resample(drums, 48000);
    ASSERT_EQ(back.data.size(), 96007u);
    back.data.resize(96006);

    auto sep = test::loadedDemucs();
    // The outputs start out marked, so the stems not asked for must really be replaced by empty
    // ones rather than left alone.
    std::array<SampleAudio, 4> out = test::marked();
    ::testing::internal::CaptureStderr();
    bool const ok = sep->separate(in, out, {false, true, false, false}, {}, 2);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    for (int i : {0, 2, 3})
        EXPECT_TRUE(test::emptyMono(out[i])) << i;
    EXPECT_EQ(out[1].rate, 48000u);
    EXPECT_EQ(out[1].channels, 1);
    ASSERT_EQ(out[1].data.size(), 96006u) << "cut to the input's length";
    double const e = relativeError(out[1].data, back.data);
    std::printf("drums: %.3g of its RMS\n", e);
    EXPECT_LE(e, kTolerance);
}

TEST_F(DemucsSeparation, AStopOrAThrowingCallbackLeavesEverythingAsItWas) {
    auto sep = test::loadedDemucs();
    SampleAudio const in = test::music(44100, 2, 5000);
    // 1 stops at the very first report; 6 stops after the five reports at the start, once the
    // first time encoder has run its kernels.
    for (int stopAt : {1, 6}) {
        std::array<SampleAudio, 4> out = test::marked();
        int calls = 0;
        ::testing::internal::CaptureStderr();
        // With stopAt 6 the first five calls return true and the sixth false. The count must then
        // stay at 6, as a further report would raise it.
        bool const ok = sep->separate(in, out, kAll, [&](float) { return ++calls < stopAt; }, 3);
        std::string const log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << stopAt;
        EXPECT_EQ(calls, stopAt) << "the run stops at the next stage report";
        EXPECT_TRUE(test::stillMarked(out)) << stopAt;
        EXPECT_EQ(log, "") << "no failure line, no profile";
        EXPECT_FALSE(ScopedFlushToZero::active());
        EXPECT_TRUE(sep->loaded()) << "a stopped run leaves the separator loaded";
    }
    std::array<SampleAudio, 4> out = test::marked();
    // The thrown int must pass through separate unchanged, so the expected type is int.
    EXPECT_THROW(sep->separate(in, out, kAll, [](float) -> bool { throw 42; }, 0), int);
    EXPECT_FALSE(ScopedFlushToZero::active()) << "also when separate ends by an exception";
    EXPECT_TRUE(test::stillMarked(out));
    // Reads the thread count that the call just above left in the shared pool, so no other run may
    // come between them.
    EXPECT_EQ(demucs::ThreadPool::get().workers(), 1) << "0 threads: one piece per job";
}

TEST(DemucsSeparatorLoad, CompleteFilesAndTheirTexts) {
    struct Case {
        char const* what;
        std::string bytes;
        bool loads;
        std::string error;
        std::string summary;
    };
    std::string const four = test::demucsModelBytes(4);
    test::TempDir dir;
    // All three files print the summary of loaded tensors, even the two that are refused. Success
    // therefore shows in the return value, loaded() and the error text, not in that line.
    std::vector<Case> const cases = {
        {"the 4-source file", four, true, "", "Loaded model (533 tensors,  80.08 MB) in "},
        {"the 6-source file", test::demucsModelBytes(6), false, "Not the 4-stem Demucs model",
         "Loaded model (525 tensors,  52.29 MB) in "},
        {"cut inside its last values", four.substr(0, four.size() - 2), false, "Demucs model: incomplete weights file",
         "Loaded model (533 tensors,  80.08 MB) in "},
    };
    for (Case const& c : cases) {
        std::string const path = (dir / "model.bin").string();
        test::writeModelFile(path, c.bytes);
        // The path is rewritten for each case but the separator is new, so no case inherits a
        // loaded model from the one before.
        auto sep = makeDemucsSeparator();
        std::string error;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        bool const ok = sep->load(path, &error);
        std::string const out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.loads) << c.what;
        EXPECT_EQ(sep->loaded(), c.loads) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_NE(out.find(c.summary), std::string::npos) << c.what << "\n" << out;
        if (c.loads) {
            // A failed load on a separator that already holds a model leaves it unloaded, rather
            // than keeping the earlier model.
            EXPECT_FALSE(sep->load((dir / "gone.bin").string(), &error));
            EXPECT_EQ(error, "Stem model not found: " + (dir / "gone.bin").string());
            EXPECT_FALSE(sep->loaded());
        }
    }
}

TEST(DemucsModelFile, TheGeneratorIsPinned) {
    std::string const bytes = test::demucsModelBytes(4);
    // Expectations elsewhere, such as the 533 tensors in the load summary, belong to exactly these
    // bytes. Size and hash are both non-fatal checks, so a changed generator reports both at once.
    EXPECT_EQ(bytes.size(), 83994553u);
    EXPECT_EQ(test::sha256Hex(bytes), test::kDemucs4sSha256) << "a new generator needs a new pin";
}

}  // namespace
}  // namespace orvl
