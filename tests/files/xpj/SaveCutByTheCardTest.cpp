// A save cut off by the card at every step it takes, in every way a card goes
// (a step that reached the card reported failed or done, one that never
// reached it, one reported failed with the card going only at the next), for
// each writer that puts a project on the card (Save Project over the saved
// one, Save Project As under a new name with its preview, the auto-save, the
// auto-save that first moves an older one aside, and the auto-save's discard
// after a save): the failure is told, the next load gives one save whole, no
// file of the last whole save is gone, and once the card is back and its
// leftovers are swept the card holds nothing of the cut-off save, also across
// a restart that finds an empty folder where the card was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BackgroundThreads.h"
#include "CardGoesMidSave.h"
#include "WaitUntil.h"
#include "Fixtures.h"
#include "files/ProjectPaths.h"
#include "files/StorageRoots.h"
#include "files/xpj/AutoSave.h"
#include "files/xpj/ProjectFiles.h"
#include "files/xpj/SaveLeftovers.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;
using Way = CardGoesAtStep::Way;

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

// The tree with an older auto-save kept aside under one name, whatever the
// minute its stamp names.
Tree oneAsideName(Tree const& t) {
    Tree out;
    for (auto const& [path, bytes] : t) {
        std::string p = path;
        if (p.rfind("Beat (AutoSave ", 0) == 0)
            p = "Beat (AutoSave)" + (p.find('/') == std::string::npos ? std::string() : p.substr(p.find('/')));
        out[p] = bytes;
    }
    return out;
}

bool under(std::string const& path, std::string const& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

enum class Flow { saveOver, saveAsNew, autoSave, autoSaveAside, discard };
// What happens once the save was cut off, the card still away.
enum class After {
    checkSweeps,        // the card back, the frame's check sweeps, then a load
    loadRecoversAlone,  // the card back, a load that the record does not know of, then the check
    loadSweeps,         // the card back, a load that settles the record's entry first
    restartOnEmptyCard, // a restart finds an empty folder in the card's place; then the card back, the check
};

struct Param {
    char const* name;
    Flow flow;
    Way way;
};

void PrintTo(Param const& p, std::ostream* os) { *os << p.name; }

class SaveCutByTheCard : public SaveFixture, public testing::WithParamInterface<Param> {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        keepBackgroundThreadsRunning();  // the auto-save's thread, waited for on a busy machine
        fs::create_directories(scratch());
        fs::create_directories(cardProjects());
        // The saved project, loaded back as the musician has it, with its preview.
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
        fs::create_directories(fs::path(projectPreviewPath(beat())).parent_path());
        ASSERT_TRUE(writePlain(projectPreviewPath(beat()), "RIFF the preview"));
        ASSERT_TRUE(loadInto(beat(), oldProject, oldPool));
        // Its next state: two samples' names swapped (their files are each
        // other's sources, written through the copying writer), one edited,
        // one added.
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

    // How a run of the auto-saver ended.
    AutoSaver::End endOf(AutoSaver& saver, std::uint64_t edit) {
        AutoSaver::End end = AutoSaver::End::running;
        EXPECT_TRUE(waitUntil([&] { return end != AutoSaver::End::running; },
                              [&] { end = saver.poll(edit - 1, beat(), 1); }));
        return end;
    }

    // The old project auto-saved beside it by a whole run: what the run knows of its files.
    AutoSaver::SavedMap autoSaveTheOldProject() {
        AutoSaver first;
        first.start(oldProject, oldPool, beat(), 1, 1);
        EXPECT_EQ(endOf(first, 1), AutoSaver::End::saved) << first.lastError();
        return first.saved;
    }

    // Another card in the slot holding the files of `t` that `which` takes,
    // each with bytes of its own; its whole tree.
    Tree plantOnTheOtherCard(Tree const& t, std::function<bool(std::string const&)> const& which) {
        for (auto const& [path, bytes] : t)
            if (bytes != "/" && which(path)) {
                fs::create_directories((cardProjects() / path).parent_path());
                writePlain((cardProjects() / path).string(), "the other card's " + path);
            }
        return tree(roots.external());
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

    // Whether a load gave no sound that is not `want`'s: each sample's audio
    // the same, or none (a file it left unread).
    static bool agrees(Project const& got, AudioPool const& gotPool, Project const& want, AudioPool const& wantPool) {
        if (got.samples.size() != want.samples.size())
            return false;
        Project some = got;
        Project wanted = want;
        some.samples.clear();
        wanted.samples.clear();
        for (std::size_t i = 0; i < got.samples.size(); ++i) {
            if (got.samples[i].name != want.samples[i].name)
                return false;
            if (!gotPool.get(got.samples[i].id))
                continue;
            some.samples.push_back(got.samples[i]);
            wanted.samples.push_back(want.samples[i]);
        }
        return same(some, gotPool, wanted, wantPool);
    }

    std::mt19937 rng{41};
    Project oldProject;
    AudioPool oldPool;
    Project newProject;
    AudioPool newPool;
};

TEST_P(SaveCutByTheCard, AtEveryStepTheCardLeavesOneSaveWholeAndNothingOfTheCutOne) {
    Param const& f = GetParam();
    struct AfterCase {
        char const* name;
        After after;
    } const afters[] = {
        {"the check sweeps", After::checkSweeps},
        {"a load recovers alone", After::loadRecoversAlone},
        {"the load settles it", After::loadSweeps},
        {"a restart on an empty folder", After::restartOnEmptyCard},
    };
    bool const autoSaves = f.flow == Flow::autoSave || f.flow == Flow::autoSaveAside;
    std::string const target = f.flow == Flow::saveAsNew ? (cardProjects() / "New.xpj").string()
                               : autoSaves              ? autoSaveFile(beat())
                                                        : beat();
    std::string const targetName = fs::relative(target, cardProjects()).string();
    std::string const dataName = fs::relative(xpjDataFolder(target), cardProjects()).string();
    std::string const autoName = fs::relative(autoSaveFolder(beat()), cardProjects()).string();
    std::string const newPreview = fs::relative(projectPreviewPath(target), cardProjects()).string();
    AutoSaver::SavedMap firstAutoSave;
    if (autoSaves || f.flow == Flow::discard)
        firstAutoSave = autoSaveTheOldProject();
    if (f.flow == Flow::saveOver)
        writePlain((fs::path(xpjDataFolder(target)) / "My take.wav").string(), "mine");
    if (f.flow == Flow::discard) {
        // The save the discard follows, whole.
        std::string error;
        std::atomic<float> progress{0};
        ASSERT_TRUE(saveProjectFile({}, newProject, newPool, beat(), beat(), error, progress, nullptr)) << error;
    }
    Tree const before = tree(cardProjects());
    // No load or sweep of the test's own is ever cut.
    struct PlainSettling {
        ~PlainSettling() { saveLeftovers().files = nullptr; }
    } const plainAtTheEnd;

    // The writer's run through `ops`, its leftovers recorded in `record`.
    auto runFlow = [&](XpjFileOps& ops, SaveLeftovers& record, std::string& error) {
        XpjExportSeams seams;
        seams.files = &ops;
        seams.leftovers = &record;
        ProjectExportFn const exporter = [&](Project const& p, AudioPool const& pool, std::string const& path,
                                             std::string* e, std::atomic<float>* progress, XpjSampleSkip const& skip,
                                             XpjWritten* written) {
            return exportXpj(p, pool, path, e, progress, skip, written, seams);
        };
        bool ok = false;
        std::atomic<float> progress{0};
        auto autoSave = [&](AutoSaver::SavedMap const& known) {
            AutoSaver saver;
            saver.saved = known;
            saver.exporter = exporter;
            saver.files = &ops;
            saver.start(newProject, newPool, beat(), 2, 1);
            ok = endOf(saver, 2) == AutoSaver::End::saved;
            error = saver.lastError();
        };
        switch (f.flow) {
        case Flow::saveOver:
            ok = saveProjectFile(exporter, newProject, newPool, beat(), beat(), error, progress, nullptr, seams);
            break;
        case Flow::saveAsNew:
            ok = saveProjectFile(exporter, newProject, newPool, target, beat(), error, progress, nullptr, seams);
            break;
        case Flow::autoSave:
            autoSave(firstAutoSave);
            break;
        case Flow::autoSaveAside: {
            std::string kept;
            ok = keepAutoSaveAside(beat(), kept, error, ops);
            if (ok)
                autoSave({});
            break;
        }
        case Flow::discard: {
            AutoSaver saver;
            saver.files = &ops;
            saver.discard(beat());
            ok = true;
            break;
        }
        }
        return ok;
    };
    // What a run the card never cut leaves on the card: the new save, byte for byte.
    Tree const whole = [&] {
        SaveLeftovers own;
        CardGoesAtStep never(roots, CardAway::Away::takenOut, 1 << 30, scratch(), f.way);
        std::string error;
        EXPECT_TRUE(runFlow(never, own, error)) << error;
        Tree t = tree(cardProjects());
        Project saved;
        AudioPool savedPool;
        EXPECT_TRUE(loadInto(target, saved, savedPool) && same(saved, savedPool, newProject, newPool))
            << "the whole new save loads as the project saved";
        restore(cardProjects(), before);
        return t;
    }();
    // The card taken out, its mount point left, or another card in the slot, in turn.
    auto howAt = [](int k) {
        CardAway::Away const ways[] = {CardAway::Away::takenOut, CardAway::Away::mountPointLeft,
                                       CardAway::Away::anotherCard};
        return ways[k % 3];
    };

    // After the card is back: a load, sweeps, the one save whole on the card.
    // `cut` cuts the settling those make at its step; once the card is back
    // again the same follow-up runs whole.
    auto followUp = [&](After after, SaveLeftovers& record, XpjFileOps* cut, Project& loaded, AudioPool& pool) {
        record.files = cut;
        saveLeftovers().files = cut;
        bool opened = false;
        if (after == After::loadRecoversAlone || after == After::loadSweeps)
            opened = loadInto(target, loaded, pool);
        record.sweep();  // what no load reached: a project never moved into place
        record.files = nullptr;
        saveLeftovers().files = nullptr;
        return opened;
    };
    // A load in a follow-up; not whole: its settling was cut.
    struct Loaded {
        Project project;
        AudioPool pool;
        bool whole = true;
    };
    // The card as the follow-up left it: one save whole, nothing of the cut one.
    auto check = [&](SaveLeftovers& sweeper, std::vector<Loaded> const& loads) {
        EXPECT_FALSE(sweeper.pending());
        EXPECT_FALSE(fs::exists(recordFile())) << "nothing is pending";
        Tree const now = tree(cardProjects());
        for (auto const& [path, bytes] : now)
            EXPECT_FALSE(leftoverLike(fs::path(path).filename().string())) << path;
        auto const inAutoSave = [&](auto const& e) { return e.first == autoName || under(e.first, autoName); };
        if (f.flow == Flow::discard) {
            // The auto-save's project file goes first: what is left of it
            // is never offered as a copy of the work, and the save it
            // follows is untouched.
            Tree project = now;
            Tree projectBefore = before;
            for (Tree* t : {&project, &projectBefore})
                std::erase_if(*t, inAutoSave);
            EXPECT_TRUE(project == projectBefore) << treeChanges(project, projectBefore);
            for (auto const& [path, bytes] : now) {
                if (under(path, autoName)) {
                    EXPECT_TRUE(before.count(path) && before.at(path) == bytes) << path;
                }
            }
            if (now.count(autoName + "/Beat.xpj")) {
                EXPECT_TRUE(now == before) << "its project file stays only while nothing of it went";
            }
        }

        // An older auto-save moved aside stands whole beside the project;
        // the rest is weighed against the card without it.
        Tree mine = now;
        Tree base = before;
        Tree complete = whole;
        auto const asideName = [](std::string const& path) { return path.rfind("Beat (AutoSave ", 0) == 0; };
        bool const movedAside = std::any_of(now.begin(), now.end(), [&](auto const& e) { return asideName(e.first); });
        if (movedAside) {
            Tree kept;
            Tree older;
            for (auto const& [path, bytes] : now)
                if (asideName(path) && path.find('/') != std::string::npos)
                    kept[autoName + path.substr(path.find('/'))] = bytes;
            for (auto const& [path, bytes] : before)
                if (under(path, autoName))
                    older[path] = bytes;
            EXPECT_EQ(kept, older) << "the older auto-save whole beside the project";
            std::erase_if(mine, [&](auto const& e) { return asideName(e.first); });
            std::erase_if(base, inAutoSave);
        }
        std::erase_if(complete, [&](auto const& e) { return asideName(e.first); });

        // One save whole, every file byte for byte (the musician's own among
        // them). The old one: what the cut-off save moved in under a
        // sample's name that had none may stay (with the folders it made for
        // them), as nothing says whose it is. The new one as a run the card
        // never cut leaves it: only a Save As's preview may be missing,
        // never half there.
        std::set<std::string> const newTargets = {dataName + "/A.wav", dataName + "/B.wav", dataName + "/C.wav",
                                                  dataName + "/D.wav"};
        bool const movedIn = std::any_of(newTargets.begin(), newTargets.end(),
                                         [&](std::string const& t) { return mine.count(t) && !base.count(t); });
        Tree old = mine;
        std::erase_if(old, [&](auto const& e) {
            return !base.count(e.first) && (newTargets.count(e.first) || (movedIn && e.first == dataName) ||
                                            (movedAside && e.first == autoName));
        });
        if (f.flow == Flow::saveAsNew && !now.count(newPreview))
            complete.erase(newPreview);
        bool const isOld = old == base;
        bool const isNew = f.flow == Flow::discard ? !isOld : mine == complete;
        EXPECT_TRUE(isOld || isNew) << "one save whole:" << treeChanges(now, before)
                                    << "\nagainst the whole new one:" << treeChanges(mine, complete);
        if (loads.empty())
            return;
        // A load gave what the card holds; one cut in its settling no sound of another save.
        Project after;
        AudioPool afterPool;
        bool const afterOpened = loadInto(target, after, afterPool);
        EXPECT_TRUE(afterOpened);
        EXPECT_TRUE(afterOpened && (isNew || f.flow == Flow::discard ? same(after, afterPool, newProject, newPool)
                                                                      : same(after, afterPool, oldProject, oldPool)));
        for (Loaded const& l : loads) {
            if (l.whole) {
                EXPECT_TRUE(afterOpened && same(l.project, l.pool, after, afterPool))
                    << "the sweep after the load changed it";
            } else {
                EXPECT_TRUE(afterOpened && agrees(l.project, l.pool, after, afterPool))
                    << "a load cut in its settling gives no sound of another save";
            }
        }
    };

    int steps = 0;
    int settleSteps = 0;
    int followUps = 0;  // the follow-ups run, cut or whole
    bool wholeRun = false;
    bool tmpWriterSeen = false;
    std::set<std::string> tried;  // every step any run tried
    std::set<std::string> settleTried;  // every step any settling tried
    std::set<std::string> resumed;  // the states a follow-up was cut in at every step
    for (int k = 1; !wholeRun; ++k) {
        for (AfterCase const& a : afters) {
            SCOPED_TRACE(testing::Message() << "the card goes at step " << k << ", " << a.name);
            int const nth = static_cast<int>(&a - afters);  // each step cut in each way a card goes
            restore(cardProjects(), before);
            fs::remove(recordFile());
            SaveLeftovers own;
            SaveLeftovers& record = a.after == After::loadSweeps ? saveLeftovers() : own;
            record.open(recordFile());
            CardAway::Away const how = a.after == After::restartOnEmptyCard
                                           ? (k % 2 ? CardAway::Away::takenOut : CardAway::Away::anotherCard)
                                           : howAt(k + nth);
            CardGoesAtStep ops(roots, how, k, scratch(), f.way);
            std::string error;
            bool const ok = runFlow(ops, record, error);
            for (std::string const& t : ops.temporaries)
                tmpWriterSeen = tmpWriterSeen || t.ends_with(".tmp");
            tried.insert(ops.log.begin(), ops.log.end());
            if (ops.steps < k) {
                // Past its last step: the save ran whole.
                EXPECT_TRUE(ok) << error;
                Tree const now = oneAsideName(tree(cardProjects()));
                EXPECT_TRUE(now == oneAsideName(whole)) << treeChanges(now, oneAsideName(whole));
                wholeRun = true;
                record.close(recordFile());
                break;
            }
            steps = k;
            if (ops.away && f.flow != Flow::discard) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(error, storage::kNoCardError) << "the failure says the card went";
            }

            // While the card is away nothing is tried and nothing forgotten.
            auto const recorded = record.saves();
            if (ops.away) {
                int touched = 0;
                record.removingIn = [&](std::string const&) { ++touched; };
                record.sweep();
                record.removingIn = nullptr;
                EXPECT_EQ(touched, 0);
                EXPECT_EQ(record.saves(), recorded);
                EXPECT_TRUE(ops.away->asLeft()) << "nothing written where the card was";
            }
            auto back = [&] { return !ops.away || ops.away->back(); };
            if (a.after == After::restartOnEmptyCard) {
                record.close(recordFile());
                if (ops.away) {
                    // The run's folders made again: an empty folder where the card was.
                    fs::create_directories(roots.external());
                    SaveLeftovers again;
                    again.open(recordFile());
                    EXPECT_EQ(again.saves(), recorded) << "read back whole";
                    again.sweep();
                    EXPECT_EQ(again.saves(), recorded) << "an empty card says nothing of the save's files";
                    EXPECT_TRUE(fs::is_empty(roots.external()));
                    again.close(recordFile());
                }
            }
            ASSERT_TRUE(back());
            if (&record == &saveLeftovers())
                record.close(recordFile());

            // What follows once the card is back, cut in turn at each of its
            // steps (once for each state the cuts leave), the card back again
            // after each, then whole.
            Tree const resume = tree(cardProjects());
            bool const recordThere = fs::exists(recordFile());
            std::string const recordText = recordThere ? readBytes(recordFile()) : std::string();
            // A restart's follow-up is the check's, from the record read back.
            std::string key = a.after == After::restartOnEmptyCard ? std::to_string(static_cast<int>(After::checkSweeps))
                                                                    : std::to_string(static_cast<int>(a.after));
            for (auto const& [path, bytes] : resume)
                key += "\n" + path + "\t" + bytes;
            for (SaveLeftovers::Save s : recorded) {
                s.since = 0;
                key += "\n" + testing::PrintToString(s.folder) + testing::PrintToString(s.staged) +
                       testing::PrintToString(s.asides) + s.projectFile + (s.preview ? "+" : "-");
                for (auto const& m : s.moves)
                    key += m.target + "|" + m.backup + ";";
            }
            bool const cutItsSteps = resumed.insert(key).second;
            for (int j = cutItsSteps ? 1 : 1 << 30;; ++j) {
                SCOPED_TRACE(testing::Message() << "its settling cut at step " << j);
                restore(cardProjects(), resume);
                fs::remove(recordFile());
                if (recordThere) {
                    ASSERT_TRUE(writePlain(recordFile(), recordText));
                }
                ++followUps;
                SaveLeftovers fresh;
                SaveLeftovers& sweeper = a.after == After::loadSweeps ? saveLeftovers() : fresh;
                sweeper.open(recordFile());
                CardGoesAtStep settling(roots, howAt(j + nth + 1), j, scratch(), f.way);
                std::vector<Loaded> loads;
                Loaded first;
                bool const opened = followUp(a.after, sweeper, &settling, first.project, first.pool);
                bool const settledWhole = settling.steps < j;
                settleTried.insert(settling.log.begin(), settling.log.end());
                if (opened) {
                    first.whole = settledWhole;
                    loads.push_back(std::move(first));
                }
                if (!settledWhole) {
                    settleSteps = std::max(settleSteps, j);
                    ASSERT_TRUE(!settling.away || settling.away->back());
                    Loaded again;
                    if (followUp(a.after, sweeper, nullptr, again.project, again.pool))
                        loads.push_back(std::move(again));
                }
                check(sweeper, loads);
                if (&sweeper == &saveLeftovers())
                    sweeper.close(recordFile());
                if (settledWhole)
                    break;
            }
        }
    }
    EXPECT_GT(steps, f.flow == Flow::discard ? 1 : 15) << "the steps of a whole save";
    if (f.flow != Flow::discard && f.flow != Flow::autoSaveAside) {
        EXPECT_TRUE(tmpWriterSeen) << "the copying writer's temporary is made on the card";
    }
    // Each of the writer's own operations is among the steps cut.
    std::vector<std::string> want;
    switch (f.flow) {
    case Flow::saveOver:
        want = {"make Projects", "rename Beat.xpj.tmp Beat.xpj"};
        break;
    case Flow::saveAsNew:
        want = {"make Projects", "make [Previews]", "copy Beat.xpj.wav New.xpj.wav.part",
                "rename New.xpj.wav.part New.xpj.wav"};
        if (f.way == Way::failedBounces)
            want.push_back("remove folder New_[ProjectData]");  // a failure with the card there, nothing left
        break;
    case Flow::autoSave:
        want = {"make Beat_[AutoSave]"};
        break;
    case Flow::autoSaveAside:
        want = {"make Beat_[AutoSave]", "rename Beat_[AutoSave] Beat (AutoSave ", "look Beat_[AutoSave]"};
        break;
    case Flow::discard:
        want = {"remove Beat.xpj", "remove all Beat_[AutoSave]"};
        break;
    }
    for (std::string const& w : want)
        EXPECT_TRUE(std::any_of(tried.begin(), tried.end(), [&](std::string const& t) { return t.starts_with(w); }))
            << "no step " << w;
    // The settling's own, each cut too: a backup put back, the temporary
    // removed (a card back for good lets the save undo its own).
    std::vector<std::string> settles;
    if (f.flow != Flow::discard && f.way != Way::bouncesBack && f.way != Way::failedBounces)
        settles.push_back("remove " + fs::path(target).filename().string() + ".tmp");
    if ((f.flow == Flow::saveOver || f.flow == Flow::autoSave) && !settles.empty())
        settles.push_back("rename B.wav.orvl-old B.wav");
    for (std::string const& w : settles)
        EXPECT_TRUE(settleTried.count(w)) << "no settling step " << w;
    std::printf("%s: %d steps, settling cut up to step %d, %d follow-ups\n", f.name, steps, settleSteps, followUps);
}

// A save of another project with the same sample names over the saved one,
// cut where a remembered move would be wrong: at the look before a move, and
// at the project file's rename that reached the card but was reported failed.
// The card as it is decides: once it is back the last whole save is there
// with every file, and the load misses none.
TEST_F(SaveCutByTheCard, ACommitCutWhereTheCardKnowsMoreThanTheSaveLeavesOneSaveWhole) {
    // A rename that reached the card and was reported failed while the card
    // stays: the first one into the name given.
    class SaidFailed final : public XpjFileOps {
    public:
        explicit SaidFailed(std::string into) : into_(std::move(into)) {}
        bool rename(std::string const& from, std::string const& to) override {
            bool const done = XpjFileOps::rename(from, to);
            if (said_ || fs::path(to).filename() != into_)
                return done;
            said_ = true;
            return false;
        }

    private:
        std::string into_;
        bool said_ = false;
    };
    // The steps of a whole save, to find where to cut.
    std::vector<std::string> log;
    Tree const before = tree(cardProjects());
    {
        CardGoesAtStep whole(roots, CardAway::Away::takenOut, 1000, scratch());
        XpjExportSeams seams;
        seams.files = &whole;
        SaveLeftovers own;
        seams.leftovers = &own;
        std::string error;
        ASSERT_TRUE(exportXpj(newProject, newPool, beat(), &error, nullptr, {}, nullptr, seams)) << error;
        log = whole.log;
        restore(cardProjects(), before);
    }
    auto stepOf = [&](std::string const& what, int nth) {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].starts_with(what) && --nth == 0)
                return static_cast<int>(i) + 1;
        ADD_FAILURE() << "no step " << what;
        return 0;
    };
    int const firstBackup = stepOf("rename B.wav B.wav.orvl-old", 1);
    int const thirdBackup = stepOf("rename C.wav C.wav.orvl-old", 1);
    int const projectMove = stepOf("rename Beat.xpj.tmp Beat.xpj", 1);
    struct Case {
        char const* name;
        int k;  // 0: the rename into `into` said failed, the card stays
        Way way;
        CardAway::Away how;
        bool landed;  // the new save is the whole one
        char const* into = "Beat.xpj";
    } const cases[] = {
        {"the card gone at the look before the first backup", firstBackup - 1, Way::reachedDone,
         CardAway::Away::takenOut, false},
        {"its mount point left at the look before the third backup", thirdBackup - 1, Way::reachedDone,
         CardAway::Away::mountPointLeft, false},
        {"away a moment at the look before the first backup", firstBackup - 1, Way::bounces,
         CardAway::Away::takenOut, false},
        {"the project file's rename reached it, the card seen away at the next step", projectMove,
         Way::failedThenGoes, CardAway::Away::mountPointLeft, true},
        {"the project file's rename reached it, said failed, the card stays", 0, Way::reachedFailed,
         CardAway::Away::takenOut, true},
        {"a sample's move aside reached it, said failed, the card stays", 0, Way::reachedFailed,
         CardAway::Away::takenOut, false, "A.wav.orvl-old"},
        {"a new sample's move in reached it, said failed, the card stays", 0, Way::reachedFailed,
         CardAway::Away::takenOut, false, "D.wav"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        restore(cardProjects(), before);
        fs::remove(recordFile());
        SaveLeftovers record;
        record.open(recordFile());
        CardGoesAtStep goes(roots, c.how, c.k, scratch(), c.way);
        SaidFailed said(c.into);
        XpjExportSeams seams;
        seams.files = c.k ? static_cast<XpjFileOps*>(&goes) : &said;
        seams.leftovers = &record;
        std::string error;
        bool const ok = exportXpj(newProject, newPool, beat(), &error, nullptr, {}, nullptr, seams);
        if (c.k) {
            EXPECT_FALSE(ok);
            ASSERT_TRUE(!goes.away || goes.away->back());
        } else {
            EXPECT_EQ(ok, c.landed) << "the card shows which way it went: " << error;
            EXPECT_FALSE(record.pending()) << "the card stayed: all is undone at once";
        }
        record.sweep();
        EXPECT_FALSE(record.pending());
        XpjImport r = importXpj(beat());
        ASSERT_TRUE(r.ok);
        AudioPool pool;
        std::vector<MissingFile> missing;
        loadProjectAudio(r.project, r.sampleFolder, pool, nullptr, nullptr, 0, &missing);
        EXPECT_TRUE(missing.empty()) << missing.size() << " files not found, the first " << missing[0].file;
        EXPECT_TRUE(c.landed ? same(r.project, pool, newProject, newPool) : same(r.project, pool, oldProject, oldPool))
            << "one save whole";
        Tree const now = tree(cardProjects());
        if (!c.landed && c.k == 0) {
            EXPECT_TRUE(now == before) << "undone whole:" << treeChanges(now, before);
        } else if (!c.landed) {
            EXPECT_TRUE(now == before || [&] {
                Tree t = now;
                t.erase("Beat_[ProjectData]/D.wav");  // moved in under a name that had no file: it stays
                return t == before;
            }()) << treeChanges(now, before);
        }
        for (auto const& [path, bytes] : now)
            EXPECT_FALSE(leftoverLike(fs::path(path).filename().string())) << path;
    }
}

// Another card put in the slot between two parts of one save (Save Project
// making the project's folder, then its export; the auto-save making its
// folder, then its export), holding a project of the same name: the save goes
// no further, writes nothing on it and says the card went; the card back,
// the last whole save is there.
TEST_F(SaveCutByTheCard, ACardChangedBetweenThePartsOfOneSaveIsACardGone) {
    AutoSaver::SavedMap const firstAutoSave = autoSaveTheOldProject();
    Tree const before = tree(cardProjects());
    for (bool autoSave : {false, true}) {
        SCOPED_TRACE(autoSave ? "the auto-save" : "Save Project");
        SaveLeftovers record;
        record.open(recordFile());
        CardGoesMidSave goes(roots, CardAway::Away::anotherCard, CardGoesMidSave::At::folder, 1, true);
        Tree itsCard;
        goes.gone = [&] {
            itsCard = plantOnTheOtherCard(before, [](std::string const& p) { return !under(p, "[Previews]"); });
        };
        XpjExportSeams seams;
        seams.files = &goes;
        seams.leftovers = &record;
        ProjectExportFn const exporter = [&](Project const& p, AudioPool const& pool, std::string const& path,
                                             std::string* e, std::atomic<float>* progress, XpjSampleSkip const& skip,
                                             XpjWritten* written) {
            return exportXpj(p, pool, path, e, progress, skip, written, seams);
        };
        std::string error;
        bool ok = false;
        if (autoSave) {
            AutoSaver saver;
            saver.saved = firstAutoSave;
            saver.exporter = exporter;
            saver.files = &goes;
            saver.start(newProject, newPool, beat(), 2, 1);
            ok = endOf(saver, 2) == AutoSaver::End::saved;
            error = saver.lastError();
        } else {
            std::atomic<float> progress{0};
            ok = saveProjectFile(exporter, newProject, newPool, beat(), beat(), error, progress, nullptr, seams);
        }
        ASSERT_TRUE(goes.away);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, storage::kNoCardError);
        EXPECT_TRUE(tree(roots.external()) == itsCard) << "nothing on the other card:"
                                                       << treeChanges(tree(roots.external()), itsCard);
        ASSERT_TRUE(goes.away->back());
        record.sweep();
        EXPECT_FALSE(record.pending());
        EXPECT_TRUE(tree(cardProjects()) == before) << treeChanges(tree(cardProjects()), before);
        record.close(recordFile());
    }
}

// The auto-save's discard after a save, another card with an auto-save of
// the same name put in after its project file went: nothing of the other
// card's is removed.
TEST_F(SaveCutByTheCard, ADiscardLeavesAnotherCardPutInMeanwhileAlone) {
    autoSaveTheOldProject();
    Tree const before = tree(cardProjects());
    CardGoesMidSave goes(roots, CardAway::Away::anotherCard, CardGoesMidSave::At::removal, 1, true);
    Tree itsCard;
    goes.gone = [&] {
        itsCard = plantOnTheOtherCard(before, [](std::string const& p) { return under(p, "Beat_[AutoSave]"); });
    };
    AutoSaver saver;
    saver.files = &goes;
    saver.discard(beat());
    ASSERT_TRUE(goes.away);
    EXPECT_TRUE(tree(roots.external()) == itsCard) << treeChanges(tree(roots.external()), itsCard);
    ASSERT_TRUE(goes.away->back());
    Tree const now = tree(cardProjects());
    EXPECT_FALSE(now.count("Beat_[AutoSave]/Beat.xpj")) << "its project file went first";
    for (auto const& [path, bytes] : now)
        EXPECT_TRUE(before.count(path) && before.at(path) == bytes) << path;
}

// The card away a moment at the look before a sample's move aside (C, which
// no aside copy keeps), then the project file's move failing with the card
// there: the sample is never moved over without its backup, and the undo
// leaves the last save whole.
TEST_F(SaveCutByTheCard, ATargetLookedAtWithTheCardAwayIsNeverReplacedWithoutItsBackup) {
    Tree const before = tree(cardProjects());
    class Ops final : public XpjFileOps {
    public:
        explicit Ops(TempRoots const& roots) : roots_(roots) {}
        Seen seen(std::string const& path) override {
            if (!path.ends_with("/C.wav") || looked_)
                return XpjFileOps::seen(path);
            looked_ = true;
            CardAway away(roots_, CardAway::Away::mountPointLeft);
            return XpjFileOps::seen(path);
        }
        bool rename(std::string const& from, std::string const& to) override {
            return !to.ends_with("/Beat.xpj") && XpjFileOps::rename(from, to);
        }

    private:
        TempRoots const& roots_;
        bool looked_ = false;
    } ops(roots);
    SaveLeftovers record;
    record.open(recordFile());
    XpjExportSeams seams;
    seams.files = &ops;
    seams.leftovers = &record;
    std::string error;
    EXPECT_FALSE(exportXpj(newProject, newPool, beat(), &error, nullptr, {}, nullptr, seams));
    record.sweep();
    EXPECT_FALSE(record.pending());
    Tree now = tree(cardProjects());
    now.erase("Beat_[ProjectData]/D.wav");  // moved in under a name that had no file: nothing says whose
    EXPECT_TRUE(now == before) << treeChanges(now, before);
    record.close(recordFile());
}

// The card away a moment at the look for an older auto-save, in every way a
// card goes: it is never taken for none there, so the next auto-save cannot
// write over it; the card back, it goes aside whole.
TEST_F(SaveCutByTheCard, AnOlderAutoSaveLookedForWithTheCardAwayIsNeverTakenForNone) {
    autoSaveTheOldProject();
    Tree const before = tree(cardProjects());
    std::string const folder = autoSaveFolder(beat());
    for (CardAway::Away how : {CardAway::Away::takenOut, CardAway::Away::mountPointLeft, CardAway::Away::anotherCard}) {
        SCOPED_TRACE(static_cast<int>(how));
        CardAwayAtLooks ops(roots, how, [&](std::string const& p) { return p == folder; });
        std::string kept;
        std::string error;
        EXPECT_FALSE(keepAutoSaveAside(beat(), kept, error, ops));
        EXPECT_EQ(error, storage::kNoCardError);
        EXPECT_EQ(kept, "");
        EXPECT_TRUE(tree(cardProjects()) == before) << treeChanges(tree(cardProjects()), before);
    }
    std::string kept;
    std::string error;
    ASSERT_TRUE(keepAutoSaveAside(beat(), kept, error)) << error;
    ASSERT_FALSE(kept.empty());
    EXPECT_FALSE(fs::exists(folder));
}

std::string paramName(testing::TestParamInfo<Param> const& info) {
    std::string n;
    for (char const* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            n += *c;
    return n;
}

constexpr Param kParams[] = {
    {"SaveOver reached failed", Flow::saveOver, Way::reachedFailed},
    {"SaveOver reached done", Flow::saveOver, Way::reachedDone},
    {"SaveOver never reached", Flow::saveOver, Way::neverReached},
    {"SaveOver failed then goes", Flow::saveOver, Way::failedThenGoes},
    {"SaveOver bounces", Flow::saveOver, Way::bounces},
    {"SaveOver bounces back", Flow::saveOver, Way::bouncesBack},
    {"SaveOver failed bounces", Flow::saveOver, Way::failedBounces},
    {"SaveAsNew reached failed", Flow::saveAsNew, Way::reachedFailed},
    {"SaveAsNew reached done", Flow::saveAsNew, Way::reachedDone},
    {"SaveAsNew never reached", Flow::saveAsNew, Way::neverReached},
    {"SaveAsNew failed then goes", Flow::saveAsNew, Way::failedThenGoes},
    {"SaveAsNew bounces", Flow::saveAsNew, Way::bounces},
    {"SaveAsNew bounces back", Flow::saveAsNew, Way::bouncesBack},
    {"SaveAsNew failed bounces", Flow::saveAsNew, Way::failedBounces},
    {"AutoSave reached failed", Flow::autoSave, Way::reachedFailed},
    {"AutoSave reached done", Flow::autoSave, Way::reachedDone},
    {"AutoSave never reached", Flow::autoSave, Way::neverReached},
    {"AutoSave failed then goes", Flow::autoSave, Way::failedThenGoes},
    {"AutoSave bounces", Flow::autoSave, Way::bounces},
    {"AutoSave bounces back", Flow::autoSave, Way::bouncesBack},
    {"AutoSave failed bounces", Flow::autoSave, Way::failedBounces},
    {"AutoSaveAside reached failed", Flow::autoSaveAside, Way::reachedFailed},
    {"AutoSaveAside reached done", Flow::autoSaveAside, Way::reachedDone},
    {"AutoSaveAside never reached", Flow::autoSaveAside, Way::neverReached},
    {"AutoSaveAside failed then goes", Flow::autoSaveAside, Way::failedThenGoes},
    {"AutoSaveAside bounces", Flow::autoSaveAside, Way::bounces},
    {"AutoSaveAside bounces back", Flow::autoSaveAside, Way::bouncesBack},
    {"AutoSaveAside failed bounces", Flow::autoSaveAside, Way::failedBounces},
    {"Discard reached failed", Flow::discard, Way::reachedFailed},
    {"Discard reached done", Flow::discard, Way::reachedDone},
    {"Discard never reached", Flow::discard, Way::neverReached},
    {"Discard failed then goes", Flow::discard, Way::failedThenGoes},
    {"Discard bounces", Flow::discard, Way::bounces},
    {"Discard bounces back", Flow::discard, Way::bouncesBack},
    {"Discard failed bounces", Flow::discard, Way::failedBounces},
};
INSTANTIATE_TEST_SUITE_P(Writers, SaveCutByTheCard, testing::ValuesIn(kParams), paramName);

}  // namespace
}  // namespace orvl::test
