// The SETTINGS menu and its pages on a fake host and scratch roots: where
// each entry leads, the rows' limits and steps, the files the pages write
// themselves, the deferred preview volume, the About page's hidden double
// press, and the rows that open other screens.

#include "screens/browse/SettingsMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "TempRoots.h"
#include "screens/ThemeListScreen.h"
#include "FakeSettingsCalls.h"
#include "screens/browse/Games.h"
#include "screens/browse/SystemPage.h"
#include "sequencer/TimeBase.h"
#include "settings/Storage.h"
#include "ui/Fonts.h"
#include "ui/NameField.h"
#include "ui/ThemeFiles.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Reads a whole file without newline translation, so tests can compare exact bytes. A file that
// cannot be opened gives an empty string, which then fails against the expected text.
std::string fileText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The System page's calls: the core count, its changes in the host's log.
struct CoreCalls final : SystemPageCalls {
    // Null until SetUp points it at the host; setAudioCores follows it unchecked.
    test::FakeScreenHost* log = nullptr;
    // Stays at 2, because setAudioCores only logs the request. A press of the core key therefore
    // asks for 3 each time.
    int cores = 2;
    int audioCores() override { return cores; }
    void setAudioCores(int c) override { log->add("cores " + std::to_string(c)); }
    std::uint64_t sampleBytes() override { return 0; }
};

// Builds the SETTINGS menu on a fake host. The pages' writers and the screen openers leave their
// traces in one log, host.log, so a test can check both what happened and in what order. Most
// tests clear the log, act once, then compare it whole, which also catches an extra call.
struct SettingsTest : ::testing::Test {
    test::TempRoots roots;
    test::FakeScreenHost host;
    test::FakeSettingsCalls calls;
    CoreCalls system;
    // This and the references below are names for fields inside calls, so they must be declared
    // after it. Setting one changes what the pages read without going through a writer, and so
    // adds nothing to the log.
    TrackMuteType& muteType = calls.mute;
    bool& inputThru = calls.thru;
    storage::KnobTakeover& takeover = calls.modes;
    storage::AutoSave& autoSave = calls.save;
    bool& tails = calls.tails;
    storage::PadColorSettings& padColors = calls.colours;
    storage::UsbRemote& usb = calls.usb;
    storage::TextInput& textInput = calls.text;
    int swingBefore = 0;
    int textModeBefore = 1;
    bool pixelBefore = false;

    void SetUp() override {
        // Swing algorithm, text input mode and pixel font live outside the fixture. They are noted
        // before any page can change them, for TearDown to restore.
        swingBefore = swingAlgorithmSetting().load();
        textModeBefore = textInputMode();
        pixelBefore = activePixelFont() == 1;
        addSettingsScreens(host.registry);
        addGameScreens(host.registry);
        // Openers that push nothing and only log the screen's number and the value it was opened
        // with, as in "open 9 1". The cast inside holds because the host in this fixture is a
        // FakeScreenHost.
        for (int id : {int(ScreenId::metronome), int(ScreenId::midiConfig), int(ScreenId::folderPick)})
            host.registry.set(ScreenId(id), [id](ScreenHost& h, OpenArgs const& a) {
                static_cast<test::FakeScreenHost&>(h).add("open " + std::to_string(id) + " " +
                                                          std::to_string(a.value));
            });
        calls.log = &host;
        system.log = &host;
        // The host's table owns the menu and base only borrows it, so the entry must stay in place
        // as long as base is used.
        host.bases[ScreenId::settings] = makeSettingsMenu(host, &calls, &system);
        host.base = host.bases[ScreenId::settings].get();
    }
    void TearDown() override {
        // Without these three steps a value turned in one test would be the starting value of the
        // next test in the same process.
        swingAlgorithmSetting().store(swingBefore);
        textInputMode() = textModeBefore;
        fonts::applyPixelMode(pixelBefore);
    }

    // An unchecked cast: it relies on base still being the settings menu that SetUp put there.
    SettingsScreenA& menu() { return static_cast<SettingsScreenA&>(*host.base); }
    // Replaces whatever is on the stack with a new page of the given group. The stack owns the
    // page, so a reference from an earlier call is dead after the next call, and this one dies
    // when the page is popped.
    SettingsGroupScreenA& open(int group) {
        host.stack.clear();
        host.pushScreen(std::make_unique<SettingsGroupScreenA>(host, group, &calls));
        return static_cast<SettingsGroupScreenA&>(*host.stack.back());
    }
    // Turns as the App routes them: editing changes the value, else moves the row.
    void turn(int delta, bool editing = true) {
        // Must come before the turn, since the flag decides where the host sends it. The flag
        // keeps this value afterwards.
        host.editingFlag = editing;
        host.onEncoder(delta);
    }
    std::string settingsFile(char const* name) const {
        return fileText((roots.internal() / "Orvelin" / name).string());
    }
};

TEST_F(SettingsTest, TheMenuStopsAtItsEndsAndEachEntryLeadsToItsPage) {
    // Both kinds of turn stop at the ends instead of wrapping: from 0 a turn of -3 stays at 0, and
    // 25 stops at 10, the last of the eleven entries.
    menu().shiftEncoder(-3);
    EXPECT_EQ(menu().cursor, 0);
    menu().encoder(25);
    EXPECT_EQ(menu().cursor, 10);

    struct Case {
        int entry;
        int page;  // -1: another screen's opener, -2: the System page pushed
        char const* logged;
    };
    // In a logged opening the second number is the value passed along, 0 for both entries here.
    Case const cases[] = {
        {0, SettingsGroupScreenA::kPlayback, ""},      {1, -1, "open 36 0"},
        {2, -1, "open 31 0"},                          {3, SettingsGroupScreenA::kQLinks, ""},
        {4, SettingsGroupScreenA::kFileBrowser, ""},   {5, SettingsGroupScreenA::kProject, ""},
        {6, SettingsGroupScreenA::kCustomization, ""}, {7, SettingsGroupScreenA::kUsb, ""},
        {8, SettingsGroupScreenA::kTextEntry, ""},     {9, -2, "cores 3"},
        {10, SettingsGroupScreenA::kAbout, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(settingsGroups()[static_cast<std::size_t>(c.entry)]);
        host.stack.clear();
        host.log.clear();
        menu().cursor = c.entry;
        // Raised on purpose, so the check after the push shows that the menu clears it wherever
        // the entry leads.
        host.editingFlag = true;
        menu().push();
        EXPECT_FALSE(host.editingFlag);
        if (c.page == -2) {
            // The page pushed with the System calls: its core key reaches them.
            ASSERT_EQ(host.stack.size(), 1u);
            // The type has to be checked before the key is pressed, as the stack holds only a
            // general screen.
            ASSERT_NE(dynamic_cast<SystemScreenA*>(host.stack.back().get()), nullptr);
            // CoreCalls reports 2 cores, so the key asks for 3. A page built without the fixture's
            // system calls could not leave "cores 3" in the log.
            host.stack.back()->softKey(1, false);
            EXPECT_EQ(host.log, std::vector<std::string>{c.logged});
        } else if (c.page < 0) {
            // These entries go through the registry, where the fixture's opener logs and pushes
            // nothing, so an empty stack is the right result.
            EXPECT_TRUE(host.stack.empty());
            EXPECT_EQ(host.log, std::vector<std::string>{c.logged});
        } else {
            ASSERT_EQ(host.stack.size(), 1u);
            auto const* page = dynamic_cast<SettingsGroupScreenA const*>(host.stack.back().get());
            ASSERT_NE(page, nullptr);
            // The pages share the id of the menu, as the last check here shows, so the group is
            // what tells one page from another.
            EXPECT_EQ(page->group, c.page);
            EXPECT_EQ(page->row, 0);
            EXPECT_EQ(page->id(), ScreenId::settings);
        }
    }
    // BACK leaves for the mode before SETTINGS; the other keys do nothing.
    host.log.clear();
    // Only the third of these presses may leave a trace. The log is compared once at the end, so
    // anything logged by the first two would show up beside "back".
    menu().softKey(1, false);
    menu().softKey(2, true);
    menu().softKey(0, true);
    EXPECT_EQ(host.log, std::vector<std::string>{"back"});
}

// Pins the row count of each page. Adding or removing a row means changing the count here.
TEST_F(SettingsTest, RowsStopAtEachPagesLastRow) {
    struct Case {
        int group;
        int rows;
    };
    for (Case const c : {Case{SettingsGroupScreenA::kPlayback, 3}, Case{SettingsGroupScreenA::kQLinks, 3},
                         Case{SettingsGroupScreenA::kFileBrowser, 4}, Case{SettingsGroupScreenA::kProject, 3},
                         Case{SettingsGroupScreenA::kCustomization, 3}, Case{SettingsGroupScreenA::kUsb, 2},
                         Case{SettingsGroupScreenA::kTextEntry, 1}, Case{SettingsGroupScreenA::kAbout, 3}}) {
        SCOPED_TRACE(c.group);
        SettingsGroupScreenA& page = open(c.group);
        // Nine is more than the rows of the longest page, so the turn has to be cut off: with 4
        // rows the row goes from 0 to 3. The turn of -20 then stops at 0.
        turn(9, false);
        EXPECT_EQ(page.row, c.rows - 1);
        turn(-20, false);
        EXPECT_EQ(page.row, 0);
        if (c.group != SettingsGroupScreenA::kAbout) {
            EXPECT_EQ(static_cast<int>(page.rows().size()), c.rows + 1);  // the heading first
        }
    }
}

TEST_F(SettingsTest, AutoSaveEveryMovesOneStepWhateverTheTurn) {
    struct Case {
        int from, delta, to;
    };
    // The steps are 1, 2, 5 and 10 minutes, and only the sign of the turn counts: 1 turned by 40
    // gives 2, not 10. A value off the list is handled like the first step, so 7 goes up to 2 and
    // down to 1.
    Case const cases[] = {{1, 1, 2},  {2, 1, 5},  {5, 1, 10},  {10, 1, 10}, {10, -1, 5}, {5, -1, 2},
                          {2, -1, 1}, {1, -1, 1}, {1, 40, 2},  {10, -40, 5}, {7, 1, 2},  {7, -1, 1}};
    SettingsGroupScreenA& page = open(SettingsGroupScreenA::kProject);
    page.row = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.delta));
        autoSave = {true, c.from};
        host.log.clear();
        turn(c.delta);
        // The writer is called even when the value is already at its end: 10 turned by 1 logs
        // "auto save 1 10". The 1 is the on flag, which the turn leaves as it was.
        EXPECT_EQ(host.log, std::vector<std::string>{"auto save 1 " + std::to_string(c.to)});
    }
    // Text for row 1 is at index 2, behind the heading. The last case left 1 minute, which needs
    // the singular. The rows are built from the current value, so the change below shows without
    // reopening the page.
    EXPECT_EQ(page.rows()[2].value, "1 minute");
    autoSave.minutes = 5;
    EXPECT_EQ(page.rows()[2].value, "5 minutes");
    host.log.clear();
    // A turn of zero must not reach the writer, unlike a turn that is stopped at an end.
    turn(0);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(SettingsTest, EachRowChangesItsValueThroughItsWriter) {
    struct Case {
        int group, row, delta;
        std::vector<std::string> logged;
        char const* shown;
    };
    // The order matters, because the values carry over from case to case. Pad colours turned by 5
    // move one step to 1, then to 2, and a further turn stays at 2 but is still written.
    Case const cases[] = {
        {SettingsGroupScreenA::kPlayback, 0, 3, {"mute 1"}, "Events"},
        {SettingsGroupScreenA::kPlayback, 0, -1, {"mute 0"}, "Audio"},
        {SettingsGroupScreenA::kPlayback, 1, 1, {"thru 1"}, "On"},
        {SettingsGroupScreenA::kProject, 0, 1, {"auto save 1 5"}, "On"},
        {SettingsGroupScreenA::kProject, 2, -1, {"tails 0"}, "Off"},
        {SettingsGroupScreenA::kCustomization, 0, 5, {"pad colours 1"}, "Default"},
        {SettingsGroupScreenA::kCustomization, 0, 1, {"pad colours 2"}, "Program"},
        {SettingsGroupScreenA::kCustomization, 0, 1, {"pad colours 2"}, "Program"},
        {SettingsGroupScreenA::kTextEntry, 0, -1, {"text input 0"}, "JJ Overlay"},
        {SettingsGroupScreenA::kTextEntry, 0, 1, {"text input 1"}, "T9"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.row));
        SettingsGroupScreenA& page = open(c.group);
        page.row = c.row;
        host.log.clear();
        turn(c.delta);
        // Compares the whole log, so a second write, or a write through another row's writer,
        // fails too.
        EXPECT_EQ(host.log, c.logged);
        EXPECT_EQ(page.rows()[static_cast<std::size_t>(c.row + 1)].value, c.shown);
    }
    EXPECT_EQ(textInputMode(), 1);
}

TEST_F(SettingsTest, ThePagesOwnFilesHoldTheirExactBytes) {
    struct Case {
        int group, row, delta;
        char const* file;
        char const* bytes;
        char const* shown;
    };
    // Each case builds on the file left by the one before. Turning the second knob row by 9 moves
    // it one step to 1, the next turn gives 2, and one more stays at 2. A write holds all keys of
    // its file, not just the turned one: switching on the stream also writes remote=0.
    Case const cases[] = {
        {SettingsGroupScreenA::kPlayback, 2, 1, "swing-algorithm.txt", "algorithm=1\n", "MPC2000"},
        {SettingsGroupScreenA::kPlayback, 2, -4, "swing-algorithm.txt", "algorithm=0\n", "MPC3000"},
        {SettingsGroupScreenA::kQLinks, 0, 1, "knob-takeover.txt", "parameter=1\nknobfx=0\nfader=0\n", "Scaled"},
        {SettingsGroupScreenA::kQLinks, 1, 9, "knob-takeover.txt", "parameter=1\nknobfx=1\nfader=0\n", "Scaled"},
        {SettingsGroupScreenA::kQLinks, 1, 1, "knob-takeover.txt", "parameter=1\nknobfx=2\nfader=0\n", "Instant"},
        {SettingsGroupScreenA::kQLinks, 1, 1, "knob-takeover.txt", "parameter=1\nknobfx=2\nfader=0\n", "Instant"},
        {SettingsGroupScreenA::kQLinks, 2, -1, "knob-takeover.txt", "parameter=1\nknobfx=2\nfader=0\n", "Pickup"},
        {SettingsGroupScreenA::kCustomization, 1, 1, "pixel-font.txt", "font=1\n", "On"},
        {SettingsGroupScreenA::kCustomization, 1, -1, "pixel-font.txt", "font=0\n", "Off"},
        {SettingsGroupScreenA::kUsb, 1, 1, "usb-remote.txt", "remote=0\nstream=1\n", "On"},
        {SettingsGroupScreenA::kUsb, 0, 1, "usb-remote.txt", "remote=1\nstream=1\n", "On"},
        {SettingsGroupScreenA::kUsb, 1, -1, "usb-remote.txt", "remote=1\nstream=0\n", "Off"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.bytes);
        SettingsGroupScreenA& page = open(c.group);
        page.row = c.row;
        int const depth = host.uiDepth;
        turn(c.delta);
        // Whatever the page does to the host's depth while writing has to be undone by the time
        // the turn returns.
        EXPECT_EQ(host.uiDepth, depth);
        EXPECT_EQ(settingsFile(c.file), c.bytes);
        EXPECT_EQ(page.rows()[static_cast<std::size_t>(c.row + 1)].value, c.shown);
    }
    // The values in memory have to agree with the last bytes written, or the pages and the files
    // would disagree until the next start.
    EXPECT_EQ(takeover, (storage::KnobTakeover{1, 2, 0}));
    EXPECT_EQ(usb, (storage::UsbRemote{true, false}));
    EXPECT_EQ(swingAlgorithmSetting().load(), 0);
}

TEST_F(SettingsTest, PixelModeOffWhenOffStillWritesTheFileAndKeepsTheSizes) {
    // Fixes the starting state in memory to off, whatever ran before.
    fonts::applyPixelMode(false);
    SettingsGroupScreenA& page = open(SettingsGroupScreenA::kCustomization);
    page.row = 1;
    fs::create_directories(roots.internal() / "Orvelin");
    // Puts the file at odds with memory: it says on while the mode is off. The unnamed stream
    // closes at the end of this statement, so the text is on disk before the turn.
    std::ofstream(roots.internal() / "Orvelin" / "pixel-font.txt") << "font=1\n";
    // Off to off changes nothing in memory but still has to write the file, otherwise the stale
    // font=1 would remain.
    turn(-1);
    EXPECT_EQ(settingsFile("pixel-font.txt"), "font=0\n");
    EXPECT_EQ(activePixelFont(), 0);
    // Applying off a second time must leave the size at 22. Only the turn to on below brings the
    // smaller 18 and 27.
    EXPECT_EQ(kFontValue, 22.0f);
    turn(1);
    EXPECT_EQ(activePixelFont(), 1);
    EXPECT_EQ(kFontValue, 18.0f);
    EXPECT_EQ(kFontLarge, 27.0f);
}

TEST_F(SettingsTest, PreviewVolumeClampsAndIsWrittenLater) {
    host.browser.previewVolume = 95;
    SettingsGroupScreenA& page = open(SettingsGroupScreenA::kFileBrowser);
    page.row = 3;
    // 95 plus 20 is 115, cut to 100. Here the full turn counts, unlike the auto save steps, so the
    // -50 below lands on 50.
    turn(20);
    EXPECT_EQ(host.browser.previewVolume, 100);
    // The gain is the square of the volume share: 100 gives 1, and 50 gives 0.5 times 0.5, which
    // is 0.25. The gain is applied at once and comes before the request to save later.
    EXPECT_EQ(host.log, (std::vector<std::string>{"preview gain 1.000000", "browser settings later"}));
    host.log.clear();
    turn(-50);
    EXPECT_EQ(host.browser.previewVolume, 50);
    EXPECT_EQ(host.log, (std::vector<std::string>{"preview gain 0.250000", "browser settings later"}));
    EXPECT_EQ(page.rows()[4].value, "50%");
    host.log.clear();
    page.row = 2;
    turn(1);
    EXPECT_TRUE(host.browser.autoPreview);
    // The switch in row 2 is saved at once; only the volume row puts its write off.
    EXPECT_EQ(host.log, std::vector<std::string>{"browser settings now"});
}

TEST_F(SettingsTest, TheAboutPagesThirdKeyTwiceWithin400MsOpensTheGames) {
    struct Case {
        std::uint32_t gap;
        bool opens;
    };
    // The limit is inclusive: a gap of 400 ms still counts as a double press and 401 does not.
    for (Case const c : {Case{400, true}, Case{1, true}, Case{401, false}}) {
        SCOPED_TRACE(c.gap);
        open(SettingsGroupScreenA::kAbout);
        // The pointer stays good after the games open, because their menu is pushed on top and the
        // page stays on the stack below it.
        auto* page = static_cast<SettingsGroupScreenA*>(host.stack.back().get());
        // A time other than 0, since 0 is what thirdKeyMs holds once a pair of presses has been
        // used up.
        host.nowMs = 5000;
        page->softKey(2, false);
        host.nowMs += c.gap;
        page->softKey(2, false);
        ASSERT_FALSE(host.stack.empty());
        EXPECT_EQ(host.stack.back()->id(), c.opens ? ScreenId::gameMenu : ScreenId::settings);
        if (!c.opens) {
            // The second press armed the next one.
            EXPECT_EQ(page->thirdKeyMs, 5000 + c.gap);
            host.nowMs += 400;
            page->softKey(2, false);
            EXPECT_EQ(host.stack.back()->id(), ScreenId::gameMenu);
        } else {
            EXPECT_EQ(page->thirdKeyMs, 0u);
        }
    }
    // On another page the key only clears the editing flag.
    SettingsGroupScreenA& playback = open(SettingsGroupScreenA::kPlayback);
    // Key 2 comes twice with no time between, which would open the games on the About page. Here
    // nothing is pushed.
    for (int key : {1, 2, 2}) {
        host.editingFlag = true;
        host.log.clear();
        playback.softKey(key, false);
        EXPECT_FALSE(host.editingFlag);
        EXPECT_TRUE(host.log.empty());
        EXPECT_EQ(host.stack.size(), 1u);
    }
    // On a page the first key pops it and leaves the stack empty, where the menu asks the host to
    // go back.
    playback.softKey(0, true);
    EXPECT_TRUE(host.stack.empty());
}

TEST_F(SettingsTest, ClearOnAHomeRowWritesTheFileAndSaysSo) {
    // With the folder gone, clearing has to create it again before it can write the file.
    fs::remove_all(roots.internal() / "Orvelin");
    SettingsGroupScreenA& page = open(SettingsGroupScreenA::kFileBrowser);
    // A new page starts on row 0, so this clears the project home. Nothing was set, and the file
    // and the notice come all the same.
    page.softKey(1, false);
    EXPECT_TRUE(fs::exists(roots.internal() / "Orvelin" / "home-folders.txt"));
    EXPECT_EQ(host.log, std::vector<std::string>{"notice Project home cleared / "});
    EXPECT_EQ(page.rows()[1].value, "Default");

    fs::create_directories(roots.internal() / "Songs");
    // Stored behind the page's back: the open page shows the new folder at once, so its rows read
    // the stored home and keep no copy. The path is shown relative to its root, as Internal/Songs.
    ASSERT_TRUE(storage::saveHome(storage::HomeKind::Samples,
                                  storage::homeFromPath((roots.internal() / "Songs").string())));
    EXPECT_EQ(page.rows()[2].value, "Internal/Songs");
    page.row = 1;
    host.log.clear();
    page.softKey(1, false);
    EXPECT_EQ(host.log, std::vector<std::string>{"notice Sample home cleared / "});
    EXPECT_EQ(page.rows()[2].value, "Default");
    // Elsewhere on the page the key does nothing.
    page.row = 2;
    host.log.clear();
    page.softKey(1, false);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(SettingsTest, TheRowsThatOpenScreensOpenThem) {
    SettingsGroupScreenA& page = open(SettingsGroupScreenA::kFileBrowser);
    for (int row : {0, 1}) {
        page.row = row;
        host.log.clear();
        host.editingFlag = true;
        int const depth = host.uiDepth;
        page.push();
        EXPECT_FALSE(host.editingFlag);
        EXPECT_EQ(host.uiDepth, depth);
        // The row number is passed as the opening value, which tells the opened screen whether row
        // 0 or row 1 asked.
        EXPECT_EQ(host.log, std::vector<std::string>{"open 9 " + std::to_string(row)});
    }
    // The other rows only toggle between moving and editing.
    page.row = 3;
    host.log.clear();
    host.editingFlag = true;
    page.push();
    EXPECT_TRUE(host.editingFlag);
    EXPECT_TRUE(host.log.empty());

    // The Theme row: the theme list, its cursor on the theme in use.
    std::vector<themes::Entry> const themesListed = themes::list();
    // Index 2 is used below, so at least three themes are needed.
    ASSERT_GT(themesListed.size(), 2u);
    // The theme in use outlives this test, so it is noted here and put back at the end.
    std::string const before = themes::inUse();
    themes::setInUse(themesListed[2].name);
    // Opening this page clears the stack and destroys the file browser page, so the reference page
    // must not be used from here on.
    SettingsGroupScreenA& custom = open(SettingsGroupScreenA::kCustomization);
    custom.row = 2;
    turn(1);  // a turn on this row moves nowhere
    EXPECT_EQ(custom.row, 2);
    custom.push();
    // The list goes on top of the Customization page, which stays beneath it, hence two.
    ASSERT_EQ(host.stack.size(), 2u);
    auto const* list = dynamic_cast<ThemeListScreenA const*>(host.stack.back().get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->cursor, 2);
    themes::setInUse(before);
}

}  // namespace
}  // namespace orvl
