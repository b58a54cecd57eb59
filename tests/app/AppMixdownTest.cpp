/*
 * Tests which sequences a mixdown covers and whether its offline render matches live playback. The
 * second test builds a one-bar project, renders it through the running engine on a thread of its
 * own, then mixes down a copy of the project with the same sample pool and compares the two
 * interleaved stereo buffers sample by sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Emulation.h"
#include "AppFixture.h"
#include "engine/Mixdown.h"
#include "platform/FlushToZero.h"

namespace orvl::test {
namespace {

class AppMixdown : public AppTest {};

TEST_F(AppMixdown, ListsTheCurrentSequenceOrASongsSequences) {
    app->ui.currentSequenceId = seqId();
    // The lambda looks the project up on each call, so it sees the song steps set later. An index
    // of -1 asks for the current sequence, 0 and up for a song.
    auto list = [this](int song) {
        Project const& p = app->project();
        return mixdownSequences(p, p.findSequence(app->ui.currentSequenceId), song);
    };
    std::vector<Sequence const*> const one = list(-1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->id, seqId());
    // Two steps on the same sequence yield one entry.
    app->project().songs[0].steps = {{seqId(), 2}, {seqId(), 1}};
    EXPECT_EQ(list(0).size(), 1u);
    EXPECT_TRUE(list(1).empty());
}

// Equal where nothing but the engine differs: no output pairs (an offline
// engine joins them to the main mix), fewer than 32 voices, no card stream,
// click or input thru, flush-to-zero on both threads.
TEST_F(AppMixdown, ALiveAndAnOfflineRenderOfOneProjectAgreeSampleForSample) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    constexpr std::uint32_t kSample = 900;
    constexpr unsigned kRate = 44100;
    Project p = smallProject(false);
    p.sequences.front().bars = 1;
    Program& kit = p.programs.front();
    kit.pads[0].layers.emplace_back().sample = kSample;
    kit.pads[0].sends[0] = 0.3f;  // into the default reverb return
    for (std::uint32_t t : {0u, 700u, 960u, 2500u}) {
        NoteEvent n;
        n.t = t;
        n.v = 100;
        n.d = 300;
        p.sequences.front().tracks.front().events.push_back(n);
    }
    make(std::move(p));
    SampleAudio audio;
    audio.rate = kRate;
    audio.channels = 1;
    for (unsigned i = 0; i < kRate / 3; ++i)
        audio.data.push_back(0.4f * static_cast<float>(std::sin(i * 0.031)));
    app->pool().set(kSample, std::move(audio));
    // A click or count-in would sound in or delay the live render alone.
    app->sequencer().metro.playMode = 0;
    app->sequencer().metro.countIn = 0;
    app->startAsyncEngine();
    app->publish();
    app->play.transportPlay();

    constexpr unsigned kFrames = 2 * kRate;  // the bar at 120 BPM
    std::vector<float> live;
    std::thread audioThread([&] {
        tAudioThread = true;
        ScopedFlushToZero ftz;
        std::vector<float> l(256), r(256);
        // Whole blocks of 256 frames overshoot the 88200 wanted: 345 blocks give 88320, so the
        // comparison below runs over the offline length.
        while (live.size() < 2 * kFrames) {
            app->engine().advance(256, kRate);
            app->engine().renderPeriod(l.data(), r.data(), 256, nullptr);
            for (int i = 0; i < 256; ++i) {
                live.push_back(l[static_cast<std::size_t>(i)]);
                live.push_back(r[static_cast<std::size_t>(i)]);
            }
        }
    });
    audioThread.join();

    // The song steps go into a copy, which leaves the App's project as it was played.
    Project copy = app->project();
    copy.songs[0].steps = {{seqId(), 1}, {0, SongStep::kEnd}};
    SampleAudio off;
    ASSERT_TRUE(mixdownSong(copy, app->pool(), 0, 0.0, kRate, off, kFrames, nullptr, nullptr, 0, false, -1, nullptr));
    ASSERT_EQ(off.data.size(), 2u * kFrames);
    // Differences are counted, so a mismatch gives one failure instead of thousands.
    std::size_t differ = 0;
    float level = 0.0f;
    for (std::size_t i = 0; i < off.data.size(); ++i) {
        differ += off.data[i] != live[i] ? 1 : 0;
        level = std::max(level, std::fabs(off.data[i]));
    }
    // Two silent renders would agree as well; this shows that the notes sounded.
    EXPECT_GT(level, 0.1f);
    EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace orvl::test
