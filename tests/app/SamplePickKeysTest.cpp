// The layer sample pick through the App's input calls: opened by a push on a
// layer's sample in Program mode, the double push into the sample editor, and
// the road through the sample browser and the load screen (on the test's
// storage roots) back to Program mode with the loaded file on the layer.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PanelKeys.h"
#include "screens/program/Install.h"
#include "WaitUntil.h"
#include "files/Wav.h"
#include "screens/DiskJob.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/program/SamplePick.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class SamplePickKeys : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        {
            App::Lock edit(app->locks());
            SampleAudio a;
            a.data.assign(4410, 0.25f);
            kick = registerSample(app->project(), app->pool(), std::move(a), "Kick");
            kit().pads[0].layers.emplace_back().sample = kick;
        }
        openProgramMode(app->host());
        frame();
        ASSERT_EQ(base(), ScreenId::programEdit);
    }
    Program& kit() { return app->project().programs.front(); }
    Pad& pad(int i) { return kit().pads[static_cast<std::size_t>(i)]; }
    SamplePickScreenA* pick() const { return dynamic_cast<SamplePickScreenA*>(top()); }
    // Frames until no disk job is on top.
    bool settle() {
        return waitUntil([&] { return !top() || top()->id() != DiskJobScreenA::kId; }, [&] { frame(); });
    }

    std::uint32_t kick = 0;
};

TEST_F(SamplePickKeys, ASecondPushWithin400msOpensTheSampleEditor) {
    struct Case {
        std::uint32_t gapMs;  // from one push's call to the next
        int base;
    } const cases[] = {{400, ScreenId::sampleEdit}, {401, ScreenId::programEdit}};
    for (Case const& c : cases) {
        openProgramMode(app->host());
        push();  // the sample cell of layer 1
        ASSERT_NE(pick(), nullptr) << c.gapMs;
        EXPECT_EQ(pick()->nav.focus, 2) << c.gapMs;  // Kick, the layer's own
        clock.advanceMillis(c.gapMs - 80);  // push() lets 80 ms pass before its call
        push();
        EXPECT_FALSE(app->stack.pushed()) << c.gapMs;
        EXPECT_EQ(base(), c.base) << c.gapMs;
        ASSERT_EQ(pad(0).layers.size(), 1u);
        EXPECT_EQ(pad(0).layers[0].sample, kick);
    }
}

TEST_F(SamplePickKeys, LoadFromDiskEndsOnProgramModeWithTheFileOnTheLayer) {
    fs::path const file = roots.internal() / "Snare.wav";
    std::vector<float> hit(22050, 0.5f);
    ASSERT_TRUE(writeWav16(file.string(), hit.data(), hit.size(), 1, 44100));

    turn(1);  // to the slice cell of layer 1, then to layer 2's sample cell
    turn(1);
    push();
    ASSERT_NE(pick(), nullptr);
    EXPECT_EQ(pick()->layer, 1);
    turn(-2);
    push();  // Load From Disk…
    auto* browser = dynamic_cast<SampleSelectScreenA*>(top());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(app->stack.stacked().size(), 2u);  // the pick waits below
    std::vector<SampleEntry> const& entries = browser->nav.entries;
    auto const at = std::find_if(entries.begin(), entries.end(),
                                 [&](SampleEntry const& e) { return e.path == file.string(); });
    ASSERT_NE(at, entries.end());
    turn(static_cast<int>(at - entries.begin()) - browser->nav.selected);
    push();
    ASSERT_NE(top(), nullptr);
    ASSERT_EQ(top()->id(), ScreenId::loadSample);
    soft(2);  // LOAD
    ASSERT_TRUE(settle());

    EXPECT_FALSE(app->stack.pushed());
    EXPECT_EQ(top(), app->programScreen());
    ASSERT_EQ(pad(0).layers.size(), 2u);
    EXPECT_EQ(pad(0).layers[0].sample, kick);
    Sample const* loaded = app->project().findSample(pad(0).layers[1].sample);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "Snare");
    EXPECT_EQ(app->pool().frames(loaded->id), 22050u);
    EXPECT_EQ(lastUndoName(), "Edit Program");
}

}  // namespace
}  // namespace orvl::test
