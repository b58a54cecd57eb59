/*
 * Starts a whole App on temporary folders and a manual clock, then checks what it takes from
 * settings files, from the project handed to it and from an optional startup sample. Those tests
 * build the App by hand, because the files and the project have to be in place before its
 * constructor runs. The App works on the caller's project, so changes made at startup are read
 * from the test's own variable. The later tests use the fixture's running App, change settings
 * through it and read the written files back with the storage functions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "AppFixture.h"
#include "files/QLinkJson.h"

namespace orvl::test {
namespace {

// Call it after TempRoots exists and before the App is built. The folder is created first because
// an ofstream does not create directories, and the temporary stream closes at the end of its
// statement, so the text is in the file on return.
void writeSetting(TempRoots const& roots, std::string const& name, std::string const& text) {
    std::filesystem::create_directories(roots.internal() / "Orvelin");
    std::ofstream(roots.internal() / "Orvelin" / name) << text;
}

struct SettingsCase {
    char const* name;
    char const* file;
    char const* text;
    std::function<void(App const&)> check;
};

TEST(AppSettings, StartSettingsAreReadAndFitted) {
    // In drop-frame timecode, frames 0 and 1 do not exist in second 0 of a minute unless the
    // minute divides by ten. The first two cases therefore differ only in the minute: at 3 the
    // start frame moves from 0 to 2, at 10 it stays 0.
    SettingsCase const cases[] = {
        {"drop frame moves frame 0 to 2", "midi-config.txt", "mtcRate=2\nmtcStartS=0\nmtcStartM=3\nmtcStartF=0\n",
         [](App const& a) { EXPECT_EQ(a.prefs.midiConfig.mtcStartF, 2); }},
        {"drop frame keeps frame 0 on a tenth minute", "midi-config.txt",
         "mtcRate=2\nmtcStartS=0\nmtcStartM=10\nmtcStartF=0\n",
         [](App const& a) { EXPECT_EQ(a.prefs.midiConfig.mtcStartF, 0); }},
        {"nine cores", "audio-cores.txt", "cores=9",
         [](App const& a) {
             // The core count is fitted at both ends, 9 to 3 here and 0 to 1 in the next case, and
             // the workers are one fewer than the cores: 2 and 0.
             EXPECT_EQ(a.prefs.audioCores, 3);
             EXPECT_EQ(a.prefs.audioWorkers, 2);
         }},
        {"no cores", "audio-cores.txt", "cores=0",
         [](App const& a) {
             EXPECT_EQ(a.prefs.audioCores, 1);
             EXPECT_EQ(a.prefs.audioWorkers, 0);
         }},
        {"auto-save every 3 minutes becomes 5", "auto-save.txt", "1 3",
         [](App const& a) {
             EXPECT_TRUE(a.prefs.autoSave.on);
             EXPECT_EQ(a.prefs.autoSave.minutes, 5);
             // The due time uses the fitted interval and not the one in the file: 1000 + 5 * 60000
             // = 301000, where 3 minutes would give 181000.
             EXPECT_EQ(a.prefs.autoSaveDueMs, 1000u + 5u * 60000u);
         }},
        {"takeover with two numbers", "knob-takeover.txt", " parameter=2 knobfx=1",
         [](App const& a) { EXPECT_EQ(a.prefs.takeoverModes, storage::KnobTakeover{}); }},
        {"metronome reaches the sequencer", "metronome.txt", "countIn=2\ncountBars=3\n",
         [](App const& a) {
             EXPECT_EQ(a.prefs.metroSettings.countBars, 3);
             // The cast is well defined because the App built in the loop below is not a const
             // object.
             App& m = const_cast<App&>(a);
             EXPECT_EQ(m.sequencer().metro.countIn, 2);
             EXPECT_EQ(m.sequencer().metro.countBars, 3);
         }},
        {"track mute by events", "track-mute.txt", "muteType=events\n",
         [](App const& a) {
             App& m = const_cast<App&>(a);
             EXPECT_EQ(m.sequencer().muteType, kMuteEvents);
             EXPECT_EQ(m.sampler().muteType, kMuteEvents);
         }},
        {"flex beat values reach the sampler", "flex-beat.txt", "1 0 40",
         [](App const& a) {
             App& m = const_cast<App&>(a);
             EXPECT_TRUE(m.sampler().flexSwitch[0].load());
             EXPECT_FALSE(m.sampler().flexSwitch[1].load());
             // The third number in the file is a percentage, so 40 arrives as 0.4; the first two
             // are the on/off switches 0 and 1.
             EXPECT_FLOAT_EQ(m.sampler().flexAmount.load(), 0.4f);
         }},
    };
    for (SettingsCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case keep one case's file from reaching the next. The App is
        // declared last so that it is destroyed first, while the project, clock and folders it
        // uses still exist.
        TempRoots roots;
        writeSetting(roots, c.file, c.text);
        ManualClock clock;
        Project p = smallProject();
        App app(p, clock);
        c.check(app);
    }
}

TEST(AppLifecycle, TracksWithoutIdGetDistinctNewIds) {
    TempRoots roots;
    ManualClock clock;
    Project p = smallProject();
    Sequence& s = p.sequences.front();
    s.tracks[0].id = 0;
    s.tracks[1].id = 0;
    Sequence& s2 = p.addSequence("Two");
    s2.tracks.emplace_back();
    // Read after the setup, so that only ids handed out by the App's constructor lie above it.
    std::uint32_t const before = p.lastId;
    App app(p, clock);
    std::set<std::uint32_t> ids;
    for (Sequence const& q : p.sequences)
        for (Track const& t : q.tracks) {
            EXPECT_GT(t.id, before);
            ids.insert(t.id);
        }
    // Three different ids above the old lastId, with lastId moved by exactly 3, mean that no id
    // was used twice or skipped.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(p.lastId, before + 3);
}

TEST(AppLifecycle, StartupSampleRegistersOnlyWhenItHoldsAudio) {
    TempRoots roots;
    ManualClock clock;
    {
        Project p = smallProject();
        App app(p, clock);
        EXPECT_TRUE(p.samples.empty());
        // Without audio nothing is registered, and id 0 stands for no startup sample.
        EXPECT_EQ(app.ui.startSampleId, 0u);
    }
    Project p = smallProject();
    SampleAudio audio;
    audio.channels = 1;
    audio.data.assign(100, 0.25f);
    App app(p, clock, audio, "boot");
    ASSERT_EQ(p.samples.size(), 1u);
    EXPECT_EQ(p.samples.front().name, "boot");
    // The id kept in ui must also find the audio in the pool, not just an entry in the project.
    EXPECT_NE(app.pool().get(app.ui.startSampleId), nullptr);
}

TEST(AppLifecycle, StartsOnTheTrackWithTheMostNotes) {
    TempRoots roots;
    ManualClock clock;
    Project p = smallProject();
    Sequence& second = p.addSequence("Busy");
    second.tracks.resize(3);
    for (Track& t : second.tracks)
        t.id = p.newId();
    second.tracks[2].events.resize(5);
    second.tracks[1].events.resize(5);  // a tie: the first one wins
    App app(p, clock);
    EXPECT_EQ(app.ui.currentSequenceId, second.id);
    // Tracks 1 and 2 both hold five notes, so a later track needs more notes, not as many, to take
    // over.
    EXPECT_EQ(app.ui.currentTrack, 1);
    EXPECT_EQ(app.sequencer().current, &p.sequences[1]);

    // Without the added busy sequence, the start falls back to the first sequence and its track 0.
    Project empty = smallProject();
    App plain(empty, clock);
    EXPECT_EQ(plain.ui.currentSequenceId, empty.sequences.front().id);
    EXPECT_EQ(plain.ui.currentTrack, 0);
}

TEST(AppLifecycle, QLinkDefaultsFromTheFileOnlyWhileUnsettled) {
    TempRoots roots;
    ManualClock clock;
    QLinkSlots slots = defaultQLinks();
    // Flipped against the built-in default, so a match further down can only come from the file.
    slots[3].on = !slots[3].on;
    writeSetting(roots, "qlinks-default.json", qlinkDefaultToJsonText(slots, 0x5));
    Project p = smallProject();
    App app(p, clock);
    EXPECT_TRUE(p.qlinksSetUp);
    EXPECT_EQ(p.qlinkBanksOn, 0x5);
    EXPECT_EQ(p.qlinks[3].on, slots[3].on);

    // The same file is still in place, but a project already marked as set up keeps its own value
    // 1 instead of taking 0x5.
    Project settled = smallProject();
    settled.qlinksSetUp = true;
    settled.qlinkBanksOn = 1;
    App other(settled, clock);
    EXPECT_EQ(settled.qlinkBanksOn, 1);
}

class AppSettingsWrites : public AppTest {};

TEST_F(AppSettingsWrites, MetronomeIsWrittenWhenDueOrAtTheEnd) {
    MetroSettings m;
    m.countBars = 4;
    ASSERT_TRUE(app->settings.setMetroSettings(m, false));
    EXPECT_EQ(app->sequencer().metro.countBars, 4);
    std::string const path = storage::metronomePath();
    // The sequencer gets the change at once, while the file waits 600 ms: flushing at 599 writes
    // nothing, and one more millisecond makes it due.
    clock.advanceMillis(599);
    app->settings.flushSettings(false);
    EXPECT_FALSE(std::filesystem::exists(path));
    clock.advanceMillis(1);
    app->settings.flushSettings(false);
    EXPECT_EQ(storage::readMetronome(path).countBars, 4);

    m.countBars = 6;
    // No flush follows this change, so the 6 can reach the file only through the App's destructor.
    app->settings.setMetroSettings(m, false);
    app.reset();  // the destructor writes what is still pending
    EXPECT_EQ(storage::readMetronome(path).countBars, 6);
}

TEST_F(AppSettingsWrites, SetHomeTellsTheUserOrFails) {
    std::filesystem::create_directories(roots.internal() / "Songs");
    app->settings.setHome(storage::HomeKind::Projects, (roots.internal() / "Songs").string());
    ASSERT_TRUE(app->notice().has_value());
    EXPECT_EQ(app->notice()->title, "Project home set");
    // The notice shows the folder with its root's name in front, while the stored home keeps only
    // the path below that root.
    EXPECT_EQ(app->notice()->text, "Internal/Songs");
    EXPECT_EQ(storage::loadHome(storage::HomeKind::Projects).relPath, "Songs");

    // This path lies outside the temporary roots, so no home is stored for it.
    app->settings.setHome(storage::HomeKind::Samples, "/nowhere/else");
    EXPECT_FALSE(storage::loadHome(storage::HomeKind::Samples).isSet);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

class AppSettingsWriters : public AppTest {};

TEST_F(AppSettingsWriters, WhatTheWritersStoreReadsBack) {
    app->settings.setInputThru(true);
    EXPECT_TRUE(storage::readInputThru(storage::inputThruPath()));
    EXPECT_TRUE(app->locks().edited);
    app->settings.setMixdownTails(false);
    EXPECT_FALSE(storage::readMixdownTails(storage::mixdownPath()));
    app->settings.setAutoSave(true, 2);
    // An interval of 2 minutes is kept as given, unlike the 3 that is fitted at startup, and the
    // next save is due 2 * 60000 = 120000 ms from now.
    EXPECT_EQ(storage::readAutoSave(storage::autoSavePath()), (storage::AutoSave{true, 2}));
    EXPECT_EQ(app->prefs.autoSaveDueMs, clock.nowMillis() + 120000u);
    // From here on the writers take no value: they store what prefs holds, so the field has to be
    // changed before the call.
    app->prefs.sampleEdit.zeroSnap = true;
    app->settings.writeSampleEditSettings();
    EXPECT_TRUE(storage::readSampleEdit(storage::sampleEditPath()).zeroSnap);
    app->prefs.sampleRecord.input = 4;
    app->settings.saveRecordSettings();
    EXPECT_EQ(storage::readSampleRecord(storage::sampleRecordPath()).input, 4);
    app->prefs.padColors.stored = true;
    app->prefs.padColors.color = 0x123456;
    app->settings.savePadColors();
    EXPECT_EQ(storage::readPadColors(storage::padColorsPath()).color, 0x123456u);
    app->prefs.textInput.t9Case = 2;
    app->settings.saveTextInput();
    EXPECT_EQ(storage::readTextInput(storage::textInputPath()).t9Case, 2);
    app->prefs.browser.previewVolume = 30;
    // The write is set 600 ms ahead and the clock does not move, so it takes flushSettings(true)
    // to write it before it is due.
    app->prefs.browserSaveDueMs = static_cast<std::uint32_t>(clock.nowMillis()) + 600;
    app->settings.flushSettings(true);
    EXPECT_EQ(storage::readBrowserSettings(storage::browserPath()).previewVolume, 30);
}

}  // namespace
}  // namespace orvl::test
