// What a save cut off by the card's going leaves on the card: recorded, kept
// while the card is away, and removed once it is back (by the check, by a
// new reader of the record file after a restart, or at the next save), and
// nothing else of the card touched. A record file that is not a save's
// removes nothing.

#include "files/xpj/SaveLeftovers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CardGoesMidSave.h"
#include "Fixtures.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Every file and folder below `root` by its path there: a file's bytes, a folder "/".
std::map<std::string, std::string> tree(fs::path const& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        out[fs::relative(it->path(), root).string()] = it->is_directory() ? "/" : readBytes(it->path().string());
    return out;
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
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cardProjects());
        fs::create_directories(cardProjects());
        if (c.oldSave) {
            ASSERT_TRUE(save(cardXpj(), nullptr));
            freshAudio();
        }
        // Another project's leftovers, which the record knows nothing of.
        plant(cardProjects() / "Other_[ProjectData]" / ".orvl-stage-0.wav");
        plant(cardProjects() / "Other.xpj.tmp");
        {
            CardGoesMidSave goes(roots, c.how, c.at, c.nth);
            std::string error;
            EXPECT_FALSE(save(cardXpj(), &goes, &error));
            ASSERT_TRUE(goes.away) << "the card went during the save: " << error;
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

        // Backups, aside copies and a staged name of no save of this record
        // stay; so does a file of the musician's, and the folder with it.
        if (c.oldSave)
            for (char const* n : {".orvl-aside-5.wav", "A.wav.orvl-old", ".orvl-stage-77.wav"})
                plant(cardData() / n);
        if (c.musiciansFile)
            plant(cardData() / "My take.wav", "mine");
        auto expected = tree(cardProjects());
        for (std::string const& n : left)
            expected.erase("Beat_[ProjectData]/" + n);
        expected.erase("Beat.xpj.tmp");
        if (!c.oldSave && !c.musiciansFile)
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
    fs::path const staged = cardData() / ".orvl-stage-0.wav";
    plant(staged);
    {
        SaveLeftovers::Claim const writing(record, cardData().string());
        record.add({cardData().string(), "", false, {".orvl-stage-0.wav"}});
        record.sweep();
        EXPECT_TRUE(fs::exists(staged));
        EXPECT_TRUE(record.pending());
    }
    record.sweep();
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(record.pending());
}

TEST_F(SaveLeftoversTest, ACardThatGoesAsTheSweepRemovesKeepsTheRecord) {
    fs::path const staged = cardData() / ".orvl-stage-0.wav";
    plant(staged);
    record.add({cardData().string(), "", true, {".orvl-stage-0.wav"}});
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
    std::string const stage0 = R"([".orvl-stage-0.wav"])";
    std::string const sound = entry(data, "Beat.xpj", stage0);
    struct Case {
        char const* name;
        std::string text;
        bool refused;
    } const cases[] = {
        {"a sound record", of(sound), false},
        {"not a record at all", R"({"record": )", true},
        {"an empty file", "", true},
        {"another program's", of(sound, "someone's leftovers"), true},
        {"a later version", of(sound, "orvelin save leftovers", "2"), true},
        {"a member more", of(sound).substr(0, of(sound).size() - 1) + R"(,"more":1})", true},
        {"a save without its folder flag", R"({"folder":")" + data + R"(","project":"","staged":[]})", true},
        {"a folder that is not a data folder", of(entry(projects + "/Beat", "", stage0)), true},
        {"a relative folder", of(entry("Projects/Beat_[ProjectData]", "", stage0)), true},
        {"a folder through ..", of(entry(data + "/../Beat_[ProjectData]", "", stage0)), true},
        {"a folder with a trailing slash", of(entry(data + "/", "", stage0)), true},
        {"a sample's file as staged", of(entry(data, "", R"(["Kick.wav"])")), true},
        {"a staged name with a folder", of(entry(data, "", R"(["../Beat.xpj"])")), true},
        {"a staged name with more after it", of(entry(data, "", R"([".orvl-stage-0.wav.x"])")), true},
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

}  // namespace
}  // namespace orvl::test
