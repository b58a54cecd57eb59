/*
 * Lets one thread process 400 blocks while the main thread asks for the load report 400 times, so
 * that a thread checker can see both sides touch the same measurements.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plugins/ClapFx.h"
#include "plugins/ClapHost.h"
#include "plugins/FxCatalog.h"
#include "plugins/RunningPlugins.h"
#include "platform/SystemProbes.h"

using namespace orvl;

namespace {

// The audio side measures while a display asks for the report.
TEST(RunningPluginsThreads, ReportReadsWhileTheAudioSideMeasures) {
    FxPlugin const* reverb = FxCatalog::get().find("orvelin.reverb");
    ASSERT_NE(reverb, nullptr);
    auto fx = ClapFx::create(*reverb, 44100.0, 256);
    ASSERT_NE(fx, nullptr);
    std::thread audio([&] {
        res::tCore = 0;
        std::vector<float> left(256, 0.1f), right(256, -0.1f);
        for (int block = 0; block < 400; ++block)
            fx->process(left.data(), right.data(), 256, SongPos{}, nullptr, nullptr);
        // CLAP wants stop_processing called on the audio thread, so it happens here and not after
        // the join.
        fx->stopProcessing();
    });
    for (int i = 0; i < 400; ++i)
        for (PluginLoad const& row : runningPlugins())
            EXPECT_GE(row.load, 0.0f);
    // The row is certain only once all blocks are done, and fx must not be destroyed while the
    // thread uses it.
    audio.join();
    ASSERT_EQ(runningPlugins().size(), 1u);  // 400 blocks measure several windows
    EXPECT_EQ(runningPlugins()[0].name, reverb->name);
}

}  // namespace
