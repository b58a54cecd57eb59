#include "files/xpj/ProjectDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "TempRoots.h"

namespace orvl {
namespace {

// A project of one sample with an undo history: one closed step that renamed
// the sample and an open step over the renamed project.
struct DocumentFixture {
    test::TempRoots roots;
    Project project;
    AudioPool pool;
    UndoHistory undo;
    ProjectDocument document{project, undo};

    DocumentFixture() {
        Sample s;
        s.id = 1;
        s.name = "Kick";
        s.file = "/old/kick.wav";
        project.samples.push_back(s);
        undo.open("Rename", 1, false, 0, project, pool);
        project.samples.front().name = "Kick 2";
        undo.commit(project, pool);
        undo.open("Edit", 2, false, 10, project, pool);
        // The exporter writes nothing and reports the sample under its new path.
        document.autoSaver.exporter = [](Project const&, AudioPool const&, std::string const&, std::string*,
                                         std::atomic<float>*, XpjSampleSkip const&, XpjWritten* written) {
            if (written)
                written->push_back({1, "/new/kick.wav"});
            return true;
        };
    }
    std::string path(char const* name) const { return (roots.internal() / name).string(); }
    bool write(ProjectDocument::SaveJob const& job) {
        std::atomic<float> progress{0};
        std::string error;
        return job.write(progress, error);
    }
    // Every sample record the document keeps in step with the files.
    std::vector<std::string> files() {
        std::vector<std::string> out{project.samples.front().file};
        undo.forEachStepSample([&](Sample& s) { out.push_back(s.file); });
        out.push_back(undo.openStep()->project.samples.front().file);
        return out;
    }
};

TEST(ProjectDocument, ALandedSaveRenamesEveryRecordAndKeepsTheNewestCount) {
    DocumentFixture f;
    ASSERT_EQ(f.undo.editCount(), 1u);
    ProjectDocument::SaveJob older = f.document.saveJob(f.path("Older.xpj"), f.pool);
    f.undo.commit(f.project, f.pool);  // the open step changed nothing: the count stays
    f.undo.open("Edit", 3, false, 20, f.project, f.pool);
    f.project.samples.front().name = "Kick 4";
    f.undo.commit(f.project, f.pool);
    f.undo.open("Edit", 4, false, 30, f.project, f.pool);
    ProjectDocument::SaveJob newer = f.document.saveJob(f.path("Newer.xpj"), f.pool);
    ASSERT_EQ(f.undo.editCount(), 2u);
    ASSERT_GE(f.files().size(), 4u) << "the closed steps hold the sample before and after";

    ASSERT_TRUE(f.write(newer));
    ASSERT_TRUE(f.write(older));
    EXPECT_EQ(f.files(), std::vector<std::string>(f.files().size(), "/old/kick.wav")) << "nothing before a landing";
    newer.land();
    older.land();  // lands last, stands for fewer edits
    EXPECT_EQ(f.files(), std::vector<std::string>(f.files().size(), "/new/kick.wav"));
    EXPECT_EQ(f.document.savedEditCount, 2u);
    EXPECT_EQ(f.document.projectFile, f.path("Older.xpj"));
    EXPECT_EQ(f.project.name, "Older");
    EXPECT_FALSE(f.document.projectOnCard);
}

TEST(ProjectDocument, ChangesCountAgainstTheLastSaveAndAutoSave) {
    struct Case {
        std::uint64_t saved, autoSaved;
        bool open;
        bool changed, unsaved;
    } const cases[] = {
        {0, 0, false, true, true},   // one edit since nothing
        {1, 0, false, false, false}, // saved at this count
        {0, 1, false, false, false}, // auto-saved at this count
        {1, 0, true, false, true},   // saved, but a step is open
    };
    for (Case const& c : cases) {
        DocumentFixture f;
        if (!c.open)
            f.undo.commit(f.project, f.pool);
        ASSERT_EQ(f.undo.editCount(), 1u);
        f.document.savedEditCount = c.saved;
        f.document.autoSavedEditCount = c.autoSaved;
        EXPECT_EQ(f.document.changed(), c.changed) << c.saved << " " << c.autoSaved << " " << c.open;
        EXPECT_EQ(f.document.unsaved(), c.unsaved) << c.saved << " " << c.autoSaved << " " << c.open;
    }
}

TEST(ProjectDocument, AnotherProjectStartsTheCountsAfresh) {
    DocumentFixture f;
    f.document.savedEditCount = 5;
    f.document.autoSavedEditCount = 4;
    f.document.autoSaver.saved[1] = {};
    f.document.startAfresh("/songs/Next.xpj");
    EXPECT_EQ(f.document.projectFile, "/songs/Next.xpj");
    EXPECT_EQ(f.undo.editCount(), 0u);
    EXPECT_EQ(f.document.savedEditCount, 0u);
    EXPECT_EQ(f.document.autoSavedEditCount, 0u);
    EXPECT_TRUE(f.document.autoSaver.saved.empty());
    EXPECT_FALSE(f.document.changed());
}

}  // namespace
}  // namespace orvl
