// The browsers' file operations on scratch storage roots and a fake host:
// renames that never replace what is at their target (case-only ones too, on
// a card that ignores case, simulated with a hard link), a project's
// companions carried along or removed with it, the open project and the
// homes following a rename, new folders and the delete question.

#include "screens/browse/FileOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "TempRoots.h"
#include "files/xpj/SaveLeftovers.h"
#include "screens/RenameScreen.h"
#include "settings/Storage.h"
#include "ui/NameField.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using browse_detail::SystemFileCalls;
using browse_detail::useFileCalls;
using browse_detail::renameAny;

// Missing parents are made, so a path like "kick.wav/mine.wav" makes kick.wav a folder, which the
// cut-off save test relies on.
void write(fs::path const& p, std::string const& bytes = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A missing file reads as "", so comparing with non-empty text checks both that the file is there
// and what it holds.
std::string read(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// "s3.wav" and the like.
std::string numbered(int i) { return std::string("s").append(std::to_string(i)).append(".wav"); }

// Looks at the name itself without following a link, so a dangling link counts as there. The error
// code keeps a missing path from throwing.
bool there(fs::path const& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The system calls, with those the test gives in their place; in use while the guard lives.
struct CallsGuard final : SystemFileCalls {
    using Rename = std::function<int(char const* from, char const* to, unsigned flags)>;
    using Remove = std::function<void(fs::path const&, std::error_code&)>;
    Rename rename;  // empty: the system's
    Remove remove;
    // The system's own, for the test's calls to end in.
    Rename realRename = [this](char const* from, char const* to, unsigned flags) {
        // The qualified call skips the virtual override below. Without it, a test's rename that
        // ends in realRename would come back to itself without end.
        return SystemFileCalls::rename2(from, to, flags);
    };
    Remove realRemove = [this](fs::path const& p, std::error_code& ec) { SystemFileCalls::removeAll(p, ec); };

    // Puts this object in use and keeps the one before it, so nested guards must end in reverse
    // order. saved is declared last, which means the functions above are built before the object
    // can be called.
    CallsGuard() : saved(useFileCalls(this)) {}
    // The body runs before the members are destroyed, so the object is out of use by the time its
    // functions go.
    ~CallsGuard() override { useFileCalls(saved); }
    // Follows the system call's convention: 0 for success, or -1 with the reason in errno. A
    // test's replacement has to set errno itself before it returns -1.
    int rename2(char const* from, char const* to, unsigned flags) override {
        return rename ? rename(from, to, flags) : SystemFileCalls::rename2(from, to, flags);
    }
    void removeAll(fs::path const& p, std::error_code& ec) override {
        remove ? remove(p, ec) : SystemFileCalls::removeAll(p, ec);
    }

private:
    browse_detail::FileCalls* saved;
};

struct FileOpsTest : ::testing::Test {
    test::TempRoots roots;
    test::FakeScreenHost host;
    // Counts the calls to the before hook. A rename makes its call as the name entry opens, a
    // delete once DO IT is pressed, so a cancelled delete leaves this at 0.
    int befores = 0;
    std::function<void()> before = [this] { ++befores; };

    fs::path in() const { return roots.internal(); }
    // The folder is listed during construction, so files have to be written before this is called.
    SampleSelectNav nav(BrowseKind kind = BrowseKind::samples) const {
        return SampleSelectNav(roots.internal().string(), roots.external().string(), kind, false);
    }
    // An unknown name leaves the selection where it was. Where several entries share a name, the
    // last one wins.
    static void select(SampleSelectNav& n, std::string const& name) {
        for (std::size_t i = 0; i < n.entries.size(); ++i)
            if (n.entries[i].name == name)
                n.selected = static_cast<int>(i);
    }
    // Null when the stack is empty or another kind of screen is on top, so the tests use a null
    // result to tell that the name entry has closed.
    RenameScreenA* entry() const {
        return host.stack.empty() ? nullptr : dynamic_cast<RenameScreenA*>(host.stack.back().get());
    }
    // Types a name into the open name entry and confirms it (check included).
    void confirm(std::string const& name) {
        RenameScreenA* e = entry();
        ASSERT_NE(e, nullptr);
        // The text is blanked at its full width first, so nothing of a longer name stays behind a
        // shorter one, as when "Zz" goes over "New Folder".
        e->name.text.assign(e->name.text.size(), ' ');
        setNameText(e->name.text, name, nameCharset());
        e->softKey(2, false);
    }
    // Keeps the messages shown to the user, less their 8-character "message " prefix, and drops
    // other log lines such as "move paths".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (std::string const& line : host.log)
            if (line.rfind("message ", 0) == 0)
                out.push_back(line.substr(8));
        return out;
    }
};

TEST_F(FileOpsTest, RenameAnyNeverReplacesItsTarget) {
    struct Case {
        char const* what;
        std::vector<std::string> files, folders;
        char const *from, *to;
        int error;  // 0 or an errno
    } const cases[] = {
        {"a plain rename", {"a.wav"}, {}, "a.wav", "b.wav", 0},
        {"a file at the target", {"a.wav", "b.wav"}, {}, "a.wav", "b.wav", EEXIST},
        {"an empty folder at the target", {}, {"A", "B"}, "A", "B", EEXIST},
        {"a case-only rename where the name is free", {"kick.wav"}, {}, "kick.wav", "Kick.wav", 0},
        {"a case-only rename onto another file", {"kick.wav", "Kick.wav"}, {}, "kick.wav", "Kick.wav", EEXIST},
    };
    // Each case works in a folder named after it, so cases cannot meet. A file holds its own name
    // as content, which shows a replaced or swapped file at once. The two kick files need a
    // scratch disk that tells upper and lower case apart.
    for (Case const& c : cases) {
        fs::path const dir = in() / c.what;
        for (std::string const& f : c.files)
            write(dir / f, f);
        for (std::string const& f : c.folders)
            fs::create_directories(dir / f / "inside");  // "B/inside" would be lost if B were replaced
        std::error_code ec;
        renameAny(dir / c.from, dir / c.to, ec);
        EXPECT_EQ(ec.value(), c.error) << c.what << ": " << ec.message();
        if (c.error == 0) {
            EXPECT_FALSE(there(dir / c.from)) << c.what;
            EXPECT_TRUE(there(dir / c.to)) << c.what;
        } else {
            // The errno values above are generic codes; the same number in another category would
            // not compare equal to std::errc values.
            EXPECT_EQ(ec.category(), std::generic_category()) << c.what;
            for (std::string const& f : c.files)
                EXPECT_EQ(read(dir / f), f) << c.what;
            for (std::string const& f : c.folders)
                EXPECT_TRUE(there(dir / f / "inside")) << c.what;
        }
    }
}

TEST_F(FileOpsTest, CaseOnlyRenameOnACardThatIgnoresCaseGoesThroughATemporary) {
    fs::path const kick = in() / "kick.wav", Kick = in() / "Kick.wav";
    fs::path const temp = in() / "Kick.wav.orvl-rename";
    write(kick, "drum");
    fs::create_hard_link(kick, Kick);  // both names, one file: what a card that ignores case shows

    std::vector<std::string> calls;
    CallsGuard guard;
    // Records bare file names, so the expected calls do not depend on where the scratch root lies,
    // then does the real rename.
    guard.rename = [&, real = guard.realRename](char const* from, char const* to, unsigned flags) {
        calls.push_back(fs::path(from).filename().string() + " > " + fs::path(to).filename().string());
        return real(from, to, flags);
    };
    std::error_code ec;
    renameAny(kick, Kick, ec);
    EXPECT_FALSE(ec) << ec.message();
    // A direct rename would meet its own file under the target name, so the file steps aside to
    // the temporary name and then takes the new one.
    EXPECT_EQ(calls, (std::vector<std::string>{"kick.wav > Kick.wav.orvl-rename", "Kick.wav.orvl-rename > Kick.wav"}));
    EXPECT_FALSE(there(kick));
    EXPECT_FALSE(there(temp));
    EXPECT_EQ(read(Kick), "drum");

    // A temporary left over from before: nothing moves.
    write(kick, "drum");
    // Kick.wav is still the first part's file while kick.wav was just written anew. Removing and
    // linking it again makes both names one file, as before.
    fs::remove(Kick);
    fs::create_hard_link(kick, Kick);
    write(temp, "old");
    calls.clear();
    renameAny(kick, Kick, ec);
    EXPECT_EQ(ec, std::make_error_code(std::errc::file_exists));
    // The refusal comes before the first rename call, so neither the sample nor the leftover has
    // been touched.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(read(kick), "drum");
    EXPECT_EQ(read(temp), "old");
}

TEST_F(FileOpsTest, CaseOnlyRenameThatFailsHalfWayComesBack) {
    fs::path const kick = in() / "kick.wav", Kick = in() / "Kick.wav";
    write(kick, "drum");
    fs::create_hard_link(kick, Kick);
    CallsGuard guard;
    guard.rename = [real = guard.realRename](char const* from, char const* to, unsigned flags) {
        // Fails just the step onto the final name. The step to the temporary and the way back to
        // kick.wav have other targets and go through.
        if (fs::path(to).filename() == "Kick.wav") {
            errno = EIO;
            return -1;
        }
        return real(from, to, flags);
    };
    std::error_code ec;
    renameAny(kick, Kick, ec);
    // The caller gets the error of the step that failed, even though moving the file back
    // succeeded afterwards.
    EXPECT_EQ(ec.value(), EIO);
    EXPECT_EQ(read(kick), "drum");
    EXPECT_FALSE(there(in() / "Kick.wav.orvl-rename"));
}

TEST_F(FileOpsTest, WhereTheNoReplaceFlagIsRefusedACheckStandsInForIt) {
    CallsGuard guard;
    int refused = 0;
    guard.rename = [&, real = guard.realRename](char const* from, char const* to, unsigned flags) {
        // Acts like a file system that does not know the no-replace flag: a call with flags fails
        // with EINVAL, a plain one works.
        if (flags != 0) {
            ++refused;
            errno = EINVAL;
            return -1;
        }
        return real(from, to, 0);
    };
    write(in() / "a.wav", "a");
    write(in() / "b.wav", "b");
    std::error_code ec;
    renameAny(in() / "a.wav", in() / "b.wav", ec);
    // With the flag refused, the target is looked for first. b.wav is there, so no plain rename
    // follows, which would have replaced it silently.
    EXPECT_EQ(ec, std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(read(in() / "b.wav"), "b");
    // ec still holds the first call's error, so the check after this also shows that a success
    // clears it.
    renameAny(in() / "a.wav", in() / "c.wav", ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(read(in() / "c.wav"), "a");
    // One refusal for each renameAny: the flag is tried again on the second call, not given up
    // after the first.
    EXPECT_EQ(refused, 2);
}

TEST_F(FileOpsTest, RenamingASampleAsksForTheNameAndMovesItsPaths) {
    write(in() / "kick.wav");
    write(in() / "Snare.wav");
    SampleSelectNav n = nav();
    select(n, "kick");
    // The fake host fills three parameters at once.
    browse_detail::rename(host, host, host, n, false, before);
    EXPECT_EQ(befores, 1);
    ASSERT_NE(entry(), nullptr);
    EXPECT_EQ(entry()->title, "Rename File");
    EXPECT_EQ(entry()->name.trimmedName(), "kick");
    // The usual 255-byte limit of a file name less the 4 of ".wav", which the field does not show
    // but the renamed file keeps.
    EXPECT_EQ(entry()->name.maxLength, 251);

    confirm("snare");  // another sample's name, in another case
    EXPECT_EQ(messages(), (std::vector<std::string>{"Rename File / Name already in use."}));
    ASSERT_NE(entry(), nullptr);  // stays open

    confirm("Clap");
    EXPECT_EQ(entry(), nullptr);
    EXPECT_TRUE(there(in() / "Clap.wav"));
    EXPECT_FALSE(there(in() / "kick.wav"));
    EXPECT_EQ(host.log.back(), "move paths " + (in() / "kick.wav").string() + " -> " + (in() / "Clap.wav").string());
    // The list was read again after the rename and the selection follows the file to its new name.
    EXPECT_EQ(n.entries[static_cast<std::size_t>(n.selected)].name, "Clap");
    // Neither the refused name nor the accepted one called the hook again.
    EXPECT_EQ(befores, 1);
}

// The clash check ignores case, so it has to leave out the entry being renamed; otherwise kick
// could not become Kick.
TEST_F(FileOpsTest, ACaseOnlyRenameOfItselfIsNoClash) {
    write(in() / "kick.wav", "drum");
    SampleSelectNav n = nav();
    browse_detail::rename(host, host, host, n, false, before);
    confirm("Kick");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(read(in() / "Kick.wav"), "drum");
    EXPECT_FALSE(there(in() / "kick.wav"));
}

// The limit is 255 less the longest suffix that has to fit after the name. A project needs 14 for
// "_[ProjectData]", giving 241; a plain file needs its extension, 4 for ".xpj" or 5 for ".wave"; a
// folder needs nothing.
TEST_F(FileOpsTest, LongestNames) {
    struct Case {
        SampleEntry entry;
        bool asProject;
        int longest;
    } const cases[] = {
        {{"Live", "/p/Live.xpj", false}, true, 241},
        {{"Live", "/p/Live.xpj", false}, false, 251},
        {{"Loop", "/p/Loop.wave", false}, false, 250},
        {{"Drums", "/p/Drums", true}, true, 255},  // a folder is never a project
        {{"Drums", "/p/Drums", true}, false, 255},
    };
    for (Case const& c : cases)
        EXPECT_EQ(browse_detail::longestName(c.entry, c.asProject), c.longest) << c.entry.path;
}

TEST_F(FileOpsTest, ANameTheFieldCannotHoldRenamesAtOnce) {
    write(in() / "kick_01.wav");
    SampleSelectNav n = nav();
    browse_detail::rename(host, host, host, n, false, before);
    ASSERT_NE(entry(), nullptr);
    // The field shows the underscore as a dash. The shown text therefore differs from the file's
    // name before anything is typed, and confirming it unchanged moves the file.
    EXPECT_EQ(entry()->name.trimmedName(), "kick-01");
    entry()->softKey(2, false);
    EXPECT_TRUE(there(in() / "kick-01.wav"));
}

// For Live these are Live.xpj, Live_[ProjectData], [Previews]/Live.xpj.wav and Live_[AutoSave],
// inside dir.
struct ProjectFiles {
    fs::path dir, xpj, data, preview, autoSave;
};

// The auto-save folder has a project file and a data folder of its own, also named after the
// project, so a rename has to reach one level further down. The texts differ from file to file so
// that a mix-up shows. upperPreview ends the preview in ".WAV" to check that it is still found.
ProjectFiles makeProject(fs::path const& dir, std::string const& name, bool upperPreview = false) {
    ProjectFiles p{dir, dir / (name + ".xpj"), dir / (name + "_[ProjectData]"),
                   dir / "[Previews]" / (name + (upperPreview ? ".xpj.WAV" : ".xpj.wav")), dir / (name + "_[AutoSave]")};
    write(p.xpj, "{}");
    write(p.data / "kick.wav", "kick");
    write(p.preview, "preview");
    write(p.autoSave / (name + ".xpj"), "{auto}");
    write(p.autoSave / (name + "_[ProjectData]") / "kick.wav", "auto kick");
    return p;
}

TEST_F(FileOpsTest, RenamingAProjectCarriesItsCompanionsAndTheOpenProject) {
    for (bool upperPreview : {false, true}) {
        fs::path const dir = in() / (upperPreview ? "upper" : "lower");
        ProjectFiles const live = makeProject(dir, "Live", upperPreview);
        // Makes this the project open in the host, with one sample inside its data folder, so its
        // file path, name and sample path must follow the rename.
        host.projectFile = live.xpj.string();
        host.projectValue.name = "Live";
        host.projectValue.samples.resize(1);
        host.projectValue.samples[0].file = (live.data / "kick.wav").string();
        host.log.clear();

        SampleSelectNav n = nav(BrowseKind::projects);
        n.openPath(dir.string());
        select(n, "Live");
        browse_detail::rename(host, host, host, n, true, before);
        ASSERT_NE(entry(), nullptr);
        EXPECT_EQ(entry()->name.maxLength, 241);
        confirm("Gig");

        EXPECT_EQ(read(dir / "Gig.xpj"), "{}");
        EXPECT_EQ(read(dir / "Gig_[ProjectData]" / "kick.wav"), "kick");
        // Expected in lower case on both passes: a preview ending in ".WAV" is found and takes the
        // ".wav" ending with its new name.
        EXPECT_EQ(read(dir / "[Previews]" / "Gig.xpj.wav"), "preview");
        EXPECT_EQ(read(dir / "Gig_[AutoSave]" / "Gig.xpj"), "{auto}");
        EXPECT_EQ(read(dir / "Gig_[AutoSave]" / "Gig_[ProjectData]" / "kick.wav"), "auto kick");
        for (fs::path const& gone : {live.xpj, live.data, live.preview, live.autoSave})
            EXPECT_FALSE(there(gone)) << gone;
        EXPECT_EQ(host.projectFile, (dir / "Gig.xpj").string());
        EXPECT_EQ(host.projectValue.name, "Gig");
        EXPECT_EQ(host.projectValue.samples[0].file, (dir / "Gig_[ProjectData]" / "kick.wav").string());
        EXPECT_EQ(n.entries[static_cast<std::size_t>(n.selected)].name, "Gig");
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(FileOpsTest, AProjectNameClashesWithADataFolderToo) {
    makeProject(in(), "Live");
    // A data folder without a project file, in another case. Taking the name would put Live's data
    // where this folder already is, so the name counts as in use.
    fs::create_directories(in() / "gig_[ProjectData]");
    SampleSelectNav n = nav(BrowseKind::projects);
    select(n, "Live");
    browse_detail::rename(host, host, host, n, true, before);
    confirm("Gig");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Rename File / Name already in use."}));
    EXPECT_TRUE(there(in() / "Live.xpj"));
}

TEST_F(FileOpsTest, ARenameThatCannotHappenSaysSoAndMovesNothing) {
    write(in() / "a.wav", "a");
    write(in() / "b.wav", "b");
    SampleSelectNav n = nav();
    select(n, "a");
    browse_detail::rename(host, host, host, n, false, before);
    // Past the name check (an unreadable folder passes every name): the rename itself refuses.
    auto const done = entry()->onDone;
    // The callback was copied out first, since the entry that holds it leaves the stack here.
    host.popScreen();
    done("b");
    EXPECT_EQ(messages(), (std::vector<std::string>{"RENAME / Rename failed: file exists."}));
    EXPECT_EQ(read(in() / "a.wav"), "a");
    EXPECT_EQ(read(in() / "b.wav"), "b");
    // After a refused rename the selection stays on the old name.
    EXPECT_EQ(n.entries[static_cast<std::size_t>(n.selected)].name, "a");
}

TEST_F(FileOpsTest, AStalePreviewAtTheNewNameIsKept) {
    makeProject(in(), "Live");
    write(in() / "[Previews]" / "Gig.xpj.wav", "stale");
    SampleSelectNav n = nav(BrowseKind::projects);
    select(n, "Live");
    browse_detail::rename(host, host, host, n, true, before);
    confirm("Gig");
    // A preview that cannot move does not hold up the project: Live becomes Gig while both
    // previews stay where they were, neither replaced.
    EXPECT_TRUE(there(in() / "Gig.xpj"));
    EXPECT_EQ(read(in() / "[Previews]" / "Gig.xpj.wav"), "stale");
    EXPECT_EQ(read(in() / "[Previews]" / "Live.xpj.wav"), "preview");
}

TEST_F(FileOpsTest, RenamingAFolderMovesTheOpenProjectSamplesAndHomesInside) {
    write(in() / "Drums" / "Sets" / "Live.xpj", "{}");
    fs::create_directories(in() / "Drums" / "Kicks");
    fs::create_directories(in() / "Drummer");
    host.projectFile = (in() / "Drums" / "Sets" / "Live.xpj").string();
    host.projectValue.samples.resize(2);
    host.projectValue.samples[0].file = (in() / "Drums" / "Kicks" / "k.wav").string();
    host.projectValue.samples[1].file = (in() / "Drummer" / "d.wav").string();
    // Homes are stored as paths relative to their storage root, so "Drums/Kicks" has to be
    // rewritten on disk when Drums is renamed. The projects home lies elsewhere and must come out
    // unchanged.
    ASSERT_TRUE(storage::saveHome(storage::HomeKind::Samples, storage::homeFromPath((in() / "Drums" / "Kicks").string())));
    ASSERT_TRUE(storage::saveHome(storage::HomeKind::Projects, storage::homeFromPath((in() / "Drummer").string())));

    SampleSelectNav n = nav();
    select(n, "Drums");
    browse_detail::rename(host, host, host, n, false, before);
    EXPECT_EQ(entry()->title, "Rename Folder");
    EXPECT_EQ(entry()->name.maxLength, 255);
    confirm("Beats");

    EXPECT_TRUE(there(in() / "Beats" / "Sets" / "Live.xpj"));
    EXPECT_EQ(host.projectFile, (in() / "Beats" / "Sets" / "Live.xpj").string());
    EXPECT_EQ(host.projectValue.samples[0].file, (in() / "Beats" / "Kicks" / "k.wav").string());
    EXPECT_EQ(host.projectValue.samples[1].file, (in() / "Drummer" / "d.wav").string());  // a prefix, not inside
    EXPECT_EQ(storage::loadHome(storage::HomeKind::Samples), (storage::Home{true, false, "Beats/Kicks"}));
    EXPECT_EQ(storage::loadHome(storage::HomeKind::Projects), (storage::Home{true, false, "Drummer"}));

    // The same nav goes on in use, so select finds Beats because the first rename refreshed the
    // list.
    select(n, "Beats");
    browse_detail::rename(host, host, host, n, false, before);
    confirm("Loops");  // the home itself renamed
    EXPECT_EQ(storage::loadHome(storage::HomeKind::Samples), (storage::Home{true, false, "Loops/Kicks"}));
}

TEST_F(FileOpsTest, NewFolderIsMadeAndSelected) {
    for (int i = 0; i < 8; ++i)
        write(in() / numbered(i));
    fs::create_directories(in() / "Loops");
    SampleSelectNav n = nav();
    browse_detail::newFolder(host, host, n);
    ASSERT_NE(entry(), nullptr);
    EXPECT_EQ(entry()->title, "New Folder");
    EXPECT_EQ(entry()->name.trimmedName(), "New Folder");
    // Four less than the 255 a folder gets when it is renamed.
    EXPECT_EQ(entry()->name.maxLength, 251);

    confirm("LOOPS");
    EXPECT_EQ(messages(), (std::vector<std::string>{"New Folder / Name already in use."}));
    // The entry stayed open after the refused name, so a second name can be typed into it.
    confirm("Zz");
    EXPECT_TRUE(fs::is_directory(in() / "Zz"));
    EXPECT_EQ(n.entries[static_cast<std::size_t>(n.selected)].name, "Zz");
    // Folders are listed ahead of the eight files, so Zz comes right after Loops.
    EXPECT_EQ(n.selected, 1);

    // Made meanwhile by someone else: the creation itself fails, without a reason.
    browse_detail::newFolder(host, host, n);
    auto const done = entry()->onDone;
    // Zz exists by now, so calling the copied callback skips the name check and lets the creation
    // itself fail.
    host.popScreen();
    done("Zz");
    EXPECT_EQ(messages().back(), "NEW FOLDER / New folder failed.");
}

TEST_F(FileOpsTest, DeleteQuestions) {
    fs::path const drums = in() / "Drums";
    // Five files go into each of two subfolders, so the question below has to count through the
    // whole tree: 2 folders and 10 files.
    for (int i = 0; i < 10; ++i)
        write(drums / (i < 5 ? "A" : "B") / numbered(i));
    fs::create_directories(in() / "Old");
    makeProject(in(), "Live");
    write(in() / "Solo.xpj", "{}");
    struct Case {
        BrowseKind kind;
        char const* name;
        bool asProject;
        char const* question;
    } const cases[] = {
        {BrowseKind::samples, "Drums", false, "Delete Drums and the 2 folders and 10 files in it?"},
        {BrowseKind::samples, "Old", false, "Delete Old?"},
        {BrowseKind::projects, "Live", true, "Delete Live and its project data?"},
        {BrowseKind::projects, "Live", false, "Delete Live?"},
        {BrowseKind::projects, "Solo", true, "Delete Solo?"},
    };
    for (Case const& c : cases) {
        SampleSelectNav n = nav(c.kind);
        select(n, c.name);
        browse_detail::confirmDelete(host, n, c.asProject, before);
        ASSERT_TRUE(host.overlay) << c.name;
        EXPECT_EQ(host.overlay->title, "DELETE");
        ASSERT_EQ(host.overlay->fields.size(), 1u);
        EXPECT_EQ(host.overlay->fields[0].key, "l");
        EXPECT_EQ(host.overlay->fields[0].text, c.question);
        EXPECT_EQ(host.overlay->softKeys, (std::array<std::string, 3>{"CANCEL", "", "DO IT"}));
        // Cancelling must leave the disk and the before count alone, which the checks after the
        // loop confirm.
        host.closeOverlay();  // CANCEL
    }
    EXPECT_EQ(befores, 0);
    EXPECT_TRUE(there(drums));
}

TEST_F(FileOpsTest, DeletingAProjectRemovesItsCompanionsAndKeepsTheIndex) {
    makeProject(in(), "Live");
    write(in() / "Zed.xpj", "{}");
    write(in() / "A.xpj", "{}");
    SampleSelectNav n = nav(BrowseKind::projects);
    select(n, "Zed");
    // The list is A, Live, Zed. Once the entry at index 2 is gone there is nothing at that index,
    // so the selection drops to 1.
    ASSERT_EQ(n.selected, 2);
    browse_detail::confirmDelete(host, n, false, before);
    host.overlayDoIt();
    EXPECT_FALSE(there(in() / "Zed.xpj"));
    EXPECT_EQ(n.selected, 1);  // the last one now

    select(n, "Live");
    browse_detail::confirmDelete(host, n, true, before);
    host.overlayDoIt();
    EXPECT_EQ(befores, 2);
    for (char const* gone : {"Live.xpj", "Live_[ProjectData]", "[Previews]/Live.xpj.wav", "Live_[AutoSave]"})
        EXPECT_FALSE(there(in() / gone)) << gone;
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileOpsTest, AProjectWhoseFileStaysKeepsItsData) {
    makeProject(in(), "Live");
    CallsGuard guard;
    // Refuses to remove the project file and lets other removals through, so companions still
    // there afterwards show that the delete stopped at the file. Had they gone first, a project
    // would remain without its samples.
    guard.remove = [real = guard.realRemove](fs::path const& p, std::error_code& ec) {
        if (p.filename() == "Live.xpj") {
            ec = std::make_error_code(std::errc::device_or_resource_busy);
            return;
        }
        real(p, ec);
    };
    SampleSelectNav n = nav(BrowseKind::projects);
    select(n, "Live");
    browse_detail::confirmDelete(host, n, true, before);
    host.overlayDoIt();
    EXPECT_EQ(messages(), (std::vector<std::string>{"DELETE / Delete failed: device or resource busy."}));
    for (char const* kept : {"Live.xpj", "Live_[ProjectData]/kick.wav", "[Previews]/Live.xpj.wav", "Live_[AutoSave]/Live.xpj"})
        EXPECT_TRUE(there(in() / kept)) << kept;
}

// A save of the project (or of its auto-save) cut off, its commit begun: by
// the card, back just now, so that the record has not swept it yet, or by the
// power, so that no record knows it. A rename or a delete of the project
// settles it first, so the renamed project is the old save whole and a
// deleted one leaves nothing of it.
TEST_F(FileOpsTest, ARenameOrDeleteOfAProjectSettlesItsCutOffSaveFirst) {
    // The project lies on the external root, the card, while the record of cut-off saves is kept
    // on the internal one and so stays when the card goes.
    fs::path const dir = roots.external() / "Projects";
    std::string const record = (roots.internal() / "record.json").string();
    struct Case {
        char const* name;
        bool rename;
        bool recorded;
        bool autoSave;
        bool stillWriting = false;  // the auto-save is at its folder: what is there is in flight
        bool stuck = false;  // a folder of the musician's where the backup would go back
    } const cases[] = {
        {"rename, recorded", true, true, false},
        {"delete, recorded", false, true, false},
        {"rename, cut by the power", true, false, false},
        {"rename, the auto-save cut by the power", true, false, true},
        {"rename, the auto-save still writing", true, false, true, true},
        {"delete, cut by the power", false, false, false},
        {"rename, a backup that cannot go back yet", true, false, false, false, true},
    };
    for (Case const& c : cases) {
        bool const rename = c.rename;
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        write(dir / "Live.xpj", "old project");
        // An auto-save has the same layout one folder lower, so the cut-off save is set up there
        // while the main project beside it stays whole.
        fs::path const at = c.autoSave ? dir / "Live_[AutoSave]" : dir;
        if (c.autoSave) {
            write(dir / "Live_[ProjectData]" / "kick.wav", "old kick");
            write(at / "Live.xpj", "old project");
        }
        // The state halfway through a commit: the new project still waits under its temporary
        // name, the old kick has been moved to its backup and the new kick has its place. Settling
        // puts the backup back and drops the temporary.
        write(at / "Live.xpj.tmp", "new project");
        // In the stuck case kick.wav is a folder with a file in it, so the backup cannot return to
        // that name without destroying the file.
        write(at / "Live_[ProjectData]" / (c.stuck ? "kick.wav/mine.wav" : "kick.wav"), "new kick");
        write(at / "Live_[ProjectData]" / "kick.wav.orvl-old", "old kick");
        saveLeftovers().open(record);
        if (c.recorded) {
            // What a save notes before its moves: the data folder, the project file's name, and
            // pairs of a file and its backup.
            SaveLeftovers::Save cut;
            cut.folder = (dir / "Live_[ProjectData]").string();
            cut.projectFile = "Live.xpj";
            cut.moves = {{"kick.wav", "kick.wav.orvl-old"}};
            saveLeftovers().add(cut);
            ASSERT_TRUE(saveLeftovers().pending());
        }

        // Holding the claim marks the folder as being written, which keeps the rename from undoing
        // a save still at work. It is held until the result has been listed.
        std::optional<SaveLeftovers::Claim> writing;
        if (c.stillWriting)
            writing.emplace(saveLeftovers(), storage::normalPath((at / "Live_[ProjectData]").string()));
        SampleSelectNav n = nav(BrowseKind::projects);
        n.openFolderOn(dir.string(), true);
        select(n, "Live");
        if (rename) {
            browse_detail::rename(host, host, host, n, true, before);
            confirm("Gig");
        } else {
            browse_detail::confirmDelete(host, n, true, before);
            host.overlayDoIt();
        }
        // Nothing may stay pending: a record left behind would name files that have since been
        // renamed or deleted.
        EXPECT_FALSE(saveLeftovers().pending());
        std::vector<std::string> left;
        for (auto const& e : fs::recursive_directory_iterator(dir))
            left.push_back(fs::relative(e.path(), dir).string());
        // Directory iteration has no fixed order, so the relative paths are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        writing.reset();
        if (c.stuck) {
            // Renamed away from its temporary, the commit could no longer be told.
            EXPECT_EQ(left, (std::vector<std::string>{"Live.xpj", "Live.xpj.tmp", "Live_[ProjectData]",
                                                      "Live_[ProjectData]/kick.wav", "Live_[ProjectData]/kick.wav.orvl-old",
                                                      "Live_[ProjectData]/kick.wav/mine.wav"}));
            ASSERT_FALSE(messages().empty());
            EXPECT_EQ(messages().back(), "RENAME / Rename failed: a save of it cut off before cannot be put back yet.");
        } else if (c.stillWriting) {
            // The folder moved just as it was, new kick and backup included, since its writer has
            // not finished.
            EXPECT_EQ(read(dir / "Gig_[AutoSave]" / "Gig_[ProjectData]" / "kick.wav"), "new kick") << "not settled";
            EXPECT_TRUE(fs::exists(dir / "Gig_[AutoSave]" / "Gig_[ProjectData]" / "kick.wav.orvl-old"));
        } else if (rename && c.autoSave) {
            // The full listing shows that the temporary and the backup are gone, and that the main
            // project and its auto-save both took the new name.
            EXPECT_EQ(left, (std::vector<std::string>{"Gig.xpj", "Gig_[AutoSave]", "Gig_[AutoSave]/Gig.xpj",
                                                      "Gig_[AutoSave]/Gig_[ProjectData]",
                                                      "Gig_[AutoSave]/Gig_[ProjectData]/kick.wav", "Gig_[ProjectData]",
                                                      "Gig_[ProjectData]/kick.wav"}));
            EXPECT_EQ(read(dir / "Gig_[AutoSave]" / "Gig_[ProjectData]" / "kick.wav"), "old kick");
        } else if (rename) {
            EXPECT_EQ(left, (std::vector<std::string>{"Gig.xpj", "Gig_[ProjectData]", "Gig_[ProjectData]/kick.wav"}));
            EXPECT_EQ(read(dir / "Gig_[ProjectData]" / "kick.wav"), "old kick");
        } else {
            // The front is read when the check fails, which is just when there is one to read.
            EXPECT_TRUE(left.empty()) << left.front();
        }
        // Closes the record so that the next case opens it afresh.
        saveLeftovers().close(record);
    }
}

TEST_F(FileOpsTest, FolderOpsKeys) {
    makeProject(in(), "Live");
    SampleSelectNav n = nav(BrowseKind::projects);
    // Key 0 does nothing here, key 1 asks for a new folder and key 2 for a delete.
    browse_detail::folderOps(host, host, n, 0);
    EXPECT_EQ(entry(), nullptr);
    EXPECT_FALSE(host.overlay);
    browse_detail::folderOps(host, host, n, 1);
    ASSERT_NE(entry(), nullptr);
    EXPECT_EQ(entry()->title, "New Folder");
    host.popScreen();
    select(n, "Live");
    browse_detail::folderOps(host, host, n, 2);
    ASSERT_TRUE(host.overlay);
    EXPECT_EQ(host.overlay->fields[0].text, "Delete Live?");  // the file browsers never delete as a project
    host.overlayDoIt();
    EXPECT_FALSE(there(in() / "Live.xpj"));
    // A plain file delete takes the .xpj alone and leaves the data folder.
    EXPECT_TRUE(there(in() / "Live_[ProjectData]"));
}

// With no entry selected there is nothing to act on: both calls return without opening a screen or
// an overlay and without calling the before hook.
TEST_F(FileOpsTest, NothingToRenameOrDeleteInAnEmptyFolder) {
    SampleSelectNav n = nav();
    browse_detail::rename(host, host, host, n, false, before);
    browse_detail::confirmDelete(host, n, false, before);
    EXPECT_EQ(entry(), nullptr);
    EXPECT_FALSE(host.overlay);
    EXPECT_EQ(befores, 0);
}

}  // namespace
}  // namespace orvl
