/*
 * Runs Audio with its real threads against the scripted sound system, for what depends on timing
 * between threads: retiring a capture, following the jacks, shutting down and reopening a failed
 * playback. A test calls start(), waits with waitUntil() for a pass count, event or log line, and
 * ends with close(). Events are read through eventsNow() and eventsStarting(), and the script's
 * shared elements are changed under its mutex once the threads run.
 */
#include "engine/Audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AudioRig.h"
#include "Emulation.h"
#include "WaitUntil.h"

namespace orvl::test {
namespace {

bool has(std::vector<std::string> const& v, std::string const& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(AudioThreads, ACaptureIsClosedOnlyAfterTwoMorePasses) {
    ORVL_SKIP_UNDER_EMULATION();
    Rig r;
    r.codec();
    r.sound.paceUs = 300;
    ASSERT_TRUE(r.audio.open(nullptr));
    r.audio.start();
    r.audio.setCodecInput(1);
    ASSERT_TRUE(waitUntil([&] { return r.audio.loop.passes.load() > 5; }));
    // Read before the request, so the two passes are counted from a point at which the capture was
    // surely still live.
    std::uint64_t const before = r.audio.loop.passes.load();
    r.audio.setCodecInput(0);
    // The pass under way may already have picked up the old pointer; once two more are counted, a
    // whole pass has run without it and closing is safe for the thread.
    EXPECT_GE(r.audio.loop.passes.load(), before + 2);
    EXPECT_EQ(r.audio.capture, nullptr);
    EXPECT_TRUE(r.audio.deferredClose.empty());
    EXPECT_EQ(r.sound.eventsStarting("close pcm capture plughw:1,0").size(), 1u);
    r.audio.close();
}

TEST(AudioThreads, TheSpeakerFollowsTheJacksAndClosingRunsInItsOrder) {
    ORVL_SKIP_UNDER_EMULATION();
    Rig r;
    r.codec();
    r.gadget(range(999000, 1001000), range(999000, 1001000));
    // The jack starts with the value 1, plugged in, so the first speaker write has to be off.
    r.sound.element("hw:1", "Headphones Jack", ScriptedSound::Element{1, 0, 0, false, false});
    r.sound.paceUs = 300;
    ASSERT_TRUE(r.audio.open(nullptr));
    r.audio.start();
    ASSERT_TRUE(waitUntil([&] { return has(r.sound.eventsNow(), "write hw:1 Builtin Speaker Switch=0"); }));
    EXPECT_FALSE(r.audio.loop.speakerOn.load());
    {
        // A running thread polls this element, so it is changed under the lock.
        std::lock_guard<std::mutex> hold(r.sound.mutex);
        r.sound.elements["hw:1 Headphones Jack"].value = 0;
    }
    ASSERT_TRUE(waitUntil([&] { return has(r.sound.eventsNow(), "write hw:1 Builtin Speaker Switch=1"); }));
    // Waited for separately, as the switch write can be seen before the loop's flag is set.
    EXPECT_TRUE(waitUntil([&] { return r.audio.loop.speakerOn.load(); }));

    r.audio.setCodecInput(1);
    r.audio.setUsb(true);
    r.audio.deferredClose.push_back(std::make_unique<ScriptedSoundPcm>(r.sound, "kept"));
    // Events up to here belong to the running phase; the list below is made of those after it.
    std::size_t const from = r.sound.eventsNow().size();
    r.audio.close();
    std::vector<std::string> const all = r.sound.eventsNow();
    std::vector<std::string> closing;
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].rfind("close pcm", 0) == 0 || all[i].rfind("write", 0) == 0)
            closing.push_back(all[i]);
    // A USB stream is closed before its pitch goes back to nominal, and the codec capture before
    // its switches go off. Kept devices follow the live streams, and the speaker is switched off
    // while the main playback, closed last, is still open.
    EXPECT_EQ(closing, (std::vector<std::string>{
                           "close pcm capture plughw:UAC2Gadget",
                           "write hw:UAC2Gadget Capture Pitch 1000000=1000000",
                           "close pcm capture plughw:1,0",
                           "write hw:1 Builtin Microphone Switch=0",
                           "write hw:1 TRS Switch=0",
                           "close pcm stream plughw:UAC2Gadget",
                           "write hw:UAC2Gadget Playback Pitch 1000000=1000000",
                           "close pcm kept",
                           "write hw:1 Builtin Speaker Switch=0",
                           "close pcm plughw:1,0",
                       }));
    std::string const text = r.text();
    EXPECT_NE(text.find("[orvelin] speaker: headphones=1 line out=-1 -> speaker off\n"), std::string::npos);
    EXPECT_NE(text.find("[orvelin] speaker: headphones=0 line out=-1 -> speaker on\n"), std::string::npos);
    EXPECT_NE(text.find("setup of plughw:1,0\n"), std::string::npos);
}

TEST(AudioThreads, APlaybackThatWontRecoverBacksOffAndIsReopenedOnlyAsBefore) {
    ORVL_SKIP_UNDER_EMULATION();
    Rig r;
    r.codec();
    // Every playback write fails, also after a reopen, so the run of failures keeps growing and
    // reaches the second message at 100.
    r.sound.failPlayback = true;
    r.sound.reopenPeriods = {128, 64};  // the 10th failure reopens as before, the 20th gets another period
    ASSERT_TRUE(r.audio.open(nullptr));
    r.audio.start();
    std::vector<std::string> lines;
    char line[LogRing::kChars];
    bool const reached = waitUntil([&] {
        // The test drains the ring itself and keeps two kinds of line, so other messages can't
        // disturb the comparison.
        while (r.audio.loop.log.take(line))
            if (std::strstr(line, "won't recover") || std::strstr(line, "opened again"))
                lines.emplace_back(line);
        return lines.size() >= 4;
    });
    // Closed before the assertion, which would leave the test at once with the threads still
    // running.
    r.audio.close();
    ASSERT_TRUE(reached);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[orvelin] audio: plughw:1,0 won't recover (Broken pipe; 1 in a row): backing off\n",
                         "[orvelin] audio: plughw:1,0 opened again\n",
                         "[orvelin] audio: plughw:1,0 opened again but not as before: not used\n",
                         "[orvelin] audio: plughw:1,0 won't recover (Broken pipe; 100 in a row): backing off\n",
                     }));
    // The reopen with 64 frames was refused, so the loop still works with the period it started
    // with.
    EXPECT_EQ(r.audio.loop.periodFrames, 128u);
    // The first device went at the reopen, the refused one at once, the reopened one at the close.
    EXPECT_EQ(r.sound.eventsStarting("close pcm plughw:1,0").size(), 1u);
    EXPECT_EQ(r.sound.eventsStarting("close pcm reopened").size(), 2u);
}

}  // namespace
}  // namespace orvl::test
