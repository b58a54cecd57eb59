#include "engine/Audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "AppFixture.h"
#include "WaitUntil.h"
#include "app/App.h"
#include "app/AppPeriodHost.h"
#include "engine/PcmSystem.h"
#include "files/Wav.h"

namespace orvl::test {
namespace {

class AudioPaced : public AppTest {};

// The headless codec end to end: the App plays a one-note sequence through the audio device until
// its two-second report, and the WAV holds every period played, with the note at its frame.
TEST_F(AudioPaced, AOneNoteSequenceLandsInTheWavAtItsFrame) {
    constexpr std::uint32_t kSample = 900;
    constexpr unsigned kRate = 44100;
    Project p = smallProject(false);
    p.programs.front().pads[0].layers.emplace_back().sample = kSample;
    NoteEvent n;
    n.t = 960;  // one beat: half a second at 120 BPM
    n.n = 0;
    n.v = 127;
    n.d = 480;
    p.sequences.front().tracks.front().events.push_back(n);
    make(std::move(p));
    SampleAudio sample;
    sample.rate = kRate;
    sample.channels = 1;
    sample.data.assign(kRate / 4, 0.5f);
    app->pool().set(kSample, std::move(sample));

    std::string const wav = (roots.base() / "audio.wav").string();
    auto sound = makePacedSound(wav);
    std::string lines;
    std::uint64_t passes = 0;
    {
        Audio audio(*sound);
        audio.log = [&](std::string const& line) { lines += line; };
        ASSERT_TRUE(openAudio(audio, *app));
        EXPECT_EQ(audio.deviceName, "plughw:0,0");
        EXPECT_EQ(audio.codecCard, 0);
        app->startAsyncEngine();
        app->publish();
        app->play.transportPlay();
        audio.start();
        // Until the two-second report, as the main loop drains it.
        std::string report;
        char line[LogRing::kChars];
        waitUntil([&] {
            while (audio.loop.log.take(line))
                if (std::strstr(line, " rate=") != nullptr)
                    report = line;
            return !report.empty();
        });
        audio.close();
        passes = audio.loop.passes.load();
        ASSERT_FALSE(report.empty());
        char const* at = std::strstr(report.c_str(), " rate=");
        // Paced by the clock: never faster than the codec's rate. A loaded machine may
        // leave the audio thread behind it, so how much slower it was is the machine's.
        double const measured = std::strtod(at + 6, nullptr);
        EXPECT_GT(measured, 0.0) << report;
        EXPECT_LE(measured, 44100.0 + 441.0) << report;
    }
    EXPECT_NE(lines.find("[orvelin] alsa: using 'plughw:0,0'\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[orvelin] Headless codec: paced, S16_LE stereo, 44100 Hz, buffer "), std::string::npos);
    EXPECT_NE(lines.find("[orvelin] speaker: headphones=0 line out=1 -> speaker off\n"), std::string::npos);

    SampleAudio got;
    ASSERT_TRUE(readWav(wav, got));
    ASSERT_EQ(got.channels, 2);
    std::size_t const frames = got.data.size() / 2;
    // Every period written reached the file, after the two that prime the device.
    EXPECT_EQ(frames, (passes + 2) * 128);
    std::size_t first = frames;
    for (std::size_t f = 0; f < frames; ++f)
        if (got.data[2 * f] != 0.0f) {
            first = f;
            break;
        }
    // Two silent periods prime the device before the first pass.
    EXPECT_EQ(first, kRate / 2 + 2 * 128);
    ASSERT_LT(first + 10, frames);
    EXPECT_NEAR(got.data[2 * (first + 10)], 0.5f, 0.001f);
}

}  // namespace
}  // namespace orvl::test
