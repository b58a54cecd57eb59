// The browsers' folder-list model on scratch storage roots: what each kind
// lists and hides, the sort order, moving between folders and sides, the
// selection kept across a refresh, and the counts of the delete question.

#include "screens/browse/SampleSelectNav.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempRoots.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders, so a test can name a deep path directly. An existing file is
// replaced, and binary mode keeps the header bytes exactly as given.
void write(fs::path const& p, std::string const& bytes = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The head the maker's MPC1000 writes at the start of an ALL file.
std::string mpc1000AllHead() { return std::string("\0\0\0\0MPC1000 ALL", 15) + std::string(49, '\0'); }

// Folders get a trailing slash so that one list of strings checks both the order and the kind of
// each entry.
std::vector<std::string> names(SampleSelectNav const& nav) {
    std::vector<std::string> out;
    for (SampleEntry const& e : nav.entries)
        out.push_back(e.isDir ? e.name + "/" : e.name);
    return out;
}

struct NavTest : ::testing::Test {
    test::TempRoots roots;
    std::string internal() const { return roots.internal().string(); }
    std::string external() const { return roots.external().string(); }
    // The constructor already reads the root folder, so files must be written before this call or
    // picked up later through refresh, reload or a move to another folder.
    SampleSelectNav nav(BrowseKind kind, bool onCard = false) const {
        return SampleSelectNav(internal(), external(), kind, onCard);
    }
};

TEST_F(NavTest, ListsFoldersFirstThenFilesInCaseIgnoringOrder) {
    fs::path const r = roots.internal();
    // The last three must stay out of the list: a name starting with a dot, a foreign extension,
    // and a file where .wav is not the final extension. "A.WAV" and "a.wav" are separate files
    // only on a case-sensitive file system, which the expected list relies on.
    for (char const* f : {"b.wav", "A.WAV", "a.wav", "Kick.WAV", "Loop.wave", ".hidden.wav", "notes.txt", "c.wav.bak"})
        write(r / f);
    fs::create_directories(r / "Zed");
    fs::create_directories(r / ".Trash");
    SampleSelectNav const n = nav(BrowseKind::samples);
    EXPECT_EQ(names(n), (std::vector<std::string>{"Zed/", "A", "a", "b", "Kick", "Loop"}));
    // The name loses its extension, but the path keeps the spelling on disk, which is needed to
    // open the file.
    EXPECT_EQ(n.entries[1].path, (r / "A.WAV").string());
    EXPECT_EQ(n.selected, 0);
    EXPECT_EQ(n.top, 0);
}

// A folder goes before a file. Names then compare by lower-cased unsigned bytes, a prefix goes
// before the longer name, and only names still equal are told apart by case, 'A' (65) before 'a'
// (97). An entry is not less than its equal, as std::sort requires. The accented letter starts
// with byte 195, so it sorts after 'z' (122); read as signed it would come first.
TEST(BrowseLess, OrdersByLowerCasedBytesThenLengthThenCase) {
    struct Case {
        SampleEntry a, b;
        bool less;
    } const cases[] = {
        {{"ab", "", false}, {"aB", "", false}, false},  // the case-sensitive tie-break
        {{"aB", "", false}, {"ab", "", false}, true},
        {{"Zed", "", true}, {"a", "", false}, true},    // a folder before any file
        {{"a", "", false}, {"Zed", "", true}, false},
        {{"a", "", false}, {"ab", "", false}, true},    // a prefix goes first
        {{"B", "", false}, {"a", "", false}, false},
        {{"_x", "", false}, {"ax", "", false}, true},   // '_' is 95, below 'a'
        {{"Ax", "", false}, {"_x", "", false}, false},  // 'A' compares as 'a' (97), not 65
        {{"\xc3\xa9", "", false}, {"z", "", false}, false},  // bytes above 127 compare unsigned
        {{"same", "", false}, {"same", "", false}, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(browseLess(c.a, c.b), c.less) << c.a.name << " < " << c.b.name;
}

// Extensions match whatever their case. An .all file is judged by its contents instead: k.all is
// listed under sequences, while l.all, which is plain text, appears under no kind.
TEST_F(NavTest, EachKindListsItsExtensions) {
    fs::path const r = roots.internal();
    for (char const* f : {"a.wav", "b.WAVE", "c.xpm", "d.PGM", "e.sxq", "f.mid", "g.MIDI", "h.seq", "i.txt", "j.xpj"})
        write(r / f);
    // The length is passed to the constructor explicitly, and the zero bytes bring the file to 32
    // bytes.
    write(r / "k.all", std::string("\x04\x03", 2) + std::string(30, '\0'));  // an MPC3000 ALL: sequences
    write(r / "l.all", "not an all file, just text");
    struct Case {
        BrowseKind kind;
        std::vector<std::string> listed;
    } const cases[] = {
        {BrowseKind::samples, {"a", "b"}},
        {BrowseKind::projects, {"j"}},  // f.mid has no MPC2000 head
        {BrowseKind::programs, {"c", "d"}},
        {BrowseKind::sequences, {"e", "f", "g", "h", "k"}},
        {static_cast<BrowseKind>(9), {"a", "b"}},  // any other kind lists samples
    };
    for (Case const& c : cases)
        EXPECT_EQ(names(nav(c.kind)), c.listed) << static_cast<int>(c.kind);
}

// Older project formats keep a song in two files, and the list must show it once. The same
// SONG.ALL bytes are listed when alone, so in the first case it is the .prj next to it that hides
// the file.
TEST_F(NavTest, ProjectBrowserHidesCompanionsAndShadowedLegacyFiles) {
    struct Case {
        char const* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::string> folders;
        std::vector<std::string> listed;
    } const cases[] = {
        {"a .prj hides the .all", {{"SONG.PRJ", "x"}, {"SONG.ALL", mpc1000AllHead()}}, {}, {"SONG"}},
        {"an .all alone is listed when recognised", {{"SONG.ALL", mpc1000AllHead()}}, {}, {"SONG"}},
        {"an .all alone that is not one", {{"SONG.ALL", "garbage"}}, {}, {}},
        {"an .aps hides the .mid", {{"TUNE.APS", "x"}, {"TUNE.MID", "MPC2000 seq"}}, {}, {"TUNE"}},
        {"a .mid alone with the MPC2000 head", {{"TUNE.MID", "xxMPC2000"}}, {}, {"TUNE"}},
        {"companions are hidden",
         {{"Live.xpj", "{}"}},
         {"Live_[ProjectData]", "Live_[AutoSave]", "[Previews]", "Gig_[TrackData]", "Sets"},
         {"Sets/", "Live"}},
    };
    for (Case const& c : cases) {
        // Each case gets a folder named after its description, so files of one case cannot hide or
        // add entries in another.
        fs::path const dir = roots.internal() / c.what;
        for (auto const& [name, bytes] : c.files)
            write(dir / name, bytes);
        for (std::string const& f : c.folders)
            fs::create_directories(dir / f);
        // The model starts at the root and reads the case's folder only when openPath moves there.
        SampleSelectNav n = nav(BrowseKind::projects);
        n.openPath(dir.string());
        EXPECT_EQ(names(n), c.listed) << c.what;
    }
}

TEST_F(NavTest, TheSettingsFolderIsNotListed) {
    fs::create_directories(roots.internal() / "Orvelin");
    // An ordinary folder beside it shows that the listing itself works and that only the settings
    // folder is left out.
    fs::create_directories(roots.internal() / "Samples");
    EXPECT_EQ(names(nav(BrowseKind::samples)), (std::vector<std::string>{"Samples/"}));
}

TEST_F(NavTest, ALinkToAFolderIsAFolder) {
    // The targets lie outside the internal root, so the entries can come only from the links. Each
    // link is classified by what it points to and listed under its own name.
    fs::create_directories(roots.base() / "elsewhere");
    fs::create_directory_symlink(roots.base() / "elsewhere", roots.internal() / "Linked");
    write(roots.base() / "one.wav");
    fs::create_symlink(roots.base() / "one.wav", roots.internal() / "one.wav");
    SampleSelectNav const n = nav(BrowseKind::samples);
    EXPECT_EQ(names(n), (std::vector<std::string>{"Linked/", "one"}));
}

TEST_F(NavTest, MissingFolderListsNothing) {
    SampleSelectNav n = nav(BrowseKind::samples);
    // Set directly because openPath would refuse a missing folder. This is the state when a folder
    // disappears while it is being shown.
    n.current = (roots.internal() / "gone").string();
    n.reload();
    EXPECT_TRUE(n.entries.empty());
    SampleSelectView const v = n.view();
    // With no entries, selected points at nothing, and view has to cope with that instead of
    // reading an entry.
    EXPECT_FALSE(v.fileSelected);
    EXPECT_FALSE(v.atRoot);
}

TEST_F(NavTest, GoBackAndOpenPathStayInsideTheShownRoot) {
    fs::path const r = roots.internal();
    fs::create_directories(r / "Drums" / "Kicks");
    fs::create_directories(roots.base() / "internal2");  // a sibling whose name begins with the root's
    fs::create_directories(roots.base() / "outside");
    SampleSelectNav n = nav(BrowseKind::samples);

    // At the root there is no way further up, so going back stays put.
    n.goBack();
    EXPECT_EQ(n.current, internal());

    // A refused path leaves current as it was. The check runs on the normalised path and on whole
    // components: "internal2" shares the root's leading bytes but is a sibling, and "/Drums/../.."
    // resolves to the root's parent. An accepted path is stored normalised, without the ".." steps
    // or the trailing slash.
    struct Case {
        std::string path;
        std::string current;  // after the call
    } const cases[] = {
        {external(), internal()},                                  // the other side's root
        {(roots.base() / "internal2").string(), internal()},      // a byte prefix, not a component
        {internal() + "/../outside", internal()},                 // leaves by ".."
        {internal() + "/Drums/../..", internal()},
        {internal() + "/Missing", internal()},
        {internal() + "/Drums/../Drums/Kicks/", internal() + "/Drums/Kicks"},  // kept in normal form
        {internal() + "/Drums", internal() + "/Drums"},
    };
    for (Case const& c : cases) {
        n.current = internal();
        n.openPath(c.path);
        EXPECT_EQ(n.current, c.current) << c.path;
    }
    // Three steps back from two levels down: Kicks to Drums, Drums to the root, and the last one
    // stays at the root.
    n.openPath(internal() + "/Drums/Kicks");
    n.goBack();
    EXPECT_EQ(n.current, internal() + "/Drums");
    n.goBack();
    n.goBack();
    EXPECT_EQ(n.current, internal());
}

TEST_F(NavTest, OpenFolderOnSwitchesSideFirst) {
    fs::create_directories(roots.external() / "Loops");
    write(roots.external() / "Loops" / "beat.wav");
    SampleSelectNav n = nav(BrowseKind::samples);
    // The side must change before the folder is checked, because a path is accepted only inside
    // the root being shown. With the internal root still in place, this external folder would be
    // refused.
    n.openFolderOn((roots.external() / "Loops").string(), true);
    EXPECT_TRUE(n.onCard);
    EXPECT_EQ(n.current, (roots.external() / "Loops").string());
    EXPECT_EQ(names(n), (std::vector<std::string>{"beat"}));
    EXPECT_EQ(n.view().rootLabel, "External");

    // A folder of the other side than asked for: the side switches, the folder does not open.
    n.openFolderOn((roots.external() / "Loops").string(), false);
    EXPECT_FALSE(n.onCard);
    // The switch resets current to the new side's root, so a refused folder leaves a valid place
    // on the side that was asked for.
    EXPECT_EQ(n.current, internal());
    EXPECT_TRUE(n.view().atRoot);
}

TEST_F(NavTest, RefreshSelectsThePathAndScrollsItIntoView) {
    fs::path const r = roots.internal();
    for (int i = 0; i < 10; ++i)
        fs::create_directories(r / std::string("F").append(std::to_string(i)));
    SampleSelectNav n = nav(BrowseKind::samples);
    // Created after the model read the folder, so only the refresh can find it.
    fs::create_directories(r / "F85");  // lands between F8 and F9
    n.refresh((r / "F85").string());
    EXPECT_EQ(n.entries[static_cast<std::size_t>(n.selected)].name, "F85");
    // F0 to F8 take indexes 0 to 8, so F85 is 9 and F9 moves to 10. With six rows shown, the
    // smallest scroll that brings index 9 into view is 9 - 6 + 1 = 4.
    EXPECT_EQ(n.selected, 9);
    EXPECT_EQ(n.top, 4);

    // A path no longer listed keeps the index, clamped to the shorter list.
    n.selected = 10;
    n.top = 5;
    fs::remove(r / "F9");
    n.refresh((r / "F9").string());
    EXPECT_EQ(n.selected, 9);
    EXPECT_EQ(n.top, 4);

    n.selected = 3;
    n.top = 0;
    // An empty path asks for no particular entry, so a selection and scroll position that are
    // still valid stay as they are.
    n.refresh("");
    EXPECT_EQ(n.selected, 3);
    EXPECT_EQ(n.top, 0);
}

TEST_F(NavTest, ViewOfAFileAndAFolder) {
    write(roots.internal() / "kick.wav");
    fs::create_directories(roots.internal() / "Drums");
    SampleSelectNav n = nav(BrowseKind::samples);
    // Folders come first, so index 0 is Drums and index 1 is kick. The view is a snapshot and must
    // be taken again after selected changes.
    SampleSelectView v = n.view();
    EXPECT_FALSE(v.fileSelected);
    EXPECT_TRUE(v.atRoot);
    EXPECT_EQ(v.rootLabel, "Internal");
    EXPECT_EQ(v.rows, 6);
    EXPECT_FALSE(v.notSamples);
    EXPECT_TRUE(v.canSetHome);
    // The model on its own leaves these flags off, even for a samples browser.
    EXPECT_FALSE(v.previewKeys || v.folderKeys || v.deleteKey || v.autoPreview || v.previewAvailable);
    EXPECT_EQ(v.previewVolume, 100);
    n.selected = 1;
    v = n.view();
    EXPECT_TRUE(v.fileSelected);

    struct Case {
        BrowseKind kind;
        bool notSamples, canSetHome;
    } const cases[] = {{BrowseKind::projects, true, true},
                       {BrowseKind::programs, true, false},
                       {BrowseKind::sequences, true, false}};
    // Samples and projects can set a home folder, programs and sequences cannot. These flags
    // follow from the kind alone, as the folder is the same each time.
    for (Case const& c : cases) {
        SampleSelectView const k = nav(c.kind).view();
        EXPECT_EQ(k.notSamples, c.notSamples);
        EXPECT_EQ(k.canSetHome, c.canSetHome);
    }
}

TEST_F(NavTest, CountsEverythingBelowAFolder) {
    fs::path const d = roots.internal() / "Drums";
    write(d / "a.wav");
    write(d / ".hidden");
    write(d / "Kicks" / "k1.wav");
    write(d / "Kicks" / "Live_[ProjectData]" / "s.wav");
    fs::create_directories(d / "Empty");
    // The pair is folders, then files. Kicks, Live_[ProjectData] and Empty make 3, and a.wav,
    // .hidden, k1.wav and s.wav make 4. Drums itself is not counted, but hidden files and
    // companion folders are, although the browser does not list them, because a delete would take
    // them too.
    EXPECT_EQ(browse_detail::countInside(d.string()), (std::pair<int, int>{3, 4}));
    EXPECT_EQ(browse_detail::countInside((d / "Empty").string()), (std::pair<int, int>{0, 0}));
    // A folder that is missing counts as empty rather than raising an error.
    EXPECT_EQ(browse_detail::countInside((d / "missing").string()), (std::pair<int, int>{0, 0}));
}

// A zero part is left out, except that nothing at all reads "0 files". Each part takes its
// singular or plural on its own, as in "1 folder and 1 file".
TEST(CountText, WordsForCounts) {
    struct Case {
        int folders, files;
        char const* text;
    } const cases[] = {
        {0, 0, "0 files"}, {0, 1, "1 file"},       {2, 0, "2 folders"},
        {1, 1, "1 folder and 1 file"}, {2, 10, "2 folders and 10 files"}, {1, 0, "1 folder"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(browse_detail::countText({c.folders, c.files}), c.text);
}

// Both steps matter: comparing raw text would accept "/media/card2" and "/media/card/../card2", as
// both begin with the root's bytes. The root itself counts as inside, its parent does not, and a
// relative path is refused.
TEST(WithinRoot, WholeComponentsAfterNormalising) {
    struct Case {
        char const* path;
        char const* root;
        bool inside;
    } const cases[] = {
        {"/media/card", "/media/card", true},
        {"/media/card/", "/media/card", true},
        {"/media/card/Samples", "/media/card", true},
        {"/media/card2", "/media/card", false},
        {"/media/card/../card2", "/media/card", false},
        {"/media/card/a/../..", "/media/card", false},
        {"/media/card/./a//b", "/media/card", true},
        {"/media", "/media/card", false},
        {"relative/card", "/media/card", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(browse_detail::withinRoot(c.path, c.root), c.inside) << c.path;
    std::string normal;
    // On success the optional third argument receives the normalised path, with "." steps, doubled
    // slashes and the trailing slash removed.
    ASSERT_TRUE(browse_detail::withinRoot("/media/card/./a//b/", "/media/card", &normal));
    EXPECT_EQ(normal, "/media/card/a/b");
}

}  // namespace
}  // namespace orvl
