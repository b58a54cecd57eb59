/*
 * Checks which playback device choosePlayback() settles on, given the headless flag, the mode text
 * and whether ALSA opens. The opener is a lambda, so no sound hardware is needed and a case can
 * tell a failed attempt from none at all. Each case gets its own directory, where the presence of
 * the WAV file must agree with the device chosen.
 */
#include "engine/PcmChoice.h"

#include "support/TempRoots.h"

#include <gtest/gtest.h>

#include "Emulation.h"

namespace orvl {
namespace {

// Only its existence matters: it takes every write, has nothing to read, and no test here runs
// audio through it.
struct NullPcm final : Pcm {
    long readFrames(std::int16_t*, unsigned long) override { return 0; }
    long writeFrames(std::int16_t const*, unsigned long count) override { return static_cast<long>(count); }
    long avail() override { return 0; }
    // Reports no queued frames and returns success in one step.
    int delay(long& f) override { return f = 0; }
    long forward(unsigned long) override { return 0; }
    long rewind(unsigned long) override { return 0; }
    int recover(int) override { return 0; }
    int start() override { return 0; }
};

TEST(PcmChoice, TheModeAndTheDevicesDecide) {
    ORVL_SKIP_UNDER_EMULATION();
    enum Got { Alsa, Paced, None };
    struct Case {
        bool headless;
        char const* mode;
        bool alsaOpens;
        Got got;
        bool alsaTried;
        char const* linePart;
    };
    // Without headless the mode "wav" has no effect. An unknown mode acts like an unset one, ALSA
    // first and then the paced device, but is named in the line.
    Case const cases[] = {
        {false, nullptr, true, Alsa, true, "ALSA playback"},
        {false, "wav", false, None, true, "no ALSA playback device"},  // the unit never fakes its sound
        {true, nullptr, true, Alsa, true, "ALSA playback"},
        {true, nullptr, false, Paced, true, "paced playback into "},
        {true, "alsa", false, None, true, "no ALSA playback device"},
        {true, "wav", true, Paced, false, "paced playback into "},
        {true, "speaker", false, Paced, true, "'speaker' is not alsa or wav"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? "headless " : "unit ") + (c.mode ? c.mode : "(unset)") +
                     (c.alsaOpens ? " alsa" : ""));
        test::TempDir dir;
        bool tried = false;
        auto choice = choosePlayback(
            c.headless, c.mode,
            [&]() -> std::unique_ptr<Pcm> {
                tried = true;
                return c.alsaOpens ? std::make_unique<NullPcm>() : nullptr;
            },
            (dir / "audio.wav").string());
        EXPECT_EQ(tried, c.alsaTried);
        EXPECT_EQ(choice.pcm == nullptr, c.got == None);
        EXPECT_EQ(choice.paced, c.got == Paced);
        EXPECT_EQ(choice.line.rfind("[orvelin] audio: ", 0), 0u);
        EXPECT_NE(choice.line.find(c.linePart), std::string::npos) << choice.line;
        // The file is made only for the paced device, so a successful ALSA open leaves nothing
        // behind.
        EXPECT_EQ(std::filesystem::exists(dir / "audio.wav"), c.got == Paced);
    }
}

TEST(PcmChoice, AnUnwritableWavLeavesNoDevice) {
    ORVL_SKIP_UNDER_EMULATION();
    test::TempDir dir;
    // The folder "gone" was never made, so the WAV can't be created, and no other device takes its
    // place.
    auto choice = choosePlayback(true, "wav", [] { return std::unique_ptr<Pcm>(); },
                                 (dir / "gone" / "audio.wav").string());
    EXPECT_EQ(choice.pcm, nullptr);
    EXPECT_NE(choice.line.find("can't write"), std::string::npos);
}

}  // namespace
}  // namespace orvl
