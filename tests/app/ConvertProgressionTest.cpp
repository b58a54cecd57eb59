// Convert to Progression from the track actions through the App's input
// calls: the refusals, the name, the key, the window's rows and keys, the
// saved file read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PadsFixture.h"
#include "screens/ActionsScreen.h"
#include "screens/RenameScreen.h"
#include "screens/perform/ConvertProgression.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Fixture whose track 1 plays a Keygroup program, so it can be converted, while track 0 stays on
// the drum kit for the refusals.
class ConvertProgression : public AppTest {
protected:
    // Builds its own project instead of calling AppTest::SetUp. Track 1 must get its program
    // before the project is moved into make(), and the sink can join the routing only once the app
    // exists.
    void SetUp() override {
        Project p = smallProject();
        Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
        p.sequences.front().tracks[1].program = keys.id;
        make(std::move(p));
        ASSERT_NE(app->mainScreen(), nullptr);
        app->routing().sinks.push_back(&sink);
        app->mainScreen()->nav.timeCorrect = 0;
        clock.advanceMillis(2000);
    }
    Track& keysTrack() { return seq().tracks[1]; }
    // Appends notes of 100 ticks to the keys track; nothing sounds. Earlier events stay, so a test
    // that loops over note sets has to clear them first.
    void play(std::vector<std::pair<std::uint32_t, int>> const& notes) {
        for (auto const& [t, n] : notes) {
            NoteEvent e;
            e.t = t;
            e.n = static_cast<std::uint16_t>(n);
            e.d = 100;
            keysTrack().events.push_back(e);
        }
    }
    // A full press and release. Key 0 is CANCEL, 1 is PLAY and 2 is DO IT; a test that needs a key
    // held calls onSoftKey itself.
    void key(int k) {
        app->onSoftKey(k);
        app->onSoftKeyUp(k);
    }
    // The track actions on track `track`, "Convert to Progression", DO IT.
    void convert(int track = 1) {
        // The turn of 4 relies on where the action stands in the list, so reordering the track
        // actions means changing it here.
        app->play.armTrack(seqId(), track);
        openTrackActions(app->host());
        app->onPush();
        app->onEncoder(4);
        app->onPush();
        key(2);
    }
    // Null whenever another screen is on top, which is how the tests see both a refusal and a
    // closed window. Check it before using row(), focusOn() or turn(), which dereference it.
    ConvertProgressionScreenA* window() { return dynamic_cast<ConvertProgressionScreenA*>(app->stack.top()); }
    // An unknown key records a failure and returns the first row, so the caller still has a valid
    // reference.
    OverlayField& row(std::string const& key) {
        for (OverlayField& f : window()->model.fields)
            if (f.key == key)
                return f;
        ADD_FAILURE() << "no row " << key;
        return window()->model.fields.front();
    }
    void focusOn(std::string const& key) {
        auto& m = window()->model;
        // The encoder moves the focus by a difference: from row 3 to row 1 it sends -2. An unknown
        // key moves nothing and fails the check below, which leaves only this helper, not the
        // test.
        for (std::size_t i = 0; i < m.fields.size(); ++i)
            if (m.fields[i].key == key)
                app->onEncoder(static_cast<int>(i) - m.focus);
        ASSERT_EQ(m.fields[static_cast<std::size_t>(m.focus)].key, key);
    }
    // Focus on the row, then push, turn and push.
    void turn(std::string const& key, int d) {
        focusOn(key);
        // Until this push the encoder moves the focus; after it, the encoder changes the row's
        // value. The second push hands the encoder back to the focus.
        app->onPush();
        app->onEncoder(d);
        app->onPush();
    }
    std::string message() {
        return app->stack.overlay ? app->stack.overlay->model.title + " / " + app->stack.overlay->model.fields.front().text : "";
    }
    fs::path folder() const { return roots.external() / "Orvelin" / "Progressions"; }

    PadSink sink;
};

TEST_F(ConvertProgression, RefusesWhatItCannotConvert) {
    convert(0);  // the drum kit's track
    EXPECT_EQ(message(), "CONVERT TO PROGRESSION / Convert failed: not a note track.");
    EXPECT_EQ(window(), nullptr);
    // Closed so that the next message() can't read this refusal again.
    app->stack.closeOverlay();
    convert(1);  // no notes
    EXPECT_EQ(message(), "CONVERT TO PROGRESSION / Convert failed: no notes.");
    EXPECT_EQ(window(), nullptr);
    app->stack.closeOverlay();
    keysTrack().program = 999999;  // a program that is gone
    convert(1);
    EXPECT_EQ(message(), "CONVERT TO PROGRESSION / Convert failed: not a note track.");
    app->stack.closeOverlay();
    app->host().open(kOpenConvertProgression, seqId(), {.value = 2});  // no such track: nothing at all
    // Track 0 of the real sequence would bring up a refusal, so the silence here comes from the
    // unknown sequence id.
    app->host().open(kOpenConvertProgression, seqId() + 1000, {.value = 0});
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_EQ(window(), nullptr);
}

// Notes that round to the same grid step form one chord. In the first case 479 falls back to 0 and
// 480 goes forward, the halfway point of a 960-tick step. At 240 the halfway point is 120, so 100
// stays and 130 moves on.
TEST_F(ConvertProgression, TheGridComesFromTheMainScreensTimeCorrect) {
    struct Case {
        int timeCorrect;
        std::vector<std::pair<std::uint32_t, int>> notes;
        std::vector<std::string> chords;
    } const cases[] = {
        {0, {{0, 48}, {100, 52}, {479, 55}, {480, 57}}, {"Chord 1", "Chord 2"}},
        {3, {{0, 48}, {100, 52}, {130, 55}}, {"Chord 1", "Chord 2"}},   // 240: 130 rounds to the next step
        {1, {{0, 48}, {100, 52}, {130, 55}}, {"Chord 1"}},              // 480
        {99, {{0, 48}, {0, 52}, {1, 55}}, {"Chord 1", "Chord 2"}},      // not a choice: a grid of one tick
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.timeCorrect);
        keysTrack().events.clear();
        play(c.notes);
        app->mainScreen()->nav.timeCorrect = c.timeCorrect;
        convert();
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(row("chord").options, c.chords);
        key(0);
        EXPECT_EQ(window(), nullptr);
    }
}

TEST_F(ConvertProgression, NamesTheProgressionAfterTheTrack) {
    struct Case {
        char const* track;
        char const* name;
    } const cases[] = {{"Bass / Keys!", "Bass - Keys-"}, {"", "Progression 1"}, {"   ", "Progression 1"},
                       {"Keys", "Keys"}};
    // Played once for all the names: CANCEL leaves the track's notes in place for the next
    // conversion.
    play({{0, 48}, {0, 52}, {0, 55}});
    for (auto const& c : cases) {
        keysTrack().name = c.track;
        convert();
        ASSERT_NE(window(), nullptr) << c.track;
        EXPECT_EQ(row("name").text, c.name) << c.track;
        EXPECT_EQ(window()->progression.name, c.name);
        key(0);
    }
    // 243 characters and the 12 of ".progression" make 255, the usual limit for a file name on
    // Linux.
    keysTrack().name = std::string(300, 'a');
    convert();
    EXPECT_EQ(row("name").text, std::string(243, 'a'));
    focusOn("name");
    NameFieldSpec field = window()->nameField();
    EXPECT_EQ(field.title, "Progression Name");
    EXPECT_EQ(field.maxLength, 243);
    ASSERT_TRUE(field.onDone);
    // Stands in for the name entry being confirmed, without opening it.
    field.onDone("Verse");
    EXPECT_EQ(row("name").text, "Verse");
    focusOn("scale");
    EXPECT_FALSE(window()->nameField().onDone) << "no name entry on other rows";
}

TEST_F(ConvertProgression, ShowsTheKeyAndEachChordAndSavesWhatWasEdited) {
    keysTrack().name = "Song";
    play({{0, 48}, {0, 52}, {0, 55}, {960, 57}, {960, 60}, {960, 64}, {1920, 55}, {1920, 59}, {1920, 62}});
    convert();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->model.title, "CONVERT TO PROGRESSION");
    EXPECT_EQ(window()->middleLabel, "PLAY");
    EXPECT_EQ(window()->undoName(), "Convert to Progression");
    EXPECT_EQ(window()->progression.rootNote, 0);
    EXPECT_EQ(window()->progression.recordingOctave, 2);
    // Note 48 carries both values: 48 % 12 gives root 0, and 48 / 12 - 2 gives octave 2.
    EXPECT_EQ(row("root").index, 48);
    EXPECT_EQ(row("root").displayValue(), "C2");
    EXPECT_EQ(row("scale").displayValue(), "Chromatic");
    EXPECT_EQ(row("cname").text, "C");
    EXPECT_EQ(row("type").displayValue(), "Root");

    turn("chord", 1);
    EXPECT_EQ(window()->sel(), 1);
    EXPECT_EQ(row("cname").text, "Amin");
    EXPECT_EQ(row("type").displayValue(), "Normal");
    turn("type", 1);  // "Below Root"
    // One step past Normal stores 3, not 2: role 2 has no choice of its own in the row.
    EXPECT_EQ(window()->progression.chords[1].role, 3);
    turn("chord", 5);  // clamps on the last chord
    EXPECT_EQ(window()->sel(), 2);
    window()->progression.chords[2].role = 2;  // as if read AboveRoot
    // The role was set behind the window's back, so leaving the chord and returning makes the row
    // read it again. Showing it must not write Normal over the stored 2.
    turn("chord", -1);
    turn("chord", 1);
    EXPECT_EQ(row("type").displayValue(), "Normal");
    EXPECT_EQ(window()->progression.chords[2].role, 2) << "shown as Normal, kept";
    turn("chord", -1);
    EXPECT_EQ(row("type").displayValue(), "Below Root");

    // A chord renamed through the name entry's request.
    focusOn("cname");
    NameFieldSpec field = window()->nameField();
    app->onPush();
    ASSERT_NE(dynamic_cast<RenameScreenA*>(app->stack.top()), nullptr) << "the push opens the name entry";
    app->stack.pop();
    EXPECT_EQ(field.title, "Chord Name");
    EXPECT_EQ(field.maxLength, 16);
    ASSERT_TRUE(field.onDone);
    field.onDone("a(add9)");
    EXPECT_EQ(window()->progression.chords[1].name, "a(add9)");
    EXPECT_EQ(row("cname").text, "a(add9)");

    // Two semitones up from 48 is 50: root 2, still octave 2, as the saved file must show.
    turn("root", 2);  // D2
    turn("scale", 1);
    std::string const scale = row("scale").displayValue();
    EXPECT_NE(scale, "Chromatic");
    std::size_t const before = app->files.progressions.size();
    key(2);
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(fs::exists(folder() / "Song.progression"));
    ASSERT_EQ(app->files.progressions.size(), before + 1);
    auto const it = std::find_if(app->files.progressions.begin(), app->files.progressions.end(),
                                 [](PPProgression const& p) { return p.name == "Song"; });
    ASSERT_NE(it, app->files.progressions.end());
    EXPECT_TRUE(it->fromCard);
    EXPECT_EQ(it->rootNote, 2);
    EXPECT_EQ(it->recordingOctave, 2);
    EXPECT_EQ(it->scale, scale);
    ASSERT_EQ(it->chords.size(), 3u);
    EXPECT_EQ(it->chords[0].role, 0);
    EXPECT_EQ(it->chords[1].role, 3);
    EXPECT_EQ(it->chords[1].name, "a(add9)");
    // Moving the root to D doesn't transpose the chord; it keeps the recorded notes.
    EXPECT_EQ(it->chords[1].notes, (std::vector<int>{57, 60, 64}));
    EXPECT_EQ(it->chords[2].role, 2);

    // The next unnamed track counts the card's progressions.
    keysTrack().name = "";
    convert();
    EXPECT_EQ(row("name").text, "Progression 2");
}

TEST_F(ConvertProgression, PlaySoundsTheChordAsRecordedUntilItsRelease) {
    // Entered out of pitch order on purpose: PLAY must send 55, 48, 52 as recorded, not sorted.
    play({{0, 55}, {0, 48}, {0, 52}});
    convert();
    ASSERT_NE(window(), nullptr);
    app->onSoftKey(1);
    std::vector<int> on;
    for (PadSink::Call const& c : sink.ons())
        on.push_back(c.note);
    EXPECT_EQ(on, (std::vector<int>{55, 48, 52}));
    EXPECT_EQ(sink.count(false), 0u);
    app->onSoftKeyUp(1);
    EXPECT_EQ(sink.count(false), 3u);

    // CANCEL (and the window's end) stops a chord still held; nothing is saved.
    app->onSoftKey(1);
    key(0);
    // The count runs on from the first release: 3 and 3 more.
    EXPECT_EQ(sink.count(false), 6u);
    EXPECT_EQ(window(), nullptr);
    // Saving creates the folder, so its absence shows CANCEL wrote nothing.
    EXPECT_FALSE(fs::exists(folder()));
}

}  // namespace
}  // namespace orvl::test
