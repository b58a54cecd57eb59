// What a save cut off by the card's going leaves on the card: recorded, kept
// while the card is away, and removed once it is back (by the check, by a
// new reader of the record file after a restart, or at the next save), and
// nothing else of the card touched. A record file that is not a save's
// removes nothing.

#include "files/xpj/SaveLeftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CardGoesMidSave.h"
#include "Fixtures.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/xpj/CutSave.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

SaveLeftovers::Save stagedIn(fs::path const& folder, bool madeFolder, std::vector<std::string> staged) {
    SaveLeftovers::Save s;
    s.folder = folder.string();
    s.madeFolder = madeFolder;
    s.staged = std::move(staged);
    return s;
}

void plant(fs::path const& file, std::string const& bytes = "x") {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(writePlain(file.string(), bytes)) << file;
}

class SaveLeftoversTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        for (char const* name : {"A", "B", "C"}) {
            Sample& s = project.samples.emplace_back();
            s.id = project.newId();
            s.name = name;
        }
        freshAudio();
        record.open(recordFile());
    }
    // New audio for every sample: the next save writes each one.
    void freshAudio() {
        for (Sample& s : project.samples) {
            SampleAudio a = randomAudio(rng, 1, 64);
            s.frames = a.frames();
            pool.set(s.id, std::move(a));
        }
    }
    fs::path cardProjects() const { return roots.external() / "Projects"; }
    std::string cardXpj() const { return (cardProjects() / "Beat.xpj").string(); }
    fs::path cardData() const { return cardProjects() / "Beat_[ProjectData]"; }
    std::string recordFile() const { return (roots.internal() / "Orvelin" / "save-leftovers.json").string(); }

    bool save(std::string const& path, XpjFileOps* ops, std::string* error = nullptr) {
        XpjExportSeams seams;
        seams.files = ops;
        seams.leftovers = &record;
        std::string e;
        bool const ok = exportXpj(project, pool, path, &e, nullptr, {}, nullptr, seams);
        if (error)
            *error = e;
        return ok;
    }

    Project project;
    AudioPool pool;
    std::mt19937 rng{7};
    SaveLeftovers record;
};

TEST_F(SaveLeftoversTest, WhatASaveCutOffByTheCardLeftGoesOnceTheCardIsBack) {
    using At = CardGoesMidSave::At;
    using Away = CardAway::Away;
    enum class By { check, restart, nextSave };
    struct Case {
        char const* name;
        Away how;
        At at;
        int nth;
        bool oldSave;        // an earlier save is there: the folder is not this save's
        bool musiciansFile;  // put in the data folder once the card is back
        By by;
        bool emptyFolder = false;  // the musician's, there before the save: not the save's to remove
    } const cases[] = {
        {"taken out at the second sample, a new folder, the check", Away::takenOut, At::sample, 2, false, false, By::check},
        {"mount point left at the second sample, a file of the musician's, the check", Away::mountPointLeft, At::sample, 2,
         false, true, By::check},
        {"taken out at the project file, a new folder, after a restart", Away::takenOut, At::projectFile, 1, false, false,
         By::restart},
        {"mount point left at the project file, over an old save, after a restart", Away::mountPointLeft, At::projectFile,
         1, true, false, By::restart},
        {"a file in its place at the first sample, over an old save, the next save", Away::fileInItsPlace, At::sample, 1,
         true, false, By::nextSave},
        {"mount point left at the third sample, a new folder, the next save", Away::mountPointLeft, At::sample, 3, false,
         false, By::nextSave},
        {"taken out at the project file, over an old save, a file of the musician's, the check", Away::takenOut,
         At::projectFile, 1, true, true, By::check},
        {"mount point left at the second sample, an empty folder of the musician's, the check", Away::mountPointLeft,
         At::sample, 2, false, false, By::check, true},
        // An empty folder put where the card's was: another card, there to take writes.
        {"another card at the project file, a new folder, the check", Away::anotherCard, At::projectFile, 1, false,
         false, By::check},
        {"another card at the second sample, over an old save, the check", Away::anotherCard, At::sample, 2, true, false,
         By::check},
        {"another card at the project file, over an old save, after a restart", Away::anotherCard, At::projectFile, 1,
         true, false, By::restart},
        {"another card at the first sample, a new folder, the next save", Away::anotherCard, At::sample, 1, false, true,
         By::nextSave},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cardProjects());
        fs::create_directories(cardProjects());
        if (c.oldSave) {
            ASSERT_TRUE(save(cardXpj(), nullptr));
            freshAudio();
        }
        if (c.emptyFolder)
            fs::create_directories(cardData());
        // Another project's leftovers, which the record knows nothing of.
        plant(cardProjects() / "Other_[ProjectData]" / ".orvl-stage-0.wav");
        plant(cardProjects() / "Other.xpj.tmp");
        {
            CardGoesMidSave goes(roots, c.how, c.at, c.nth);
            std::string error;
            EXPECT_FALSE(save(cardXpj(), &goes, &error));
            ASSERT_TRUE(goes.away) << "the card went during the save: " << error;
            EXPECT_EQ(error, storage::kNoCardError);
            ASSERT_TRUE(record.pending());
            auto const recorded = record.saves();
            int tried = 0;
            record.removingIn = [&](std::string const&) { ++tried; };
            record.sweep();  // the card still away: nothing is tried, nothing forgotten
            record.removingIn = nullptr;
            EXPECT_EQ(tried, 0);
            EXPECT_EQ(record.saves(), recorded);
            EXPECT_TRUE(goes.away->asLeft());
            ASSERT_TRUE(goes.away->back());
        }
        // What the save left is on the card again.
        std::vector<std::string> left;
        for (auto const& e : fs::directory_iterator(cardData()))
            if (e.path().filename().string().starts_with(".orvl-stage-"))
                left.push_back(e.path().filename().string());
        ASSERT_FALSE(left.empty());
        EXPECT_EQ(fs::exists(cardXpj() + ".tmp"), c.at == At::projectFile);

        // Aside copies and a staged name of no save of this record stay; so
        // does a file of the musician's, and the folder with it.
        if (c.oldSave)
            for (char const* n : {".orvl-aside-5.wav", ".orvl-stage-77.wav"})
                plant(cardData() / n);
        if (c.musiciansFile)
            plant(cardData() / "My take.wav", "mine");
        auto expected = tree(cardProjects());
        for (std::string const& n : left)
            expected.erase("Beat_[ProjectData]/" + n);
        expected.erase("Beat.xpj.tmp");
        if (!c.oldSave && !c.musiciansFile && !c.emptyFolder)
            expected.erase("Beat_[ProjectData]");

        switch (c.by) {
        case By::check:
            record.sweep();
            EXPECT_FALSE(record.pending());
            break;
        case By::restart: {
            SaveLeftovers again;
            again.open(recordFile());
            EXPECT_TRUE(again.pending());
            again.sweep();
            EXPECT_FALSE(again.pending());
            record.close(recordFile());  // this one's run ended without a sweep
            record.open(recordFile());
            break;
        }
        case By::nextSave:
            EXPECT_TRUE(save((projects() / "Next.xpj").string(), nullptr));
            EXPECT_FALSE(record.pending());
            break;
        }
        EXPECT_EQ(tree(cardProjects()), expected);
        EXPECT_FALSE(fs::exists(recordFile())) << "nothing is pending";
    }
}

// Another card in the slot with a project of the same name (and what looks
// like a cut-off commit of its own) while an entry waits for its card: nothing
// of it is touched, in this run or after a restart, and the entry waits until
// its own card is back and settled.
TEST_F(SaveLeftoversTest, AnotherCardInTheSlotIsNeverTakenForTheOneTheSaveWasCutOn) {
    fs::create_directories(cardProjects());
    ASSERT_TRUE(save(cardXpj(), nullptr));
    auto const firstSave = tree(cardProjects());
    freshAudio();
    Sample& added = project.samples.emplace_back();
    added.id = project.newId();
    added.name = "D";
    pool.set(added.id, randomAudio(rng, 1, 40));
    // Cut at its second backup: a sample moved in, the project file's temporary there.
    int cutAt = 0;
    {
        CardGoesAtStep whole(roots, CardAway::Away::takenOut, 1000, roots.base() / "scratch");
        fs::create_directories(roots.base() / "scratch");
        ASSERT_TRUE(save(cardXpj(), &whole));
        fs::remove_all(cardProjects());
        for (auto const& [name, bytes] : firstSave) {
            if (bytes == "/")
                fs::create_directories(cardProjects() / name);
            else
                plant(cardProjects() / name, bytes);
        }
        for (std::size_t i = 0; i < whole.log.size(); ++i)
            if (whole.log[i].ends_with(".wav.orvl-old") && whole.log[i].starts_with("rename B.wav"))
                cutAt = static_cast<int>(i) + 1;
    }
    ASSERT_GT(cutAt, 0);
    std::optional<CardGoesAtStep> goes;
    goes.emplace(roots, CardAway::Away::takenOut, cutAt, roots.base() / "scratch");
    std::string error;
    EXPECT_FALSE(save(cardXpj(), &*goes, &error));
    ASSERT_TRUE(goes->away);
    EXPECT_EQ(error, storage::kNoCardError);
    auto const recorded = record.saves();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_FALSE(recorded[0].card.empty()) << "the save knows its card";

    // The other card, a project of the default name's kind with the sample
    // names the cut-off save wrote.
    fs::path const other = roots.external();
    std::map<std::string, std::string> const its = {
        {"Beat.xpj", "its project"},
        {"Beat.xpj.tmp", "its temporary"},
        {"Beat_[ProjectData]/A.wav", "its A"},
        {"Beat_[ProjectData]/A.wav.orvl-old", "its older A"},
        {"Beat_[ProjectData]/D.wav", "the musician's D"},
        {"Beat_[ProjectData]/.orvl-stage-0.wav", "its staged file"},
    };
    for (auto const& [name, bytes] : its)
        plant(other / "Projects" / name, bytes);
    auto const otherCard = tree(other);
    int tried = 0;
    record.removingIn = [&](std::string const&) { ++tried; };
    record.sweep();
    record.removingIn = nullptr;
    EXPECT_EQ(tried, 0);
    EXPECT_EQ(tree(other), otherCard) << "nothing of the other card touched";
    EXPECT_EQ(record.saves(), recorded) << "the entry waits for its own card";
    {
        SaveLeftovers again;
        again.open(recordFile());
        again.sweep();
        EXPECT_EQ(again.saves(), recorded) << "after a restart too";
        EXPECT_EQ(tree(other), otherCard);
    }

    // The other card out, its own back: settled, the first save whole.
    fs::rename(other, roots.base() / "other card");
    goes.reset();
    record.sweep();
    EXPECT_FALSE(record.pending());
    auto now = tree(cardProjects());
    now.erase("Beat_[ProjectData]/D.wav");  // moved in under a name that had no file: nothing says whose
    EXPECT_EQ(now, firstSave);
    EXPECT_EQ(tree(roots.base() / "other card"), otherCard);
}

// A commit the power cut off, which no record knows: the next save in the
// folder puts the old save back before it sweeps the folder's leftovers, so
// that its backups are never lost, whether the save then lands or fails.
TEST_F(SaveLeftoversTest, ASaveFirstPutsBackACommitThePowerCutOff) {
    class FailsAtTheFirstSample final : public XpjFileOps {
    public:
        bool writeSample(Sample const&, SampleAudio const&, std::string const&, std::string const*) override {
            return false;
        }
    };
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the save fails" : "the save lands");
        fs::remove_all(cardProjects());
        fs::create_directories(cardProjects());
        ASSERT_TRUE(save(cardXpj(), nullptr));
        auto const lastWhole = tree(cardProjects());
        std::string const oldA = readBytes((cardData() / "A.wav").string());
        // Cut after A's move: A.wav holds the cut save's sound, its backup the old one.
        fs::rename(cardData() / "A.wav", cardData() / "A.wav.orvl-old");
        plant(cardData() / "A.wav", "the cut-off save's A");
        plant(cardProjects() / "Beat.xpj.tmp", "the cut-off save's project");
        freshAudio();
        FailsAtTheFirstSample failing;
        std::string error;
        EXPECT_EQ(save(cardXpj(), fails ? &failing : nullptr, &error), !fails) << error;
        if (fails) {
            EXPECT_EQ(tree(cardProjects()), lastWhole) << "the last whole save, as it was";
        } else {
            EXPECT_FALSE(fs::exists(cardData() / "A.wav.orvl-old"));
            EXPECT_FALSE(fs::exists(cardProjects() / "Beat.xpj.tmp"));
            EXPECT_NE(readBytes((cardData() / "A.wav").string()), oldA) << "the new save's own A";
        }
    }
}

// A commit cut off by the card that cannot be put back yet (its backups will
// not move, as on a card whose writes begin to fail): the next save stops
// before it removes anything, says why, and the record keeps the entry; once
// the backups move again the old save is whole.
TEST_F(SaveLeftoversTest, NoSaveGoesOnOverACommitItCouldNotPutBack) {
    class BackupsStay final : public XpjFileOps {
    public:
        bool stuck = true;
        bool unlistable = false;  // the data folder cannot be listed
        bool rename(std::string const& from, std::string const& to) override {
            return !(stuck && from.ends_with(".orvl-old")) && XpjFileOps::rename(from, to);
        }
        bool list(std::string const& folder, std::vector<FolderEntry>& entries) override {
            return !(unlistable && folder.ends_with("_[ProjectData]")) && XpjFileOps::list(folder, entries);
        }
    } ops;
    fs::create_directories(cardProjects());
    ASSERT_TRUE(save(cardXpj(), nullptr));
    auto const lastWhole = tree(cardProjects());
    // Cut after A's and B's moves: they hold the cut-off save's sounds (C's,
    // say), their backups the old ones.
    std::string const otherSound = readBytes((cardData() / "C.wav").string());
    for (char const* n : {"A", "B"}) {
        fs::rename(cardData() / (std::string(n) + ".wav"), cardData() / (std::string(n) + ".wav.orvl-old"));
        plant(cardData() / (std::string(n) + ".wav"), otherSound);
    }
    plant(cardProjects() / "Beat.xpj.tmp", "the cut-off save's project");
    SaveLeftovers::Save cut;
    cut.folder = cardData().string();
    cut.projectFile = "Beat.xpj";
    cut.moves = {{"A.wav", "A.wav.orvl-old"}, {"B.wav", "B.wav.orvl-old"}};
    cut.card = storage::cardIdentity(cardData().string());
    record.add(cut);
    record.files = &ops;
    auto const cutState = tree(cardProjects());

    freshAudio();
    std::string error;
    EXPECT_FALSE(save(cardXpj(), &ops, &error));
    EXPECT_EQ(error, "An earlier save cut off here cannot be put back");
    EXPECT_EQ(tree(cardProjects()), cutState) << "nothing removed:" << treeChanges(tree(cardProjects()), cutState);
    ASSERT_EQ(record.saves().size(), 1u);
    EXPECT_EQ(record.saves()[0].moves, cut.moves);

    // A load meanwhile reads no sample whose backup is still to go back:
    // the sound there is the cut-off save's.
    saveLeftovers().files = &ops;
    XpjImport r = importXpj(cardXpj());
    ASSERT_TRUE(r.ok);
    AudioPool loaded;
    std::vector<MissingFile> missing;
    loadProjectAudio(r.project, r.sampleFolder, loaded, nullptr, nullptr, 0, &missing);
    saveLeftovers().files = nullptr;
    std::set<std::string> unread;
    for (MissingFile const& m : missing)
        unread.insert(fs::path(m.file).filename().string());
    EXPECT_EQ(unread, (std::set<std::string>{"A.wav", "B.wav"}));
    EXPECT_EQ(loaded.size(), 1u) << "C's read";
    EXPECT_EQ(tree(cardProjects()), cutState);

    // A data folder that cannot be listed tells nothing either: the save
    // stops, and a load reads none of the folder's samples.
    ops.unlistable = true;
    EXPECT_FALSE(save(cardXpj(), &ops, &error));
    EXPECT_EQ(error, "Cannot read project folder");
    EXPECT_EQ(tree(cardProjects()), cutState);
    saveLeftovers().files = &ops;
    AudioPool none;
    loadProjectAudio(r.project, r.sampleFolder, none, nullptr, nullptr, 0);
    saveLeftovers().files = nullptr;
    EXPECT_EQ(none.size(), 0u);
    ops.unlistable = false;

    ops.stuck = false;
    record.sweep();
    EXPECT_FALSE(record.pending());
    EXPECT_EQ(tree(cardProjects()), lastWhole) << treeChanges(tree(cardProjects()), lastWhole);
    record.files = nullptr;
}

// What an entry may do depends on the card in the slot and on what it shows:
// each row is one way the card, or the record's own knowledge of it, falls short.
TEST_F(SaveLeftoversTest, AnEntryActsOnlyOnItsOwnCardAndOnWhatItShows) {
    fs::path const temp = cardProjects() / "Beat.xpj.tmp";
    auto entry = [&](bool cardKnown) {
        SaveLeftovers::Save s = stagedIn(cardData(), false, {".orvl-stage-0.wav"});
        s.projectFile = "Beat.xpj";
        if (cardKnown)
            s.card = storage::cardIdentity(cardData().string());
        return s;
    };
    auto fresh = [&] {
        record.close(recordFile());
        record.open(recordFile());
        fs::remove_all(cardProjects());
        fs::create_directories(cardProjects());
    };
    {
        SCOPED_TRACE("no card known, the card root's link gone while the folder it led to stands whole");
        fresh();
        plant(cardData() / ".orvl-stage-0.wav");
        fs::path const link = roots.base() / "mounted";
        fs::create_directory_symlink(roots.external(), link);
        setenv("ORVL_EXTERNAL", link.c_str(), 1);
        ASSERT_FALSE(storage::cardMissingFor(cardData().string()));
        record.add(entry(false));
        fs::remove(link);
        record.sweep();
        EXPECT_TRUE(fs::exists(cardData() / ".orvl-stage-0.wav")) << "nothing is done on a card that is away";
        EXPECT_TRUE(record.pending());
        setenv("ORVL_EXTERNAL", roots.external().c_str(), 1);
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_FALSE(fs::exists(cardData() / ".orvl-stage-0.wav"));
    }
    {
        SCOPED_TRACE("no card known, a card without the folder: it says nothing");
        fresh();
        plant(temp, "the cut-off save's");
        record.add(entry(false));
        record.sweep();
        EXPECT_TRUE(record.pending());
        EXPECT_TRUE(fs::exists(temp));
        fs::create_directories(cardData());
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_FALSE(fs::exists(temp));
    }
    {
        SCOPED_TRACE("its own card without the folder: what lies beside it goes");
        fresh();
        plant(temp, "the cut-off save's");
        record.add(entry(true));
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_TRUE(fs::exists(cardProjects()));
    }
    {
        SCOPED_TRACE("its own card without the folder, the card going as what lies beside it goes");
        fresh();
        plant(temp, "the cut-off save's");
        record.add(entry(true));
        std::optional<CardAway> away;
        record.removingIn = [&](std::string const&) { away.emplace(roots); };
        record.sweep();
        record.removingIn = nullptr;
        EXPECT_TRUE(record.pending()) << "what was not found may be on the card";
        ASSERT_TRUE(away && away->back());
        EXPECT_TRUE(fs::exists(temp));
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_FALSE(fs::exists(temp));
    }
    {
        SCOPED_TRACE("its own card without the folder, the card away a moment at the look at what lies beside it");
        fresh();
        plant(temp, "the cut-off save's");
        record.add(entry(true));
        CardAwayAtLooks ops(roots, CardAway::Away::takenOut, [&](std::string const& p) { return p == temp.string(); });
        record.files = &ops;
        record.sweep();
        record.files = nullptr;
        EXPECT_TRUE(record.pending()) << "a look the card kept from sight says nothing";
        EXPECT_TRUE(fs::exists(temp));
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_FALSE(fs::exists(temp));
    }
    {
        SCOPED_TRACE("its own card, the folder gone and its place leading outside the storage");
        fresh();
        fs::path const elsewhere = roots.base() / "elsewhere";
        plant(elsewhere / "Beat.xpj.tmp", "not the card's");
        fs::path const linked = cardProjects() / "Linked";
        fs::create_directory_symlink(elsewhere, linked);
        SaveLeftovers::Save s = entry(true);
        s.folder = (linked / "Beat_[ProjectData]").string();
        s.staged.clear();
        record.add(s);
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_EQ(readBytes((elsewhere / "Beat.xpj.tmp").string()), "not the card's");
    }
    {
        SCOPED_TRACE("its own card changed for another as the sweep begins");
        fresh();
        plant(cardData() / ".orvl-stage-0.wav", "its staged file");
        record.add(entry(true));
        std::optional<CardAway> away;
        record.removingIn = [&](std::string const&) {
            away.emplace(roots);
            plant(cardData() / "Kick.wav", "the other card's");
        };
        record.sweep();
        record.removingIn = nullptr;
        EXPECT_TRUE(record.pending()) << "the other card says nothing of this save";
        fs::remove_all(roots.external());
        ASSERT_TRUE(away->back());
        EXPECT_TRUE(fs::exists(cardData() / ".orvl-stage-0.wav"));
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_FALSE(fs::exists(cardData() / ".orvl-stage-0.wav"));
    }
}

// Two cards, each with a cut-off save at the same place: two entries, each
// settled on its own card; two saves cut on one card merge.
TEST_F(SaveLeftoversTest, EntriesOfOneFolderOnTwoCardsStayApart) {
    plant(cardData() / ".orvl-stage-0.wav", "this card's");
    plant(cardData() / ".orvl-stage-1.wav", "this card's");
    SaveLeftovers::Save mine = stagedIn(cardData(), false, {".orvl-stage-0.wav"});
    mine.card = storage::cardIdentity(cardData().string());
    SaveLeftovers::Save again = mine;
    again.staged = {".orvl-stage-1.wav"};
    SaveLeftovers::Save other = stagedIn(cardData(), false, {".orvl-stage-0.wav"});
    other.card = "folder:0:0";  // a card not in the slot
    record.add(mine);
    record.add(again);
    record.add(other);
    auto const saves = record.saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].staged, (std::vector<std::string>{".orvl-stage-0.wav", ".orvl-stage-1.wav"}));
    record.sweep();
    ASSERT_EQ(record.saves().size(), 1u) << "the other card's waits";
    EXPECT_EQ(record.saves()[0].card, "folder:0:0");
    EXPECT_FALSE(fs::exists(cardData() / ".orvl-stage-0.wav"));
    EXPECT_FALSE(fs::exists(cardData() / ".orvl-stage-1.wav"));
}

// The card away only for the look that tells whether the data folder is
// there: a folder of the musician's is not taken for one the save makes, and
// a save that then fails leaves it.
TEST_F(SaveLeftoversTest, AFolderSeenWithTheCardAwayIsNotTakenForOneTheSaveMakes) {
    class Ops final : public XpjFileOps {
    public:
        std::optional<CardAway> away;
        bool makeFolders(std::string const& folder, std::error_code& ec) override {
            if (away)
                away->back();
            away.reset();
            return XpjFileOps::makeFolders(folder, ec);
        }
        bool writeSample(Sample const&, SampleAudio const&, std::string const&, std::string const*) override {
            return false;
        }
    } ops;
    fs::create_directories(cardData());  // the musician's, empty
    XpjExportSeams seams;
    seams.files = &ops;
    seams.leftovers = &record;
    seams.fill = [&](nlohmann::json&) { ops.away.emplace(roots); };
    std::string error;
    EXPECT_FALSE(exportXpj(project, pool, cardXpj(), &error, nullptr, {}, nullptr, seams));
    ops.away.reset();
    EXPECT_TRUE(fs::is_directory(cardData())) << error;
    record.sweep();
    EXPECT_TRUE(fs::is_directory(cardData()));
}

TEST_F(SaveLeftoversTest, AFolderTheFailedSaveMadeGoesWhenNothingIsInIt) {
    // A save that fails with the card there: everything reachable goes at once.
    class Failing final : public XpjFileOps {
    public:
        explicit Failing(bool atProjectFile) : atProjectFile_(atProjectFile) {}
        bool writeSample(Sample const& s, SampleAudio const& a, std::string const& p, std::string const* src) override {
            errno = ENOSPC;
            return (atProjectFile_ || ++samples_ < 2) && XpjFileOps::writeSample(s, a, p, src);
        }
        bool writeProjectFile(std::string const& path, XpjTextMaker const& make) override {
            errno = ENOSPC;
            return !atProjectFile_ && XpjFileOps::writeProjectFile(path, make);
        }

    private:
        bool atProjectFile_;
        int samples_ = 0;
    };
    struct Case {
        char const* name;
        bool atProjectFile;
        bool folderBefore;  // the musician made it, empty
    } const cases[] = {
        {"at the second sample, a new folder", false, false},
        {"at the project file, a new folder", true, false},
        {"at the second sample, an empty folder of the musician's", false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cardProjects());
        fs::create_directories(cardProjects());
        if (c.folderBefore)
            fs::create_directories(cardData());
        Failing failing(c.atProjectFile);
        std::string error;
        EXPECT_FALSE(save(cardXpj(), &failing, &error));
        EXPECT_NE(error.find("the card is full"), std::string::npos) << error;
        EXPECT_EQ(fs::exists(cardData()), c.folderBefore);
        EXPECT_EQ(tree(cardProjects()).size(), c.folderBefore ? 1u : 0u) << "the folder empty";
        EXPECT_FALSE(record.pending()) << "nothing was out of reach";
    }
}

TEST_F(SaveLeftoversTest, NoSweepTouchesTheFolderOfASaveStillWriting) {
    // The card root a link, as on a desktop run: the save may name its folder
    // through the link or through where it leads, and the entry the other way.
    fs::path const link = roots.base() / "mounted";
    fs::create_directories(cardData());
    fs::create_directory_symlink(roots.external(), link);
    setenv("ORVL_EXTERNAL", link.c_str(), 1);
    fs::path const throughLink = link / "Projects" / "Beat_[ProjectData]";
    struct Case {
        char const* name;
        fs::path claimed;
        fs::path recorded;
    } const cases[] = {
        {"one spelling", cardData(), cardData()},
        {"claimed through the link", throughLink, cardData()},
        {"recorded through the link", cardData(), throughLink},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const staged = cardData() / ".orvl-stage-0.wav";
        plant(staged);
        {
            SaveLeftovers::Claim const writing(record, c.claimed.string());
            record.add(stagedIn(c.recorded, false, {".orvl-stage-0.wav"}));
            record.sweep();
            EXPECT_TRUE(fs::exists(staged));
            EXPECT_TRUE(record.pending());
        }
        record.sweep();
        EXPECT_FALSE(fs::exists(staged));
        EXPECT_FALSE(record.pending());
    }
    setenv("ORVL_EXTERNAL", roots.external().c_str(), 1);
}

TEST_F(SaveLeftoversTest, ACardThatGoesAsTheSweepRemovesKeepsTheRecord) {
    fs::path const staged = cardData() / ".orvl-stage-0.wav";
    plant(staged);
    record.add(stagedIn(cardData(), true, {".orvl-stage-0.wav"}));
    for (CardAway::Away how : {CardAway::Away::takenOut, CardAway::Away::mountPointLeft}) {
        std::optional<CardAway> away;
        record.removingIn = [&](std::string const&) { away.emplace(roots, how); };
        record.sweep();
        record.removingIn = nullptr;
        EXPECT_TRUE(record.pending()) << "what was not found may be on the card";
        ASSERT_TRUE(away && away->back());
    }
    EXPECT_TRUE(fs::exists(staged));
    record.sweep();
    EXPECT_FALSE(fs::exists(cardData()));
    EXPECT_FALSE(record.pending());
}

TEST_F(SaveLeftoversTest, ARecordNotOfASaveIsRefusedAndRemovesNothing) {
    std::string const data = cardData().string();
    std::string const projects = cardProjects().string();
    auto entry = [](std::string const& folder, std::string const& project, std::string const& staged,
                    std::string const& made = "false") {
        return R"({"folder":")" + folder + R"(","project":")" + project + R"(","madeFolder":)" + made +
               R"(,"staged":)" + staged + "}";
    };
    auto of = [](std::string const& saves, std::string const& kind = "orvelin save leftovers",
                 std::string const& version = "1") {
        return R"({"record":")" + kind + R"(","version":)" + version + R"(,"saves":[)" + saves + "]}";
    };
    // The present form: names escaped, the commit's moves, when it was recorded.
    std::string const since = std::to_string(std::time(nullptr));
    auto entry2 = [&](std::string const& folder, std::string const& project, std::string const& staged,
                      std::string const& asides = "[]", std::string const& moves = "[]") {
        return R"({"folder":")" + folder + R"(","project":")" + project + R"(","madeFolder":false,"staged":)" +
               staged + R"(,"asides":)" + asides + R"(,"moves":)" + moves + R"(,"projectMoved":false,"since":)" +
               since + "}";
    };
    auto move = [](std::string const& target, std::string const& backup) {
        return R"([{"target":")" + target + R"(","backup":")" + backup + R"("}])";
    };
    std::string const stage0 = R"([".orvl-stage-0.wav"])";
    std::string const sound = entry(data, "Beat.xpj", stage0);
    std::string const sound2 = entry2(data, "Beat.xpj", stage0);
    struct Case {
        char const* name;
        std::string text;
        bool refused;
    } const cases[] = {
        {"a sound record", of(sound), false},
        {"a sound record of the present form", of(sound2, "orvelin save leftovers", "2"), false},
        {"not a record at all", R"({"record": )", true},
        {"an empty file", "", true},
        {"another program's", of(sound, "someone's leftovers"), true},
        {"a later version", of(sound, "orvelin save leftovers", "4"), true},
        {"a member more", of(sound).substr(0, of(sound).size() - 1) + R"(,"more":1})", true},
        {"a save without its folder flag", R"({"folder":")" + data + R"(","project":"","staged":[]})", true},
        {"a folder that is not a data folder", of(entry(projects + "/Beat", "", stage0)), true},
        {"a relative folder", of(entry("Projects/Beat_[ProjectData]", "", stage0)), true},
        {"a folder through ..", of(entry(data + "/../Beat_[ProjectData]", "", stage0)), true},
        {"a folder with a trailing slash", of(entry(data + "/", "", stage0)), true},
        {"a sample's file as staged", of(entry(data, "", R"(["Kick.wav"])")), true},
        {"a staged name with a folder", of(entry(data, "", R"(["../Beat.xpj"])")), true},
        {"a staged name with more after it", of(entry(data, "", R"([".orvl-stage-0.wav.x"])")), true},
        {"a staged name with folders in its number", of(entry(data, "", R"([".orvl-stage-1/../../Kick.wav"])")), true},
        {"an aside name with folders in its number",
         of(entry2(data, "", "[]", R"([".orvl-aside-1/../../Kick.wav"])"), "orvelin save leftovers", "2"), true},
        {"a move of a file outside the folder",
         of(entry2(data, "Beat.xpj", "[]", "[]", move("../Kick.wav", "")), "orvelin save leftovers", "2"), true},
        {"a move of a file that is no sample's",
         of(entry2(data, "Beat.xpj", "[]", "[]", move("Beat.xpj.tmp", "")), "orvelin save leftovers", "2"), true},
        {"a backup of another file",
         of(entry2(data, "Beat.xpj", "[]", "[]", move("Kick.wav", "Snare.wav.orvl-old")), "orvelin save leftovers", "2"),
         true},
        {"a commit without its project file",
         of(entry2(data, "", "[]", "[]", move("Kick.wav", "")), "orvelin save leftovers", "2"), true},
        {"an escape cut short", of(entry2(data + "%E", "", stage0), "orvelin save leftovers", "2"), true},
        {"a record of the first form in the present one", of(sound, "orvelin save leftovers", "2"), true},
        {"a staged name that is no text", of(entry(data, "", "[0]")), true},
        {"another project's file", of(entry(data, "Other.xpj", "[]")), true},
        {"a project file with a folder", of(entry(data, "../Beat.xpj", "[]")), true},
        {"a sound save beside a bad one", of(sound + "," + entry(data, "Other.xpj", "[]")), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cardProjects());
        for (fs::path const& p : {cardData() / ".orvl-stage-0.wav", cardData() / "Kick.wav", cardProjects() / "Beat.xpj",
                                  cardProjects() / "Beat.xpj.tmp", cardProjects() / "Other.xpj.tmp",
                                  cardProjects() / "Beat" / ".orvl-stage-0.wav"})
            plant(p);
        fs::create_directories(fs::path(recordFile()).parent_path());
        ASSERT_TRUE(writePlain(recordFile(), c.text));
        auto const before = tree(cardProjects());

        SaveLeftovers reader;
        testing::internal::CaptureStderr();
        reader.open(recordFile());
        std::string const log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reader.pending(), !c.refused);
        reader.sweep();
        auto expected = before;
        if (!c.refused) {
            expected.erase("Beat_[ProjectData]/.orvl-stage-0.wav");
            expected.erase("Beat.xpj.tmp");
        }
        EXPECT_EQ(tree(cardProjects()), expected);
        std::string const ignored = "[orvelin] save leftovers: " + recordFile() + " ignored: ";
        EXPECT_EQ(log.find(ignored) != std::string::npos, c.refused) << log;
        EXPECT_FALSE(reader.pending());
    }
}

TEST_F(SaveLeftoversTest, AnyFolderNameIsRecordedByteForByte) {
    // Names are bytes: a folder from an older machine in Latin-1, the
    // record's own escape, control characters, what JSON escapes itself.
    std::string const names[] = {"Proj\xE9ts", "100%25 loud %", "tab\there\nline", "\"quoted\" \\ \x7F\xFF"};
    for (std::string const& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        fs::path const folder = roots.external() / name;
        fs::path const data = folder / "Beat_[ProjectData]";
        fs::create_directories(folder);
        {
            CardGoesMidSave goes(roots, CardAway::Away::takenOut, CardGoesMidSave::At::sample, 2);
            std::string error;
            EXPECT_FALSE(save((folder / "Beat.xpj").string(), &goes, &error));
            ASSERT_TRUE(goes.away);
            EXPECT_EQ(error, storage::kNoCardError) << "the card went, whatever the name";
            auto const recorded = record.saves();
            ASSERT_EQ(recorded.size(), 1u);
            EXPECT_EQ(recorded[0].folder, data.string());
            std::string const text = readBytes(recordFile());
            EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                << text;
            SaveLeftovers again;
            again.open(recordFile());
            EXPECT_EQ(again.saves(), recorded) << "read back byte for byte";
            ASSERT_TRUE(goes.away->back());
            again.sweep();
            EXPECT_FALSE(again.pending());
        }
        EXPECT_FALSE(fs::exists(data)) << "the folder the save made went with its files";
        EXPECT_TRUE(fs::is_empty(folder));
        record.close(recordFile());  // the restart's record is the one
        record.open(recordFile());
    }
}

TEST_F(SaveLeftoversTest, NothingOutsideTheStorageIsEverTouched) {
    fs::path const elsewhere = roots.base() / "elsewhere" / "Beat_[ProjectData]";
    fs::path const linked = cardProjects() / "Linked_[ProjectData]";
    plant(elsewhere / ".orvl-stage-0.wav");
    plant(elsewhere.parent_path() / "Beat.xpj.tmp");
    fs::create_directories(cardProjects());
    fs::create_directory_symlink(elsewhere, linked);
    plant(cardData() / ".orvl-stage-0.wav");
    auto const outside = tree(elsewhere.parent_path());

    testing::internal::CaptureStderr();
    record.add(stagedIn(elsewhere, false, {".orvl-stage-0.wav"}));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(record.pending());
    EXPECT_NE(log.find("not recorded for " + elsewhere.string() + ": a folder outside the storage"), std::string::npos)
        << log;

    // A record file, which the remote page can write, naming the folder
    // outside, a link on the card that leads there, and a sound save.
    auto entry = [](fs::path const& folder, std::string const& project) {
        return R"({"folder":")" + folder.string() + R"(","project":")" + project +
               R"(","madeFolder":true,"staged":[".orvl-stage-0.wav"]})";
    };
    fs::create_directories(fs::path(recordFile()).parent_path());
    ASSERT_TRUE(writePlain(recordFile(), R"({"record":"orvelin save leftovers","version":1,"saves":[)" +
                                             entry(elsewhere, "Beat.xpj") + "," + entry(linked, "") + "," +
                                             entry(cardData(), "") + "]}"));
    SaveLeftovers reader;
    testing::internal::CaptureStderr();
    reader.open(recordFile());
    reader.sweep();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("a save in " + elsewhere.string() + " ignored: it lies outside the storage"), std::string::npos)
        << log;
    EXPECT_NE(log.find(linked.string() + " now leads outside the storage: left alone"), std::string::npos) << log;
    EXPECT_FALSE(reader.pending());
    EXPECT_EQ(tree(elsewhere.parent_path()), outside);
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_FALSE(fs::exists(cardData())) << "the sound save beside them swept";
}

TEST_F(SaveLeftoversTest, TheSweepRemovesOnlyPlainFilesUnderTheSavesNames) {
    // A link and a folder under staged names; a made data folder that is a link.
    fs::path const mine = cardProjects() / "My take.wav";
    plant(mine, "mine");
    fs::create_directories(cardData());
    fs::create_symlink(mine, cardData() / ".orvl-stage-0.wav");
    plant(cardData() / ".orvl-stage-1.wav" / "inside.wav", "mine too");
    record.add(stagedIn(cardData(), false, {".orvl-stage-0.wav", ".orvl-stage-1.wav"}));
    fs::path const real = cardProjects() / "Real";
    fs::create_directories(real);
    fs::path const linkedData = cardProjects() / "Linked_[ProjectData]";
    fs::create_directory_symlink(real, linkedData);
    SaveLeftovers::Save made;
    made.folder = linkedData.string();
    made.madeFolder = true;
    record.add(made);
    auto const before = tree(cardProjects());
    record.sweep();
    EXPECT_FALSE(record.pending());
    EXPECT_EQ(tree(cardProjects()), before);
    EXPECT_TRUE(fs::is_symlink(cardData() / ".orvl-stage-0.wav"));
    EXPECT_TRUE(fs::is_symlink(linkedData));
}

TEST_F(SaveLeftoversTest, AddRefusesWhatNoSaveLeaves) {
    auto with = [&](auto change) {
        SaveLeftovers::Save s = stagedIn(cardData(), false, {".orvl-stage-0.wav"});
        s.projectFile = "Beat.xpj";
        change(s);
        return s;
    };
    using Save = SaveLeftovers::Save;
    struct Case {
        char const* name;
        Save save;
    } const cases[] = {
        {"a relative folder", with([](Save& s) { s.folder = "Projects/Beat_[ProjectData]"; })},
        {"a folder that is not a data folder", with([&](Save& s) { s.folder = cardProjects().string(); })},
        {"a sample's file as staged", with([](Save& s) { s.staged = {"Kick.wav"}; })},
        {"folders in a staged name's number", with([](Save& s) { s.staged = {".orvl-stage-1/../../Kick.wav"}; })},
        {"an aside copy's name that is not one", with([](Save& s) { s.asides = {".orvl-aside-.wav"}; })},
        {"a move out of the folder", with([](Save& s) { s.moves = {{"../Kick.wav", ""}}; })},
        {"a move with another file's backup", with([](Save& s) { s.moves = {{"Kick.wav", "Snare.wav.orvl-old"}}; })},
        {"a commit without its project file", with([](Save& s) {
             s.projectFile.clear();
             s.moves = {{"Kick.wav", "Kick.wav.orvl-old"}};
         })},
        {"another project's file", with([](Save& s) { s.projectFile = "Other.xpj"; })},
        {"a save that left nothing", with([](Save& s) {
             s.staged.clear();
             s.projectFile.clear();
         })},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        record.add(c.save);
        std::string const log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(record.pending());
        EXPECT_NE(log.find("[orvelin] save leftovers: not recorded for "), std::string::npos) << log;
    }
    record.add(with([](Save&) {}));
    EXPECT_TRUE(record.pending()) << "a save's own names are recorded";
}

TEST_F(SaveLeftoversTest, ACommitPutBackInPartsKeepsWhatIsLeftAcrossARestart) {
    // A commit cut off after both its moves: A.wav and B.wav hold the cut-off
    // save's sounds, their backups the old ones, the project file's
    // temporary is there and one staged file was never moved.
    plant(cardProjects() / "Beat.xpj", "old project");
    plant(cardProjects() / "Beat.xpj.tmp", "new project");
    for (char const* n : {"A", "B"}) {
        plant(cardData() / (std::string(n) + ".wav"), std::string("new ") + n);
        plant(cardData() / (std::string(n) + ".wav.orvl-old"), std::string("old ") + n);
    }
    plant(cardData() / "C.wav", "new C, no old one");  // no backup: nothing says whose it is
    plant(cardData() / ".orvl-stage-3.wav");
    // Two names of it seen gone already: a staged file and an aside copy.
    SaveLeftovers::Save cut = stagedIn(cardData(), false, {".orvl-stage-3.wav", ".orvl-stage-4.wav"});
    cut.asides = {".orvl-aside-0.wav"};
    cut.projectFile = "Beat.xpj";
    cut.moves = {{"A.wav", "A.wav.orvl-old"}, {"B.wav", "B.wav.orvl-old"}, {"C.wav", ""}};
    record.add(cut);
    // B's place taken by a folder of the musician's: its backup cannot go back yet.
    fs::remove(cardData() / "B.wav");
    plant(cardData() / "B.wav" / "x.wav", "mine");

    testing::internal::CaptureStderr();
    record.sweep();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("removed"), std::string::npos) << log;
    SaveLeftovers again;
    again.open(recordFile());
    ASSERT_EQ(again.saves().size(), 1u) << "written again as it shrank";
    EXPECT_EQ(again.saves()[0].moves, (std::vector<SaveLeftovers::Move>{{"B.wav", "B.wav.orvl-old"}}));
    EXPECT_EQ(again.saves()[0].staged, std::vector<std::string>{".orvl-stage-3.wav"});
    EXPECT_TRUE(again.saves()[0].asides.empty());
    EXPECT_EQ(readBytes((cardData() / "A.wav").string()), "old A");
    EXPECT_TRUE(fs::exists(cardData() / "C.wav")) << "a file it cannot place stays";
    EXPECT_TRUE(fs::exists(cardProjects() / "Beat.xpj.tmp")) << "it says which way B goes until B has gone";
    EXPECT_TRUE(fs::exists(cardData() / ".orvl-stage-3.wav"));

    fs::remove_all(cardData() / "B.wav");
    testing::internal::CaptureStderr();
    again.sweep();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("removed the files of a failed save in " + cardData().string()), std::string::npos) << log;
    EXPECT_FALSE(again.pending());
    auto const left = tree(cardProjects());
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"Beat.xpj", "old project"},
                                                        {"Beat_[ProjectData]", "/"},
                                                        {"Beat_[ProjectData]/A.wav", "old A"},
                                                        {"Beat_[ProjectData]/B.wav", "old B"},
                                                        {"Beat_[ProjectData]/C.wav", "new C, no old one"}}));
}

TEST_F(SaveLeftoversTest, TheRecordLetsGoOfWhatNeverComesBack) {
    std::int64_t t = 1'000'000'000;
    record.clock = [&] { return t; };
    // Too many failed saves: the oldest goes first.
    for (std::size_t i = 0; i <= SaveLeftovers::kMaxSaves; ++i) {
        testing::internal::CaptureStderr();
        record.add(stagedIn(cardProjects() / ("P" + std::to_string(i) + "_[ProjectData]"), true, {}));
        std::string const log = testing::internal::GetCapturedStderr();
        bool const over = i == SaveLeftovers::kMaxSaves;
        EXPECT_EQ(log.find("P0_[ProjectData] is no longer looked after") != std::string::npos, over) << i << log;
    }
    auto saves = record.saves();
    ASSERT_EQ(saves.size(), SaveLeftovers::kMaxSaves);
    EXPECT_EQ(fs::path(saves.front().folder).filename(), "P1_[ProjectData]");

    // None of their folders is ever seen again: they stay their time, across
    // a restart too, and then go.
    SaveLeftovers again;
    again.clock = [&] { return t; };
    t += SaveLeftovers::kKeepSeconds;
    again.open(recordFile());
    again.sweep();
    EXPECT_EQ(again.saves().size(), SaveLeftovers::kMaxSaves);
    t += 1;
    testing::internal::CaptureStderr();
    again.sweep();
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(again.pending());
    EXPECT_NE(log.find("P1_[ProjectData] not seen again in 30 days"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(recordFile()));
}

TEST_F(SaveLeftoversTest, WhatTheSaveCouldNotSeeToIsRecordedThoughTheCardStayed) {
    // Ways a save ends with something of it left that it reported done: the
    // card going right after its last removal held, and an undo of the
    // commit that failed with the card there, before and after a sample's
    // move held (the project file's temporary then says its backup goes back).
    class Ops final : public XpjFileOps {
    public:
        Ops(TempRoots const& roots, bool cardGoesAfterLastRemoval, std::set<int> failing)
            : roots_(roots), goes_(cardGoesAfterLastRemoval), failing_(std::move(failing)) {}
        bool writeProjectFile(std::string const& path, XpjTextMaker const& make) override {
            bool const wrote = XpjFileOps::writeProjectFile(path, make);
            errno = ENOSPC;
            return wrote && !goes_;
        }
        Removal remove(std::string const& path) override {
            Removal const r = XpjFileOps::remove(path);
            if (goes_ && path.ends_with(".xpj.tmp"))
                away.emplace(roots_);
            return r;
        }
        bool rename(std::string const& from, std::string const& to) override {
            if (!goes_ && failing_.count(++renames_))
                return false;
            return XpjFileOps::rename(from, to);
        }
        std::optional<CardAway> away;

    private:
        TempRoots const& roots_;
        bool goes_;
        std::set<int> failing_;  // renames (from 1) that fail
        int renames_ = 0;
    };
    struct Case {
        char const* name;
        bool cardGoes;
        bool oldSave;
        std::set<int> failing;
    } const cases[] = {
        {"the card goes after the last removal, a new folder", true, false, {}},
        // The first sample's staged file cannot take its target, nor its backup go back.
        {"an undo that fails, over an old save", false, true, {2, 3}},
        // The first sample moved in; the second's target cannot move aside, nor the first's backup go back.
        {"an undo that fails after a move held, over an old save", false, true, {3, 4}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cardProjects());
        fs::create_directories(cardProjects());
        if (c.oldSave) {
            ASSERT_TRUE(save(cardXpj(), nullptr));
            freshAudio();
        }
        auto const before = tree(cardProjects());
        Ops ops(roots, c.cardGoes, c.failing);
        std::string error;
        EXPECT_FALSE(save(cardXpj(), &ops, &error));
        EXPECT_TRUE(record.pending()) << "recorded: " << error;
        if (ops.away) {
            ASSERT_TRUE(ops.away->back());
        }
        record.sweep();
        EXPECT_FALSE(record.pending());
        auto const after = tree(cardProjects());
        EXPECT_TRUE(after == before) << "as before the save, with no load between:" << treeChanges(after, before);
    }
}

// Another card put in the slot in the middle of a save, holding a project of
// the same name, the step before reported done: the save writes, moves and
// removes nothing on it, says the card went, and is settled on its own card
// once that is back.
TEST_F(SaveLeftoversTest, NothingOfASaveLandsOnAnotherCardHoldingAProjectOfTheSameName) {
    using At = CardGoesMidSave::At;
    fs::create_directories(cardProjects());
    ASSERT_TRUE(save(cardXpj(), nullptr));
    auto const lastWhole = tree(cardProjects());
    struct Case {
        char const* name;
        At at;
        int nth;
    } const cases[] = {
        {"after the first sample", At::sample, 1},
        {"after the third sample", At::sample, 3},
        {"after the project file's temporary", At::projectFile, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        freshAudio();
        CardGoesMidSave goes(roots, CardAway::Away::anotherCard, c.at, c.nth, true);
        std::map<std::string, std::string> itsCard;
        goes.gone = [&] {
            for (char const* n : {"Beat.xpj", "Beat_[ProjectData]/A.wav", "Beat_[ProjectData]/B.wav",
                                  "Beat_[ProjectData]/C.wav"})
                plant(cardProjects() / n, std::string("the other card's ") + n);
            itsCard = tree(roots.external());
        };
        std::string error;
        EXPECT_FALSE(save(cardXpj(), &goes, &error));
        ASSERT_TRUE(goes.away);
        EXPECT_EQ(error, storage::kNoCardError);
        EXPECT_EQ(tree(roots.external()), itsCard) << "nothing of the save on the other card";
        ASSERT_TRUE(record.pending());
        record.sweep();
        EXPECT_EQ(tree(roots.external()), itsCard) << "nor of its settling";
        ASSERT_TRUE(goes.away->back());
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_EQ(tree(cardProjects()), lastWhole) << treeChanges(tree(cardProjects()), lastWhole);
    }
}

// A sample known only by its file (its sound not loaded) and saved under a
// new name, the card away a moment at a look at that file: the save stops
// rather than leave the file out, and no load misses it.
TEST_F(SaveLeftoversTest, ASampleFileLookedAtWithTheCardAwayIsNeverLeftOut) {
    Sample& kick = project.samples.emplace_back();
    kick.id = project.newId();
    kick.name = "Kick";
    freshAudio();
    fs::create_directories(cardProjects());
    ASSERT_TRUE(save(cardXpj(), nullptr));
    auto const lastWhole = tree(cardProjects());
    project.samples.back().name = "Snare";
    project.samples.back().file = "Kick.wav";
    pool.erase(project.samples.back().id);
    for (int nth : {1, 2}) {
        SCOPED_TRACE(nth == 1 ? "whether it needs a copy aside" : "as it is copied");
        CardAwayAtLooks ops(roots, CardAway::Away::anotherCard,
                            [](std::string const& p) { return p.ends_with("/Kick.wav"); }, nth);
        std::string error;
        EXPECT_FALSE(save(cardXpj(), &ops, &error));
        EXPECT_EQ(error, "Cannot copy sample" + std::string(nth == 1 ? "" : " Snare"));
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_EQ(tree(cardProjects()), lastWhole) << treeChanges(tree(cardProjects()), lastWhole);
    }
    std::string error;
    ASSERT_TRUE(save(cardXpj(), nullptr, &error)) << error;
    XpjImport r = importXpj(cardXpj());
    ASSERT_TRUE(r.ok);
    AudioPool loaded;
    std::vector<MissingFile> missing;
    loadProjectAudio(r.project, r.sampleFolder, loaded, nullptr, nullptr, 0, &missing);
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(fs::exists(cardData() / "Snare.wav"));
}

// A settling whose card is changed at its first look for another holding the
// same cut-off commit (the project's temporary, a sample moved in, its
// backup): each settles nothing of the other card, and its own card back,
// the old save stands whole.
TEST_F(SaveLeftoversTest, ASettlingWhoseCardIsChangedMidwayLeavesTheOtherCardAlone) {
    fs::create_directories(cardProjects());
    ASSERT_TRUE(save(cardXpj(), nullptr));
    auto const lastWhole = tree(cardProjects());
    auto cutOff = [&] {
        fs::rename(cardData() / "A.wav", cardData() / "A.wav.orvl-old");
        plant(cardData() / "A.wav", readBytes((cardData() / "B.wav").string()));
        plant(cardProjects() / "Beat.xpj.tmp", "the cut-off save's project");
    };
    cutOff();
    auto const cutState = tree(cardProjects());
    class ChangedAtTheFirstLook final : public XpjFileOps {
    public:
        ChangedAtTheFirstLook(TempRoots const& roots, std::function<void()> plant) : roots_(roots), plant_(plant) {}
        Seen seen(std::string const& path) override {
            if (!away) {
                away.emplace(roots_, CardAway::Away::anotherCard);
                plant_();
                itsCard = tree(roots_.external());
            }
            return XpjFileOps::seen(path);
        }
        std::optional<CardAway> away;
        std::map<std::string, std::string> itsCard;

    private:
        TempRoots const& roots_;
        std::function<void()> plant_;
    };
    auto otherCard = [&] {
        for (auto const& [path, bytes] : cutState)
            if (bytes != "/")
                plant(cardProjects() / path, bytes);
    };
    enum class By { load, rename, sweep, save };
    struct Case {
        char const* name;
        By by;
    } const cases[] = {
        {"a load", By::load},
        {"a rename's settling", By::rename},
        {"the check's sweep", By::sweep},
        {"a save's first sweep and its own settling", By::save},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ChangedAtTheFirstLook ops(roots, otherCard);
        SaveLeftovers::Save cut;
        cut.folder = cardData().string();
        cut.projectFile = "Beat.xpj";
        cut.moves = {{"A.wav", "A.wav.orvl-old"}};
        cut.card = storage::cardIdentity(cardData().string());
        if (c.by == By::sweep || c.by == By::save)
            record.add(cut);
        record.files = &ops;
        saveLeftovers().files = &ops;
        CutSaveLook keepAll;
        switch (c.by) {
        case By::load: {
            XpjImport r = importXpj(cardXpj());
            ASSERT_TRUE(r.ok);
            AudioPool loaded;
            loadProjectAudio(r.project, r.sampleFolder, loaded, nullptr, nullptr, 0);
            break;
        }
        case By::rename:
            EXPECT_FALSE(saveLeftovers().settleUnclaimed(cardData().string(), keepAll));
            break;
        case By::sweep:
            record.sweep();
            break;
        case By::save: {
            freshAudio();
            std::string error;
            EXPECT_FALSE(save(cardXpj(), &ops, &error));
            EXPECT_EQ(error, storage::kNoCardError);
            break;
        }
        }
        record.files = nullptr;
        saveLeftovers().files = nullptr;
        ASSERT_TRUE(ops.away);
        EXPECT_EQ(tree(roots.external()), ops.itsCard) << "nothing of the other card settled";
        ASSERT_TRUE(ops.away->back());
        EXPECT_EQ(tree(cardProjects()), cutState) << "its own card as it was";
        record.sweep();
        CutSaveLook look;
        look.targets = {"A.wav"};
        EXPECT_TRUE(saveLeftovers().settleUnclaimed(cardData().string(), look));
        EXPECT_FALSE(record.pending());
        EXPECT_EQ(tree(cardProjects()), lastWhole) << treeChanges(tree(cardProjects()), lastWhole);
        cutOff();
    }
}

// An undo of the commit that does not hold with the card there, on a sample
// whose backup's name is hashed (a long name): the record keeps where to look,
// so the sweep finds that backup and the old save is whole again.
TEST_F(SaveLeftoversTest, AnUndoThatDoesNotHoldKeepsALongNamesBackupInReach) {
    std::string const longName = std::string(300, 'K');
    Sample& k = *project.samples.insert(project.samples.begin(), Sample{});
    k.id = project.newId();
    k.name = longName;
    fs::create_directories(cardProjects());
    freshAudio();
    ASSERT_TRUE(save(cardXpj(), nullptr));
    auto const before = tree(cardProjects());
    // The commit stops at C's move in; then K's backup will not go back once.
    class Ops final : public XpjFileOps {
    public:
        int undoFailures = 1;
        bool rename(std::string const& from, std::string const& to) override {
            std::string const name = fs::path(from).filename().string();
            if (name.starts_with(".orvl-stage-") && to.ends_with("/C.wav"))
                return false;
            if (name.starts_with(".orvl-") && name.ends_with(".orvl-old") && fs::path(to).filename().string()[0] == 'K' &&
                undoFailures-- > 0)
                return false;
            return XpjFileOps::rename(from, to);
        }
    } ops;
    freshAudio();
    std::string error;
    EXPECT_FALSE(save(cardXpj(), &ops, &error));
    EXPECT_EQ(ops.undoFailures, 0) << "the undo was tried and failed";
    ASSERT_TRUE(record.pending()) << error;
    record.sweep();
    EXPECT_FALSE(record.pending());
    auto const after = tree(cardProjects());
    EXPECT_TRUE(after == before) << "the old save whole:" << treeChanges(after, before);
}

// A sweep that cannot settle yet shrinks its entry to what is left to look
// at: a name looked at with the card away a moment is not taken for gone, so
// the hashed backup of a long name is still found once it can go back.
TEST_F(SaveLeftoversTest, ANameLookedAtWithTheCardAwayStaysInTheEntry) {
    std::string const longName = std::string(251, 'K') + ".wav";
    std::string const longBackup = fs::path(tempPathFor((cardData() / longName).string(), ".orvl-old")).filename().string();
    ASSERT_NE(longBackup, longName + ".orvl-old");
    plant(cardProjects() / "Beat.xpj", "old project");
    plant(cardProjects() / "Beat.xpj.tmp", "new project");
    // Both samples' places taken by folders of the musician's: the backups cannot go back yet.
    plant(cardData() / longBackup, "old K");
    plant(cardData() / longName / "mine.wav", "mine");
    plant(cardData() / "B.wav.orvl-old", "old B");
    plant(cardData() / "B.wav" / "mine.wav", "mine too");
    SaveLeftovers::Save cut;
    cut.folder = cardData().string();
    cut.projectFile = "Beat.xpj";
    cut.moves = {{"B.wav", "B.wav.orvl-old"}, {longName, longBackup}};
    cut.card = storage::cardIdentity(cardData().string());
    record.add(cut);
    for (CardAway::Away how : {CardAway::Away::takenOut, CardAway::Away::mountPointLeft, CardAway::Away::anotherCard}) {
        CardAwayAtLooks ops(roots, how, [](std::string const& p) { return p.ends_with(".orvl-old"); });
        record.files = &ops;
        record.sweep();
        record.files = nullptr;
        ASSERT_EQ(record.saves().size(), 1u);
        EXPECT_EQ(record.saves()[0].moves, cut.moves) << "nothing seen gone";
    }
    fs::remove_all(cardData() / longName);
    fs::remove_all(cardData() / "B.wav");
    record.sweep();
    EXPECT_FALSE(record.pending());
    EXPECT_EQ(tree(cardProjects()), (std::map<std::string, std::string>{{"Beat.xpj", "old project"},
                                                                       {"Beat_[ProjectData]", "/"},
                                                                       {"Beat_[ProjectData]/B.wav", "old B"},
                                                                       {"Beat_[ProjectData]/" + longName, "old K"}}));
}

}  // namespace
}  // namespace orvl::test
