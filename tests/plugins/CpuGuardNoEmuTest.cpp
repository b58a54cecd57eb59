#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordingPlugin.h"
#include "plugins/ClapFx.h"
#include "plugins/Notices.h"
#include "platform/SystemProbes.h"

using namespace orvl;

namespace {

// Runs an instance for `seconds` of audio on audio core 0.
void run(ClapFx& fx, double seconds, int frames) {
    std::vector<float> l(static_cast<std::size_t>(frames)), r(l.size());
    int const blocks = static_cast<int>(std::ceil(seconds * fx.sampleRate / frames));
    for (int b = 0; b < blocks; ++b)
        fx.process(l.data(), r.data(), frames, SongPos{}, nullptr, nullptr);
}

}  // namespace

TEST(CpuGuard, AHogOnAnOverloadedCoreIsStoppedOnceAndOthersSurvive) {
    printFxNotices();
    res::tCore = 0;
    // 256 frames at 256 kHz is 1 ms of audio; the hog spends 0.4 ms on it.
    test::RecordingPlugin hogPlug, lightPlug;
    hogPlug.record = lightPlug.record = false;
    hogPlug.spinSeconds = 0.0004;
    lightPlug.spinSeconds = 0.0004;
    test::RecordingFactory factory;
    FxPlugin hogRec, lightRec;
    test::listThrough(hogRec, factory, "test.hog");
    test::listThrough(lightRec, factory, "test.second");
    factory.next = &hogPlug;
    auto hog = ClapFx::create(hogRec, 256000, 256);
    factory.next = &lightPlug;
    auto second = ClapFx::create(lightRec, 256000, 256);
    ASSERT_TRUE(hog && second);

    run(*hog, 1.0, 256);  // a core that is not overloaded stops nothing
    EXPECT_FALSE(hog->stopped);
    EXPECT_TRUE(hog->cpuValid.load());
    EXPECT_GE(hog->cpuShare.load(), 0.25f);

    res::coreShare(0).overloaded = 1;
    run(*hog, 1.0, 256);
    run(*second, 1.0, 256);
    EXPECT_TRUE(hog->stopped);
    EXPECT_FALSE(second->stopped);  // the flag was taken by the first
    EXPECT_EQ(res::coreShare(0).overloaded.load(), 0);
    std::vector<FxNotice> const notices = printFxNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].name, "test.hog");
    EXPECT_FALSE(notices[0].badAudio);
    res::tCore = -1;
}
