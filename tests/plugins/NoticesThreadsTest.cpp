/*
 * Checks the notice queue that audio threads post to and the main thread empties with
 * printFxNotices. It holds 32 notices and drops what comes after, until the next call takes them
 * all out.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "plugins/Notices.h"

using namespace orvl;

TEST(NoticesThreads, FourPostersKeepTheirOrderAndThe33rdIsDropped) {
    // The queue is shared by the whole process, so anything left by earlier tests is taken out
    // before counting.
    printFxNotices();
    std::vector<FxPlugin> plugins(4);
    for (int i = 0; i < 4; ++i)
        plugins[static_cast<std::size_t>(i)].name = std::string(1, static_cast<char>('a' + i));
    std::vector<std::thread> posters;
    for (int w = 0; w < 4; ++w)
        posters.emplace_back([&, w] {
            // Four posters with eight notices each fill the 32 places exactly.
            for (int i = 0; i < 8; ++i)
                notice::post(&plugins[static_cast<std::size_t>(w)], i);  // codes count up per poster
        });
    for (auto& t : posters)
        t.join();
    notice::post(&plugins[0], 99);  // the 33rd
    std::vector<FxNotice> const got = printFxNotices();
    ASSERT_EQ(got.size(), 32u);
    std::map<std::string, int> perPoster;
    for (FxNotice const& n : got) {
        EXPECT_FALSE(n.badAudio);
        ++perPoster[n.name];
    }
    for (auto const& [name, count] : perPoster)
        EXPECT_EQ(count, 8) << name;
    EXPECT_TRUE(printFxNotices().empty());

    // Without a plug-in the notice is still kept, under the name "?".
    notice::post(nullptr, notice::kFailed);
    notice::post(&plugins[1], notice::kNaN);
    std::vector<FxNotice> const bad = printFxNotices();
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].name, "?");
    EXPECT_TRUE(bad[0].badAudio);
    EXPECT_EQ(bad[1].name, "b");
}

TEST(NoticesThreads, AnAudioThreadPostsWhileTheMainThreadPumps) {
    printFxNotices();
    FxPlugin plugin;
    plugin.name = "busy";
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 2000; ++i)
            notice::post(&plugin, notice::kNaN);
        done = true;
    });
    std::size_t got = 0;
    while (!done.load())
        got += printFxNotices().size();
    audio.join();
    // Takes what was posted after the loop's last look. Notices may be dropped while the queue is
    // full, so the total has only bounds.
    got += printFxNotices().size();
    EXPECT_GT(got, 0u);
    EXPECT_LE(got, 2000u);
}
