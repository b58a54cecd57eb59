// The O2 drive pages draw while their processors run and reset (prepare on
// the audio thread, as the wrapper's reset does): the Soft Clipper's page
// reads the meters its process publishes, the Lo-Fi's both screens follow
// the song position; everything a page reads of the processor is a relaxed
// atomic (ThreadSanitizer holds the test to it).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Conformance.h"
#include "OwnEffectKit.h"
#include "Overlap.h"

namespace orvl::fx::test {
namespace {

std::vector<std::string> driveEntries() {
    return {"orvl_effect_stock_soft_clipper", "orvl_effect_stock_amp_sim",   "orvl_effect_stock_lofi",
            "orvl_effect_stock_distortion",   "orvl_effect_stock_diode_clip", "orvl_effect_stock_tube_drive"};
}

class DriveThreads : public ::testing::TestWithParam<std::string> {};

TEST_P(DriveThreads, ThePageDrawsWhileTheAudioRuns) {
    EffectDef const* def = entryDef(GetParam());
    ASSERT_NE(def, nullptr);
    std::vector<float> values;
    for (ParamDef const& p : def->params)
        values.push_back(p.def);
    values[0] = 0.9f;  // loud enough to clip and reduce
    pageDrawsWhileTheAudioRuns(*def, values);
}

INSTANTIATE_TEST_SUITE_P(Every, DriveThreads, ::testing::ValuesIn(driveEntries()),
                         [](::testing::TestParamInfo<std::string> const& info) { return info.param; });

}  // namespace
}  // namespace orvl::fx::test
