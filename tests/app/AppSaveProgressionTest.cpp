/*
 * Drives two file actions of the App, writing a chord progression to the card and opening the
 * save-preview window, and checks what the user sees and what lands on disk. Results are read from
 * the open overlay, the notice, the progression list and the folder under the external root. A
 * refusal shows its reason in the overlay's first field, and a question acts only once its soft
 * key is pressed. The preview tests change project, songs and screen stack step by step, so the
 * order of their calls matters.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "AppFixture.h"
#include "files/ProgressionFile.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class AppProgressions : public AppTest {
protected:
    // Gives an empty string when no overlay is open, so a missing window fails a comparison
    // instead of reading an empty optional.
    std::string overlayTitle() const { return app->stack.overlay ? app->stack.overlay->model.title : ""; }
    std::string overlayText() const {
        return app->stack.overlay && !app->stack.overlay->model.fields.empty() ? app->stack.overlay->model.fields[0].text : "";
    }
    // The chords are the same whatever the name, so a stored entry can be compared with
    // named("x").chords.
    static PPProgression named(std::string name) {
        PPProgression p;
        p.name = std::move(name);
        p.scale = "Major";
        p.chords = {{"C", 0, {48, 52, 55}}, {"G", 1, {47, 50, 55}}};
        return p;
    }
    fs::path folder() const { return roots.external() / "Orvelin" / "Progressions"; }
};

TEST_F(AppProgressions, RefusesWhatCannotBeSaved) {
    struct Case {
        char const* name;
        bool card;
        char const* text;
    } const cases[] = {
        {"   ", true, "Convert failed: no name."},
        {"", true, "Convert failed: no name."},
        {"Mine", false, "Convert failed: no SD card."},
    };
    // Renaming the external root makes the card vanish. It is renamed back before the checks, so
    // the later look for the folder sees the real card.
    fs::path const away = roots.base() / "card away";
    for (Case const& c : cases) {
        if (!c.card)
            fs::rename(roots.external(), away);
        // Closes the window of the case before, whose text could otherwise satisfy this one.
        app->stack.closeOverlay();
        app->files.writeProgression(named(c.name));
        if (!c.card)
            fs::rename(away, roots.external());
        EXPECT_EQ(overlayTitle(), "CONVERT TO PROGRESSION") << c.name;
        EXPECT_EQ(overlayText(), c.text) << c.name;
    }
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(AppProgressions, ABuiltinNameAsksFirstAndTheCardFileThenReplacesIt) {
    app->files.writeProgression(named("Blues-Twelve Bar"));
    ASSERT_EQ(overlayTitle(), "CONVERT TO PROGRESSION");
    EXPECT_EQ(overlayText(), "Replace Blues-Twelve Bar?");
    EXPECT_FALSE(fs::exists(folder())) << "nothing is written before DO IT";
    app->overlaySoftKey(2);
    EXPECT_TRUE(fs::exists(folder() / "Blues-Twelve Bar.progression"));
    // The card file takes the built-in's place at index 4, so the count stays 10; a new name, as
    // in the next test, makes it 11.
    ASSERT_EQ(app->files.progressions.size(), 10u);
    EXPECT_TRUE(app->files.progressions[4].fromCard);
    EXPECT_EQ(app->files.progressions[4].chords, named("x").chords);
    EXPECT_EQ(app->files.progressionMapCount, -1);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->text, "Saved Blues-Twelve Bar.");
}

TEST_F(AppProgressions, ANameCannotLeadOutOfTheFolder) {
    app->files.writeProgression(named("../../escape"));
    EXPECT_FALSE(app->stack.overlay);
    // In the file name the two leading dots and both slashes become underscores, while the later
    // dots stay: "../../escape" gives "___.._escape".
    EXPECT_TRUE(fs::exists(folder() / "___.._escape.progression"));
    // Two levels up from Orvelin/Progressions is the external root, where the unchanged name would
    // have led.
    EXPECT_FALSE(fs::exists(roots.external() / "escape.progression"));
    ASSERT_EQ(app->files.progressions.size(), 11u);
    EXPECT_EQ(app->files.progressions.back().name, "../../escape") << "the name itself is kept";
}

class PlainScreen final : public IScreen {
public:
    ScreenId id() const override { return ScreenId(92); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
};

class AppSavePreview : public AppTest {};

TEST_F(AppSavePreview, OffersTheSequencesAndTheSongsThatCanPlay) {
    app->stack.push(std::make_unique<PlainScreen>());
    // No project file is set yet, so the window only tells the user to save first.
    app->files.openSavePreview();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.fields[0].text, "Save the project first.");
    app->stack.closeOverlay();

    app->document.projectFile = "/p/Beat.xpj";
    Sequence& second = app->project().addSequence("Two");
    app->play.armTrack(second.id, 0);
    std::vector<Song>& songs = app->project().songs;
    songs[2].name = "Live";
    songs[2].steps = {{second.id, 2}};
    // A song whose one step is the end mark has nothing to play, so songs[3] is not offered below.
    songs[3].steps = {{second.id, SongStep::kEnd}};
    app->files.openSavePreview();
    ASSERT_TRUE(app->stack.overlay);
    OverlayModel& m = app->stack.overlay->model;
    EXPECT_EQ(m.title, "SAVE PREVIEW");
    ASSERT_EQ(m.fields.size(), 3u);
    EXPECT_EQ(m.fields[0].options, (std::vector<std::string>{"Sequence", "Song"}));
    EXPECT_EQ(m.fields[1].options, (std::vector<std::string>{"1 Seq", "2 Two"}));
    EXPECT_EQ(m.fields[1].index, 1) << "starts on the current sequence";
    // The label counts from one with two digits: songs[2] shows as 03.
    EXPECT_EQ(m.fields[2].options, (std::vector<std::string>{"03 Live"}));
    // Field 0 picks the kind, and only the matching list is visible: field 1 for Sequence, field 2
    // for Song.
    EXPECT_EQ(m.visibleIndices(), (std::vector<int>{0, 1}));
    m.fields[0].index = 1;
    EXPECT_EQ(m.visibleIndices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(m.softKeys[2], "DO IT");
    app->stack.closeOverlay();

    songs[2].steps = {{second.id, SongStep::kEnd}};
    app->files.openSavePreview();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.fields.size(), 2u) << "no song can play: no song field";
    EXPECT_EQ(app->stack.overlay->model.fields[0].options, std::vector<std::string>{"Sequence"});
}

TEST_F(AppSavePreview, NeedsASequenceAndAScreen) {
    // Set first, so that the "Save the project first." message cannot come up in place of the
    // cases tested here.
    app->document.projectFile = "/p/Beat.xpj";
    app->files.openSavePreview();
    EXPECT_FALSE(app->stack.overlay) << "no screen is current";
    app->stack.push(std::make_unique<PlainScreen>());
    app->project().sequences.clear();
    app->files.openSavePreview();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.fields[0].text, "There is no sequence to play.");
}

}  // namespace
}  // namespace orvl::test
