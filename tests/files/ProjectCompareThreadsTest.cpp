#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "files/ProjectCompare.h"
#include "files/ProjectJson.h"

namespace orvl {
namespace {

// An auto-save writes its document while the undo machinery builds compare
// texts on the UI thread: neither may see the other's mode.
TEST(ProjectCompareThreads, CompareTextsDoNotReachDocumentsOfOtherThreads) {
    Project p;
    Sequence& s = p.addSequence("S");
    s.tracks.emplace_back();
    s.tracks[0].events.resize(2);
    std::atomic<bool> stop{false};
    std::atomic<int> wrongTexts{0};
    std::thread comparer([&] {
        while (!stop.load())
            if (projectToCompareText(p).find("\"events\":2") == std::string::npos)
                ++wrongTexts;
    });
    int wrongDocuments = 0;
    for (int i = 0; i < 300; ++i)
        if (projectToJsonText(p).find("\"events\":[{") == std::string::npos)
            ++wrongDocuments;
    stop = true;
    comparer.join();
    EXPECT_EQ(wrongDocuments, 0);
    EXPECT_EQ(wrongTexts.load(), 0);
}

}  // namespace
}  // namespace orvl
