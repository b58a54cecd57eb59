#include "engine/PcmAlsa.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/PcmSystem.h"
#include "platform/RawMidi.h"

namespace orvl {
namespace {

// ALSA's "null" plugin: a software sink, no sound hardware is touched.
TEST(AlsaPcm, TheOpenerSetsUpAPlaybackDeviceAndWritesThroughIt) {
    AlsaPcmOpener opener("null", 44100);
    std::unique_ptr<Pcm> pcm(opener.open());
    ASSERT_NE(pcm, nullptr);
    unsigned period = 0;
    ASSERT_TRUE(opener.setParams(*pcm, period));
    EXPECT_GT(period, 0u);
    std::string line;
    unsigned again = 0;
    ASSERT_TRUE(setOutParams(static_cast<AlsaPcm&>(*pcm).handle(), 44100, again, line));
    EXPECT_EQ(line.rfind("[orvelin] alsa: out buffer ", 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');
    std::vector<std::int16_t> frames(64 * 2);
    EXPECT_EQ(pcm->writeFrames(frames.data(), 64), 64);
    long queued = -1;
    EXPECT_EQ(pcm->delay(queued), 0);
}

TEST(AlsaPcm, AnUnknownDeviceDoesNotOpenAndErrorsHaveText) {
    AlsaPcmOpener opener("orvelin-no-such-pcm", 44100);
    EXPECT_EQ(opener.open(), nullptr);
    EXPECT_STRNE(opener.errorText(-EPIPE), "");
}

// ALSA prints a dozen lines of its own for a device that does not open; the systems keep them off standard
// error from their making on, and the failure's text carries the first of them beside the code's text.
TEST(AlsaErrors, TheSystemsKeepAlsasLinesOffStandardErrorAndTheFailureSaysWhy) {
    struct Case {
        char const* name;
        std::function<std::string()> failure;  // the error of an open that fails
    } const cases[] = {
        {"playback",
         [] {
             std::unique_ptr<SoundSystem> sound = makeAlsaSound();
             std::string error;
             EXPECT_EQ(sound->openPlayback("orvelin-no-such-pcm", error), nullptr);
             return error;
         }},
        {"capture",
         [] {
             std::unique_ptr<SoundSystem> sound = makeAlsaSound();
             std::string error;
             EXPECT_EQ(sound->openCapture("orvelin-no-such-pcm", 44100, error), nullptr);
             return error;
         }},
        {"raw MIDI",
         [] {
             std::unique_ptr<RawMidiSystem> midi = makeAlsaRawMidi();
             std::string error;
             EXPECT_EQ(midi->open("hw:99,0", MidiStream::input, true, error), nullptr);
             return error;
         }},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        std::string const error = c.failure();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        // "No such file or directory (Unknown PCM orvelin-no-such-pcm)": the code's text, then ALSA's own.
        std::size_t const open = error.find(" (");
        ASSERT_NE(open, std::string::npos) << c.name << ": " << error;
        EXPECT_GT(open, 0u) << c.name << ": " << error;
        EXPECT_GT(error.size(), open + 3) << c.name << ": " << error;
        EXPECT_EQ(error.back(), ')') << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace orvl
