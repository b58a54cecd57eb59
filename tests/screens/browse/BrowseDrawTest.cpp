// The browsers' list and the pick window read back through a recording
// context, and whole frames against PNG goldens.
//
// Remake the goldens after a deliberate change to the look, then look at them:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/browse/orvl_test_screens_browse --gtest_filter='*Golden*'

#include "screens/browse/BrowseDraw.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Golden.h"
#include "RecordingContext.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

using test::DrawOp;
using test::RecordingContext;

// Builds a view of six rows at the root of the internal storage. Unless the list is empty,
// selected must be a valid index, as it is used to look up the entry.
SampleSelectView viewOf(std::vector<SampleEntry> entries, int selected = 0, int top = 0) {
    SampleSelectView v;
    v.entries = std::move(entries);
    v.selected = selected;
    v.top = top;
    v.rows = 6;
    v.path = "/data/UserContent";
    v.rootLabel = "Internal";
    v.atRoot = true;
    // Reads v.entries and not the parameter, which has been moved from. The emptiness test comes
    // first so that an empty list is never indexed.
    v.fileSelected = !v.entries.empty() && !v.entries[static_cast<std::size_t>(selected)].isDir;
    return v;
}

// Folders come first, then files. Names count from 1 and paths from 0, so entriesOf(1, 2) gives
// Folder 1 at /f0, Kick 1 at /k0.wav and Kick 2 at /k1.wav.
std::vector<SampleEntry> entriesOf(int folders, int files) {
    std::vector<SampleEntry> out;
    for (int i = 0; i < folders; ++i)
        out.push_back({"Folder " + std::to_string(i + 1), "/f" + std::to_string(i), true});
    for (int i = 0; i < files; ++i)
        out.push_back({"Kick " + std::to_string(i + 1), "/k" + std::to_string(i) + ".wav", false});
    return out;
}

// The sample browser's view as its screen fills it.
SampleSelectView sampleBrowser(std::vector<SampleEntry> entries, int selected = 0) {
    SampleSelectView v = viewOf(std::move(entries), selected);
    v.previewKeys = v.folderKeys = v.deleteKey = true;
    v.previewVolume = 80;
    return v;
}

RecordingContext drawList(SampleSelectView const& v, bool shift = false) {
    RecordingContext rc;
    juce::Graphics g(rc);
    drawSampleSelectScreen(g, v, 320, 240, shift);
    return rc;
}

// Picks texts by the middle of their bounds, with top included and bottom not, so a text near an
// edge falls in one band only. The set drops order and repeats.
std::set<std::string> textsIn(RecordingContext const& rc, float top, float bottom) {
    std::set<std::string> out;
    for (DrawOp const& op : rc.texts())
        if (op.bounds.getCentreY() >= top && op.bounds.getCentreY() < bottom)
            out.insert(op.text);
    return out;
}
// The soft keys take the top 28 pixels of the screen.
std::set<std::string> keyTexts(RecordingContext const& rc) { return textsIn(rc, 0, 28); }

// Rectangles of the scroll bar's track at the right edge.
int scrollBars(RecordingContext const& rc) {
    // Each comparison adds 0 or 1, so n counts the rectangles that match in position, width and
    // colour together.
    int n = 0;
    for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
        n += op.bounds.getX() == 317.0f && op.bounds.getWidth() == 3.0f && op.colour == theme().line;
    return n;
}

TEST(BrowserList, SoftKeysFollowTheSelectionShiftAndBrowser) {
    // With one folder ahead of two files, index 1 is Kick 1 and index 0 is Folder 1. The views
    // below are mostly copies of this one with a single property changed, so a difference in the
    // keys points at that property.
    SampleSelectView const file = sampleBrowser(entriesOf(1, 2), 1);
    SampleSelectView const folder = sampleBrowser(entriesOf(1, 2), 0);
    SampleSelectView card = file;
    card.rootLabel = "External";
    SampleSelectView project = file;
    project.notSamples = true;
    project.canSetHome = true;
    SampleSelectView projectWithPreview = project;
    projectWithPreview.previewAvailable = true;
    // Starts from viewOf and not sampleBrowser, so previewKeys keeps its default.
    SampleSelectView program = viewOf(entriesOf(1, 2), 1);
    program.notSamples = true;
    program.folderKeys = program.deleteKey = true;
    // Nothing is selected here, so DELETE must stay away even though deleteKey is set.
    SampleSelectView const empty = sampleBrowser({});
    SampleSelectView sample = file;
    sample.canSetHome = true;

    struct Case {
        char const* what;
        SampleSelectView view;
        bool shift;
        std::set<std::string> keys;
    } const cases[] = {
        {"sample file", file, false, {"BACK", "PREVIEW", "INTERNAL"}},
        {"folder", folder, false, {"BACK", "INTERNAL"}},
        {"card side", card, false, {"BACK", "PREVIEW", "EXTERNAL"}},
        {"project without preview", project, false, {"BACK", "INTERNAL"}},
        {"project with preview", projectWithPreview, false, {"BACK", "PREVIEW", "INTERNAL"}},
        {"program", program, false, {"BACK", "INTERNAL"}},
        {"sample with shift", sample, true, {"SET HOME", "NEW FOLDER", "DELETE"}},
        {"program with shift", program, true, {"NEW FOLDER", "DELETE"}},
        {"empty with shift", empty, true, {"NEW FOLDER"}},  // canSetHome is left false here
    };
    for (Case const& c : cases)
        EXPECT_EQ(keyTexts(drawList(c.view, c.shift)), c.keys) << c.what;
}

TEST(BrowserList, TheSideKeyMarksItsPosition) {
    for (bool onCard : {false, true}) {
        SampleSelectView v = sampleBrowser(entriesOf(0, 1));
        v.rootLabel = onCard ? "External" : "Internal";
        RecordingContext const rc = drawList(v);
        // The lit dash is the wider one, in accent, under the right third.
        float litX = -1;
        // The third key begins at 320 * 2 / 3, about 213, which keeps the dashes of the other two
        // keys out of the search.
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
            if (op.bounds.getY() < 28 && op.bounds.getX() > 213 && op.colour == theme().accent && op.bounds.getWidth() > 8)
                litX = op.bounds.getX();
        ASSERT_GE(litX, 0) << onCard;
        float otherX = -1;
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
            if (op.bounds.getY() < 28 && op.bounds.getX() > 213 && op.colour == theme().textDim)
                otherX = op.bounds.getX();
        ASSERT_GE(otherX, 0);
        // The lit dash stands right of the dim one on the card and left of it on internal storage.
        EXPECT_EQ(litX > otherX, onCard);
    }
}

TEST(BrowserList, KnobBandOnlyWithPreviewKeys) {
    SampleSelectView v = sampleBrowser(entriesOf(0, 1));
    v.autoPreview = true;
    // The band lies in the bottom 52 pixels, from 188 to 240.
    std::set<std::string> const band = textsIn(drawList(v), 188, 240);
    for (char const* text : {"Auto", "On", "Volume", "80%"})  // the band shows labels in display case
        EXPECT_TRUE(band.count(text)) << text;
    // Only this flag changes: volume and autoPreview stay set, so the band has to go because of
    // the keys alone.
    v.previewKeys = false;
    EXPECT_TRUE(textsIn(drawList(v), 188, 240).empty());
}

TEST(BrowserList, RowsColoursEmptyTextAndScrollBar) {
    Theme const& t = theme();
    // Index 2 is Kick 1, the first file after two folders. It is expected in accent, while the
    // folders take the normal text colour and the other file the dim one.
    RecordingContext const rc = drawList(sampleBrowser(entriesOf(2, 2), 2));
    struct Case {
        char const* name;
        juce::Colour colour;
        float y;  // row top
    } const cases[] = {
        {"Folder 1", t.text, 32}, {"Folder 2", t.text, 57}, {"Kick 1", t.accent, 82}, {"Kick 2", t.textDim, 107}};
    for (Case const& c : cases) {
        DrawOp const* op = rc.findText(c.name);
        ASSERT_NE(op, nullptr) << c.name;
        EXPECT_EQ(op->colour, c.colour) << c.name;
        EXPECT_GE(op->bounds.getY(), c.y) << c.name;
        EXPECT_LE(op->bounds.getBottom(), c.y + 25) << c.name;
        EXPECT_GE(op->bounds.getX(), 36) << c.name;
    }
    EXPECT_EQ(rc.findText("(empty)"), nullptr);
    EXPECT_NE(drawList(sampleBrowser({})).findText("(empty)"), nullptr);

    // Six entries just fill the six rows, so there is nothing to scroll; the seventh below brings
    // the bar.
    EXPECT_EQ(scrollBars(drawList(sampleBrowser(entriesOf(0, 6)))), 0);
    SampleSelectView seven = sampleBrowser(entriesOf(0, 7), 6);
    // From entry 1 the six rows show Kick 2 to Kick 7, so the first name is gone and the last one
    // visible.
    seven.top = 1;
    RecordingContext const scrolled = drawList(seven);
    EXPECT_EQ(scrollBars(scrolled), 1);
    EXPECT_EQ(scrolled.findText("Kick 1"), nullptr);  // scrolled off
    EXPECT_NE(scrolled.findText("Kick 7"), nullptr);
}

// A view without room for rows must still draw, and must not show an entry that happens to be
// there.
TEST(BrowserList, ZeroRowsDrawsNoRows) {
    SampleSelectView v = sampleBrowser(entriesOf(0, 3));
    v.rows = 0;
    RecordingContext const rc = drawList(v);
    EXPECT_EQ(rc.findText("Kick 1"), nullptr);
}

struct PickTest : ::testing::Test {
    // Filled by the badge callback, so a test can see which entries the window asked about and in
    // which order.
    std::vector<std::string> asked;
    // Captures this to record the name, then hands out one badge of each sort: two words the
    // window turns into marks, one it prints as text, and nothing for the rest.
    std::function<juce::String(SampleEntry const&)> badge = [this](SampleEntry const& e) {
        asked.push_back(e.name);
        if (e.name == "Kick 1")
            return juce::String("CURRENT");
        if (e.name == "Kick 2")
            return juce::String("PREVIEW");
        if (e.name == "Kick 3")
            return juce::String("CLAP");
        return juce::String();
    };
    // The middle label is empty, leaving only CANCEL and SELECT to look for.
    std::array<SoftKey, 3> keys{SoftKey{"CANCEL"}, SoftKey{""}, SoftKey{"SELECT"}};

    // The time is passed in and not read from a clock, so a frame can be drawn again exactly. The
    // caller picks another time to see the preview bars move.
    RecordingContext draw(SampleSelectView const& v, double seconds = 1.0) {
        RecordingContext rc;
        juce::Graphics g(rc);
        drawPickWindow(g, 320, 240, v, "Effects", "Delays", keys, badge, seconds);
        return rc;
    }
    // The filled bars standing left of the name in the row at y.
    static std::vector<DrawOp> bars(RecordingContext const& rc, float y) {
        // A bar is told from other rectangles by its width of 4, its place between x 14 and 28,
        // and by lying wholly inside the 31 pixel row.
        std::vector<DrawOp> out;
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
            if (op.bounds.getX() >= 14 && op.bounds.getRight() <= 28 && op.bounds.getWidth() == 4 &&
                op.bounds.getY() >= y && op.bounds.getBottom() <= y + 31)
                out.push_back(op);
        return out;
    }
};

TEST_F(PickTest, TitleAtTheRootAndInAFolder) {
    SampleSelectView v = viewOf(entriesOf(1, 1));
    RecordingContext rc = draw(v);
    ASSERT_NE(rc.findText("Effects"), nullptr);
    // At the root the title starts near the left edge; in a folder, checked below, it moves to
    // about 30 to make room for the icon.
    EXPECT_NEAR(rc.findText("Effects")->bounds.getX(), 8, 2);
    EXPECT_EQ(rc.findText("Delays"), nullptr);
    for (char const* key : {"CANCEL", "SELECT"})
        EXPECT_NE(rc.findText(key), nullptr) << key;

    v.atRoot = false;
    rc = draw(v);
    ASSERT_NE(rc.findText("Delays"), nullptr);
    EXPECT_NEAR(rc.findText("Delays")->bounds.getX(), 30, 2);
    // The folder icon beside the title.
    bool icon = false;
    // Any path lying wholly within the small box left of the title counts as the icon; its shape
    // is left to the golden.
    for (DrawOp const& op : rc.ofKind(DrawOp::Kind::path))
        icon = icon || (op.bounds.getX() >= 7 && op.bounds.getRight() <= 23 && op.bounds.getY() >= 32 &&
                        op.bounds.getBottom() <= 49);
    EXPECT_TRUE(icon);
}

TEST_F(PickTest, BadgesOfVisibleFilesOnly) {
    SampleSelectView v = viewOf(entriesOf(2, 6), 0, 1);  // rows 1..6: one folder, five files
    RecordingContext const rc = draw(v);
    // Each visible file is asked about once, from top to bottom. Folder 2 is visible but not asked
    // about, and Kick 6 is a file but lies below the last row.
    EXPECT_EQ(asked, (std::vector<std::string>{"Kick 1", "Kick 2", "Kick 3", "Kick 4", "Kick 5"}));
    EXPECT_EQ(rc.findText("CURRENT"), nullptr);  // a check mark instead
    EXPECT_EQ(rc.findText("PREVIEW"), nullptr);  // bars instead
    DrawOp const* clap = rc.findText("CLAP");
    ASSERT_NE(clap, nullptr);
    // Badges stand in the right part of the row, past x 240.
    EXPECT_GT(clap->bounds.getX(), 240);
    EXPECT_EQ(clap->colour, theme().textDim);
    // Eight entries over six rows need the bar.
    EXPECT_EQ(scrollBars(rc), 1);
}

TEST_F(PickTest, CurrentIsACheckMarkAndPreviewMovesWithTheClock) {
    // Without folders, Kick 1 is in the first row, from 54 to 85, and gets the check mark; Kick 2
    // is in the second and gets the bars.
    SampleSelectView const v = viewOf(entriesOf(0, 3), 0);
    RecordingContext const rc = draw(v, 1.0);
    bool check = false;
    // The mark is a path in accent near the right end of the first row, so the box and the colour
    // together keep other paths out.
    for (DrawOp const& op : rc.ofKind(DrawOp::Kind::path))
        check = check || (op.bounds.getX() >= 289 && op.bounds.getRight() <= 307 && op.bounds.getY() >= 54 &&
                          op.bounds.getBottom() <= 85 && op.colour == theme().accent);
    EXPECT_TRUE(check);

    float const row = 54 + 31;  // (240 - 54) / 6 = 31
    std::vector<DrawOp> const now = bars(rc, row);
    // Stops the test here if the count is wrong, as the loop further down indexes all three bars.
    ASSERT_EQ(now.size(), 3u);
    for (DrawOp const& b : now) {
        EXPECT_EQ(b.colour, theme().text);
        EXPECT_GE(b.bounds.getHeight(), 3);
        EXPECT_LE(b.bounds.getHeight(), 16);
    }
    // The same view 0.4 seconds later, so a difference in the bars can only come from the time.
    std::vector<DrawOp> const later = bars(draw(v, 1.4), row);
    ASSERT_EQ(later.size(), 3u);
    bool moved = false;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(later[k].bounds.getBottom(), now[k].bounds.getBottom());  // they stand on one line
        // One changed height is enough, since a single bar may happen to be equally high at both
        // times.
        moved = moved || later[k].bounds.getHeight() != now[k].bounds.getHeight();
    }
    EXPECT_TRUE(moved);
}

TEST_F(PickTest, EmptyListSaysNothingHere) {
    RecordingContext const rc = draw(viewOf({}));
    DrawOp const* op = rc.findText("Nothing here.");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->colour, theme().textDim);
    // With no entries there is nothing to ask a badge for.
    EXPECT_TRUE(asked.empty());
}

// The image is cleared when made, so pixels the drawing leaves untouched are the same on every run
// and can be compared.
juce::Image paint(std::function<void(juce::Graphics&)> const& draw) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    draw(g);
    return img;
}

TEST_F(PickTest, PickWindowMatchesItsGolden) {
    // Seven entries over six rows bring the scroll bar into the frame. The selected index 2 is
    // Kick 2, so the selected row is also the one with the preview bars.
    SampleSelectView v = viewOf({{"Delays", "/d", true},
                                 {"Kick 1", "/1", false},
                                 {"Kick 2", "/2", false},
                                 {"Kick 3", "/3", false},
                                 {"A name far too long to fit beside its badge", "/4", false},
                                 {"Kick 5", "/5", false},
                                 {"Kick 6", "/6", false}},
                                2);
    v.atRoot = false;
    // Takes the fixture's callback's place, this time without recording. The long name is matched
    // by its path, which puts a text badge beside a name that has to be cut short.
    badge = [](SampleEntry const& e) {
        if (e.name == "Kick 1")
            return juce::String("CURRENT");
        if (e.name == "Kick 2")
            return juce::String("PREVIEW");
        return e.path == "/4" ? juce::String("CLAP") : juce::String();
    };
    // The fixed time of 2.5 seconds freezes the preview bars; with a running clock the frame would
    // differ each time.
    EXPECT_TRUE(test::matchesGolden(
        paint([&](juce::Graphics& g) { drawPickWindow(g, 320, 240, v, "Effects", "Delays", keys, badge, 2.5); }),
        "pick-window"));
}

TEST(BrowserList, ListMatchesItsGolden) {
    // Index 3 is Kick 2, the second file after two folders. With top at 1 the rows show Folder 2
    // to Kick 5, so the frame has folders, files, a selection and a scroll bar.
    SampleSelectView v = sampleBrowser(entriesOf(2, 5), 3);
    v.top = 1;
    v.autoPreview = true;
    EXPECT_TRUE(test::matchesGolden(
        paint([&](juce::Graphics& g) { drawSampleSelectScreen(g, v, 320, 240, false); }), "browser-list"));
}

}  // namespace
}  // namespace orvl
