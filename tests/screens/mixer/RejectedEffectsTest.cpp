/*
 * Checks the message that tells the user which plug-ins were refused: refusedOf builds scan
 * results, rejectedEffectsMessage turns them into an overlay, and lines flattens the overlay's
 * fields to strings for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/mixer/RejectedEffects.h"

namespace orvl {
namespace {

std::vector<FxCatalog::ScanResult> refusedOf(int n) {
    std::vector<FxCatalog::ScanResult> list;
    for (int i = 0; i < n; ++i)
        list.push_back({"/p/f" + std::to_string(i) + ".clap", "com.x.fx" + std::to_string(i), "crashed"});
    return list;
}

// Joins key and text, so that one comparison covers the number of fields, their order and their
// wording. A field of another kind fails the test but is still listed.
std::vector<std::string> lines(OverlayModel const& m) {
    std::vector<std::string> out;
    for (OverlayField const& f : m.fields) {
        EXPECT_EQ(f.kind, OverlayField::Kind::info);
        out.push_back(f.key + "=" + f.text);
    }
    return out;
}

TEST(RejectedEffects, TheFirstThreeAndACountOfTheRest) {
    struct Case {
        int count;
        std::vector<std::string> want;
    } const cases[] = {
        {1, {"l0=com.x.fx0: crashed"}},
        {3, {"l0=com.x.fx0: crashed", "l1=com.x.fx1: crashed", "l2=com.x.fx2: crashed"}},
        {4, {"l0=com.x.fx0: crashed", "l1=com.x.fx1: crashed", "l2=com.x.fx2: crashed", "more=and 1 more, see orvelin.log"}},
        {10, {"l0=com.x.fx0: crashed", "l1=com.x.fx1: crashed", "l2=com.x.fx2: crashed", "more=and 7 more, see orvelin.log"}},
    };
    // The counts lie on both sides of the limit: 3 fills the lines with no extra field, 4 is the
    // first to add one, with 4 - 3 = 1 left over.
    for (Case const& c : cases) {
        OverlayModel const m = rejectedEffectsMessage(refusedOf(c.count));
        EXPECT_EQ(m.title, "PLUGINS NOT LOADED");
        EXPECT_EQ(lines(m), c.want) << c.count;
        EXPECT_EQ(m.softKeys, (std::array<std::string, 3>{"", "", "OK"}));
    }
}

// With an empty id the path stands before the colon instead.
TEST(RejectedEffects, AWholeFileIsNamedByItsPath) {
    std::vector<FxCatalog::ScanResult> list{{"/card/Plugins/bad.clap", "", "not a plug-in file"}};
    EXPECT_EQ(lines(rejectedEffectsMessage(list)),
              (std::vector<std::string>{"l0=/card/Plugins/bad.clap: not a plug-in file"}));
}

}  // namespace
}  // namespace orvl
