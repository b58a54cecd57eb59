#include "engine/PcmAlsa.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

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

}  // namespace
}  // namespace orvl
