// A save cut off by the card at every step it takes, for each save that
// writes a project onto the card (Save Project over the saved one, Save
// Project As under a new name, the auto-save): the failure is told, the next
// load gives one save whole, and once the card is back and its leftovers are
// swept the card holds nothing of the cut-off save, also across a restart
// that finds an empty folder where the card was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CardGoesMidSave.h"
#include "WaitUntil.h"
#include "Fixtures.h"
#include "files/ProjectPaths.h"
#include "files/StorageRoots.h"
#include "files/xpj/AutoSave.h"
#include "files/xpj/SaveLeftovers.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

void restore(fs::path const& root, Tree const& t) {
    fs::remove_all(root);
    fs::create_directories(root);
    for (auto const& [name, bytes] : t) {
        if (bytes == "/")
            fs::create_directories(root / name);
        else
            writePlain((root / name).string(), bytes);
    }
}

bool leftoverLike(std::string const& name) {
    auto ends = [&](std::string const& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return isLeftoverName(name) || name.rfind(".orvl-", 0) == 0 || ends(".tmp") || ends(".part");
}

enum class Flow { saveOver, saveAsNew, autoSave };
// What happens once the save was cut off, the card still away.
enum class After {
    checkSweeps,        // the card back, the frame's check sweeps, then a load
    loadRecoversAlone,  // the card back, a load that the record does not know of, then the check
    loadSweeps,         // the card back, a load that settles the record's entry first
    restartOnEmptyCard, // a restart finds an empty folder in the card's place; then the card back, the check
};

class SaveCutByTheCard : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        fs::create_directories(scratch());
        fs::create_directories(cardProjects());
        // The saved project, loaded back as the musician has it.
        Project first;
        AudioPool firstPool;
        for (char const* name : {"A", "B", "C"}) {
            Sample& s = first.samples.emplace_back();
            s.id = first.newId();
            s.name = name;
            SampleAudio a = randomAudio(rng, 1, 48 + s.id);
            s.frames = a.frames();
            firstPool.set(s.id, std::move(a));
        }
        std::string error;
        ASSERT_TRUE(exportXpj(first, firstPool, beat(), &error, nullptr, {}, nullptr)) << error;
        ASSERT_TRUE(loadInto(beat(), oldProject, oldPool));
        // Its next state: two samples' names swapped (their files are each
        // other's sources), one edited, one added.
        newProject = oldProject;
        newPool = oldPool;
        std::swap(newProject.samples[0].name, newProject.samples[1].name);
        SampleAudio edited = *oldPool.get(newProject.samples[2].id);
        edited.data[1] = -0.5f;
        newPool.set(newProject.samples[2].id, std::move(edited));
        Sample& added = newProject.samples.emplace_back();
        added.id = newProject.newId();
        added.name = "D";
        newPool.set(added.id, randomAudio(rng, 1, 30));
        added.frames = newPool.get(added.id)->frames();
    }

    fs::path scratch() const { return roots.base() / "scratch"; }
    fs::path cardProjects() const { return roots.external() / "Projects"; }
    std::string beat() const { return (cardProjects() / "Beat.xpj").string(); }
    std::string recordFile() const { return (roots.internal() / "Orvelin" / "save-leftovers.json").string(); }

    bool loadInto(std::string const& path, Project& project, AudioPool& pool) {
        std::error_code ec;
        if (!fs::exists(path, ec))
            return false;
        XpjImport r = importXpj(path);
        if (!r.ok)
            return false;
        pool = AudioPool();
        loadProjectAudio(r.project, r.sampleFolder, pool, nullptr, nullptr, 0);
        project = std::move(r.project);
        return true;
    }

    // How a run of the auto-saver started for edit 2 (or 1) of generation 1 ended.
    AutoSaver::End endOf(AutoSaver& saver) {
        AutoSaver::End end = AutoSaver::End::running;
        EXPECT_TRUE(waitUntil([&] { return end != AutoSaver::End::running; },
                              [&] { end = saver.poll(0, beat(), 1); }));
        return end;
    }

    // Whether the loaded project is `want` whole: its samples and every one's audio.
    static bool same(Project const& got, AudioPool const& gotPool, Project const& want, AudioPool const& wantPool) {
        if (got.samples.size() != want.samples.size())
            return false;
        for (std::size_t i = 0; i < got.samples.size(); ++i) {
            if (got.samples[i].name != want.samples[i].name)
                return false;
            SampleAudio const* a = gotPool.get(got.samples[i].id);
            SampleAudio const* b = wantPool.get(want.samples[i].id);
            if (!a || !b || a->data.size() != b->data.size())
                return false;
            for (std::size_t j = 0; j < a->data.size(); ++j)
                if (std::fabs(a->data[j] - b->data[j]) > 1e-6f)
                    return false;
        }
        return true;
    }

    std::mt19937 rng{41};
    Project oldProject;
    AudioPool oldPool;
    Project newProject;
    AudioPool newPool;
};

TEST_F(SaveCutByTheCard, AtEveryStepTheCardLeavesOneSaveWholeAndNothingOfTheCutOne) {
    struct FlowCase {
        char const* name;
        Flow flow;
    } const flows[] = {
        {"Save Project over the saved project", Flow::saveOver},
        {"Save Project As under a new name", Flow::saveAsNew},
        {"the auto-save over an earlier one", Flow::autoSave},
    };
    struct AfterCase {
        char const* name;
        After after;
    } const afters[] = {
        {"the check sweeps", After::checkSweeps},
        {"a load recovers alone", After::loadRecoversAlone},
        {"the load settles it", After::loadSweeps},
        {"a restart on an empty folder", After::restartOnEmptyCard},
    };
    for (FlowCase const& f : flows) {
        SCOPED_TRACE(f.name);
        std::string const target = f.flow == Flow::saveAsNew ? (cardProjects() / "New.xpj").string()
                                   : f.flow == Flow::autoSave ? autoSaveFile(beat())
                                                              : beat();
        std::string const dataName = fs::relative(xpjDataFolder(target), cardProjects()).string();
        AutoSaver::SavedMap firstAutoSave;
        if (f.flow == Flow::autoSave) {
            AutoSaver first;
            first.start(oldProject, oldPool, beat(), 1, 1);
            ASSERT_EQ(endOf(first), AutoSaver::End::saved) << first.lastError();
            firstAutoSave = first.saved;
        }
        if (f.flow == Flow::saveOver)
            writePlain((fs::path(xpjDataFolder(target)) / "My take.wav").string(), "mine");
        Tree const before = tree(cardProjects());
        int steps = 0;
        bool whole = false;
        for (int k = 1; !whole; ++k) {
            for (AfterCase const& a : afters) {
                SCOPED_TRACE(testing::Message() << "the card goes after step " << k << ", " << a.name);
                restore(cardProjects(), before);
                fs::remove(recordFile());
                SaveLeftovers own;
                SaveLeftovers& record = a.after == After::loadSweeps ? saveLeftovers() : own;
                record.open(recordFile());
                CardAway::Away const how = a.after == After::restartOnEmptyCard || k % 2 ? CardAway::Away::takenOut
                                                                                        : CardAway::Away::mountPointLeft;
                CardGoesAtStep ops(roots, how, k, scratch());
                XpjExportSeams seams;
                seams.files = &ops;
                seams.leftovers = &record;
                std::string error;
                bool ok = false;
                if (f.flow == Flow::autoSave) {
                    AutoSaver saver;
                    saver.saved = firstAutoSave;
                    saver.exporter = [&](Project const& p, AudioPool const& pool, std::string const& path,
                                         std::string* e, std::atomic<float>* progress, XpjSampleSkip const& skip,
                                         XpjWritten* written) {
                        return exportXpj(p, pool, path, e, progress, skip, written, seams);
                    };
                    saver.start(newProject, newPool, beat(), 2, 1);
                    ok = endOf(saver) == AutoSaver::End::saved;
                    error = saver.lastError();
                } else {
                    ok = exportXpj(newProject, newPool, target, &error, nullptr, {}, nullptr, seams);
                }
                if (!ops.away) {
                    // Past its last step: the save ran whole.
                    EXPECT_TRUE(ok) << error;
                    whole = true;
                    record.close(recordFile());
                    break;
                }
                steps = k;
                EXPECT_FALSE(ok);
                EXPECT_EQ(error, storage::kNoCardError) << "the failure says the card went";

                // While the card is away nothing is tried and nothing forgotten.
                auto const recorded = record.saves();
                int tried = 0;
                record.removingIn = [&](std::string const&) { ++tried; };
                record.sweep();
                record.removingIn = nullptr;
                EXPECT_EQ(tried, 0);
                EXPECT_EQ(record.saves(), recorded);

                SaveLeftovers again;
                SaveLeftovers* sweeper = &record;
                Project loaded;
                AudioPool loadedPool;
                bool opened = false;
                switch (a.after) {
                case After::checkSweeps:
                    ASSERT_TRUE(ops.away->back());
                    record.sweep();
                    break;
                case After::loadRecoversAlone:
                    ASSERT_TRUE(ops.away->back());
                    opened = loadInto(target, loaded, loadedPool);
                    record.sweep();
                    break;
                case After::loadSweeps:
                    ASSERT_TRUE(ops.away->back());
                    opened = loadInto(target, loaded, loadedPool);
                    record.sweep();  // what no load reached: a project never moved into place
                    break;
                case After::restartOnEmptyCard: {
                    record.close(recordFile());
                    // The run's folders made again: an empty folder where the card was.
                    fs::create_directories(roots.external());
                    again.open(recordFile());
                    EXPECT_EQ(again.saves(), recorded) << "read back whole";
                    again.sweep();
                    EXPECT_EQ(again.saves(), recorded) << "an empty card says nothing of the save's files";
                    EXPECT_TRUE(fs::is_empty(roots.external()));
                    ASSERT_TRUE(ops.away->back());
                    again.sweep();
                    sweeper = &again;
                    break;
                }
                }
                EXPECT_FALSE(sweeper->pending());
                EXPECT_FALSE(fs::exists(recordFile())) << "nothing is pending";

                // The card as the sweep left it; then the load after it, and
                // the one before it when there was one.
                Tree const now = tree(cardProjects());
                Project after;
                AudioPool afterPool;
                bool const afterOpened = loadInto(target, after, afterPool);
                if (opened) {
                    EXPECT_TRUE(afterOpened && same(loaded, loadedPool, after, afterPool))
                        << "the sweep after the load changed it";
                }
                bool const isOld = f.flow == Flow::saveAsNew ? !afterOpened
                                                             : afterOpened && same(after, afterPool, oldProject, oldPool);
                bool const isNew = afterOpened && same(after, afterPool, newProject, newPool);
                EXPECT_TRUE(isOld || isNew) << "one save whole";

                for (auto const& [path, bytes] : now)
                    EXPECT_FALSE(leftoverLike(fs::path(path).filename().string())) << path;
                if (isOld) {
                    EXPECT_TRUE(now == before) << "the old save as it was:" << [&] {
                        std::string d;
                        for (auto const& [path, bytes] : now)
                            if (!before.count(path) || before.at(path) != bytes)
                                d += " " + path + (before.count(path) ? " (changed)" : " (added)");
                        for (auto const& [path, bytes] : before)
                            if (!now.count(path))
                                d += " " + path + " (gone)";
                        return d;
                    }();
                } else if (isNew) {
                    std::set<std::string> files;
                    Tree rest;
                    for (auto const& [path, bytes] : now) {
                        if (fs::path(path).parent_path() == dataName)
                            files.insert(fs::path(path).filename().string());
                        else if (path != fs::relative(target, cardProjects()).string() && path != dataName)
                            rest[path] = bytes;
                    }
                    std::set<std::string> want = {"A.wav", "B.wav", "C.wav", "D.wav"};
                    if (f.flow == Flow::saveOver)
                        want.insert("My take.wav");
                    EXPECT_EQ(files, want);
                    Tree others = before;
                    std::erase_if(others, [&](auto const& e) {
                        return e.first == dataName || fs::path(e.first).parent_path() == dataName ||
                               e.first == fs::relative(target, cardProjects()).string();
                    });
                    EXPECT_TRUE(rest == others) << "nothing else touched";
                }
                if (&record == &saveLeftovers())
                    record.close(recordFile());
            }
        }
        EXPECT_GT(steps, 15) << "the steps of a whole save";
        std::printf("%s: %d steps\n", f.name, steps);
    }
}

}  // namespace
}  // namespace orvl::test
