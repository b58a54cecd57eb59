/*
 * Drives the sample, program and sequence browser screens through a fake host: the tests call the
 * encoder, push, knob and soft-key handlers directly, then check the list position, the preview
 * flag and the host's log of calls. The fixture fills scratch storage roots before a screen opens,
 * so the first listing already has its files. No audio thread runs, so the preview tests move the
 * stream's counters by hand. What outlives a screen, such as the last folder, is checked by
 * clearing the host's stack and opening the browser again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "TempRoots.h"
#include "engine/FileStream.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/sequence/MainSave.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of its statement, so the file is complete before a
// browser lists it. Folders come first because ofstream makes none.
void put(fs::path const& p, std::string const& text = "RIFF") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class Browsers : public ::testing::Test {
protected:
    // Gives an internal root listing Drums then Loop, Kick and Snare inside Drums, and Card alone
    // on the external root. The tests count encoder steps by this order, so an added file can
    // shift their selections.
    Browsers() {
        put(roots.internal() / "Drums/Kick.wav");
        put(roots.internal() / "Drums/Snare.wav");
        put(roots.internal() / "Loop.wav");
        put(roots.external() / "Card.wav");
        host.stream = &stream;
        addBrowsers(host.registry);
    }

    // The screen belongs to the host's stack: the reference is dead once the stack is cleared or
    // the screen closes.
    SampleSelectScreenA& openSamples() {
        EXPECT_TRUE(host.open(ScreenId::sampleSelect));
        return dynamic_cast<SampleSelectScreenA&>(*host.stack.back());
    }
    std::string selectedName(SampleSelectNav const& nav) const {
        return nav.entries.empty() ? "" : nav.entries[static_cast<std::size_t>(nav.selected)].name;
    }
    std::string in(std::string const& rel) const { return (roots.internal() / rel).string(); }

    // Destruction runs in reverse, so the host and its screens go before the stream they point to,
    // and the scratch folders go last.
    TempRoots roots;
    FileStream stream;  // its thread never starts: only its numbers move
    FakeScreenHost host;
};

TEST_F(Browsers, TurnsMoveInsideTheListAndStopTheScreensOwnPreview) {
    SampleSelectScreenA& s = openSamples();
    ASSERT_EQ(s.nav.entries.size(), 2u);  // Drums, Loop
    s.encoder(1);
    s.softKey(1, false);  // PREVIEW
    s.encoder(1);               // at the end of the list: the selection stays, the preview stops
    EXPECT_EQ(selectedName(s.nav), "Loop");
    EXPECT_EQ(host.log, (std::vector<std::string>{"play " + in("Loop.wav"), "stop file"}));
    EXPECT_FALSE(s.previewing);

    host.log.clear();
    host.browser.autoPreview = true;
    s.encoder(-1);  // on a folder nothing plays
    s.encoder(1);
    // Already at the end of the list, but with auto preview on the turn still stops Loop and plays
    // it again.
    s.encoder(1);
    EXPECT_EQ(host.log, (std::vector<std::string>{"play " + in("Loop.wav"), "stop file", "play " + in("Loop.wav")}));
}

TEST_F(Browsers, ThePreviewKeyStartsStopsAndIgnoresARequestNotBegun) {
    SampleSelectScreenA& s = openSamples();
    s.encoder(1);
    struct Step {
        char const* what;
        int readyAdvance;  // ready becomes the request (the stream began)
        bool ended;        // done becomes the request
        std::vector<std::string> log;
        bool previewing;
    };
    std::string const play = "play " + in("Loop.wav");
    // The rows share one screen, so each starts from the state the row before left. Row two finds
    // ready still behind the request and is ignored; row three finds them equal and stops the
    // sound.
    Step const steps[] = {
        {"tap: plays", 0, false, {play}, true},
        {"tap before it began: ignored", 0, false, {}, true},
        {"tap while it plays: stops", 1, false, {"stop file"}, false},
        {"tap after a stop: plays", 0, false, {play}, true},
        {"tap after it ended: plays again", 1, true, {play}, true},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        host.log.clear();
        if (step.readyAdvance)
            stream.ready.store(stream.request.load());
        if (step.ended)
            stream.done.store(stream.request.load());
        s.softKey(1, false);
        EXPECT_EQ(host.log, step.log);
        EXPECT_EQ(s.previewing, step.previewing);
    }
}

TEST_F(Browsers, HoldingThePreviewKeyPlaysUntilItsRelease) {
    SampleSelectScreenA& s = openSamples();
    s.encoder(1);
    for (std::uint32_t held : {499u, 500u}) {
        host.log.clear();
        s.softKey(1, false);
        if (!s.previewing)
            s.softKey(1, false);
        host.nowMs = held;  // pressed at 0
        s.softKeyUp(1);
        EXPECT_EQ(s.previewing, held < 500) << held;
        // Marks this pass's sound as begun and ended, so that a following press starts a new one
        // instead of being ignored.
        stream.ready.store(stream.request.load());
        stream.done.store(stream.request.load());
    }
}

TEST_F(Browsers, TheKnobsSetAutoPreviewAndTheVolume) {
    SampleSelectScreenA& s = openSamples();
    s.encoder(1);
    s.knob({2, 1, 64, false});
    EXPECT_EQ(host.browser.previewVolume, 50);
    s.knob({1, 1, 64, false});
    EXPECT_TRUE(host.browser.autoPreview);
    // The volume's save may wait while the switch is saved at once, and switching on plays the
    // selected file without a further turn. Volume 50 gives gain 0.25, the square of 0.50.
    EXPECT_EQ(host.log, (std::vector<std::string>{"preview gain 0.250000", "browser settings later",
                                                  "browser settings now", "play " + in("Loop.wav")}));
    int low = 0, high = 0;
    ASSERT_TRUE(s.knobRange(1, false, low, high));
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(64, 127));
    ASSERT_TRUE(s.knobRange(2, false, low, high));
    // The knob positions that mean volume 50: 63 of 127 is 49.6 percent and 64 is 50.4, both
    // rounding to 50, while 62 gives 49 and 65 gives 51.
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(63, 64));
    EXPECT_FALSE(s.knobRange(0, false, low, high));
}

TEST_F(Browsers, BackGoesUpThenClosesAndTheSideKeyGoesToTheOtherRoot) {
    SampleSelectScreenA& s = openSamples();
    s.push();  // into Drums
    EXPECT_EQ(s.nav.current, in("Drums"));
    s.softKey(2, false);
    EXPECT_EQ(s.nav.current, roots.external().string());
    EXPECT_EQ(selectedName(s.nav), "Card");
    s.softKey(2, false);
    s.push();
    s.softKey(0, false);
    EXPECT_EQ(s.nav.current, roots.internal().string());
    // Already at the root, so back closes the screen; s must not be used after this.
    s.softKey(0, false);
    EXPECT_TRUE(host.stack.empty());
}

TEST_F(Browsers, TheSampleBrowserReopensWhereAFileWasPushed) {
    SampleSelectScreenA& s = openSamples();
    s.push();
    s.encoder(1);
    s.push();  // Snare: no load-sample screen here, the spot is kept
    host.stack.clear();
    SampleSelectScreenA& again = openSamples();
    EXPECT_EQ(again.nav.current, in("Drums"));
    EXPECT_EQ(selectedName(again.nav), "Snare");

    host.stack.clear();
    // With the remembered folder gone, reopening falls back to the saved samples home.
    fs::remove_all(roots.internal() / "Drums");
    put(roots.internal() / "Home/Hat.wav");
    ASSERT_TRUE(storage::saveHome(storage::HomeKind::Samples, storage::homeFromPath(in("Home"))));
    EXPECT_EQ(openSamples().nav.current, in("Home"));
}

TEST_F(Browsers, ProgramAndSequenceBrowsersStartWhereTheLastFileCameFrom) {
    put(roots.internal() / "Kits/Kit.xpm");
    put(roots.internal() / "Songs/Verse.sxq");
    ASSERT_TRUE(host.open(ScreenId::programBrowse));
    EXPECT_EQ(host.stack.back()->id(), ScreenId::programBrowse);
    auto& programs = dynamic_cast<ProgramBrowseScreenA&>(*host.stack.back());
    EXPECT_EQ(programs.nav.current, roots.internal().string());
    host.kept<BrowseMemory>().programFolder = in("Kits");
    host.stack.clear();
    ASSERT_TRUE(host.open(ScreenId::programBrowse));
    EXPECT_EQ(dynamic_cast<ProgramBrowseScreenA&>(*host.stack.back()).nav.current, in("Kits"));

    host.stack.clear();
    ASSERT_TRUE(host.open(ScreenId::sequenceBrowse));
    auto& sequences = dynamic_cast<SequenceBrowseScreenA&>(*host.stack.back());
    sequences.nav.openPath(in("Songs"));
    sequences.push();  // a file that is no sequence
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0], "job Loading sequence");
    EXPECT_EQ(host.log[1].rfind("message LOAD / Load failed: ", 0), 0u) << host.log[1];
    // The folder is remembered although the load failed.
    EXPECT_EQ(host.kept<SequenceFiles>().lastFolder, in("Songs"));
}

}  // namespace
}  // namespace orvl::test
