// SAVE SEQ on the Main screen: what the save screen is given for the current
// sequence, the save job on a copy of the project and its outcome; and the
// Main screen's keys into the browsers and program screens built elsewhere.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/App.h"
#include "app/DiskJob.h"
#include "app/MainSave.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

std::string sequenceStartDir(App const& app) {
    return storage::startDir(app.lastSequenceFolder, storage::HomeKind::Projects);
}

void App::openSequenceSave() {
    ReadLock hold(locks_);
    Sequence const* s = project_.findSequence(currentSequenceId);
    if (!s) {
        showMessage("SAVE", "There is no sequence.");
        return;
    }
    SequenceSaveRequest request;
    request.sequenceId = s->id;
    request.nameTitle = "Sequence Name";
    request.name = s->name;
    request.startFolder = sequenceStartDir(*this);
    request.formatOfFile = seqSaveFormatGuess;
    std::uint32_t const id = s->id;
    request.save = [id](App& app, std::string const& path, unsigned long format) {
        app.saveSequence(id, path, format);
    };
    if (openSaveScreen)
        openSaveScreen(*this, std::move(request));
    else
        std::fputs("[orvelin] save: no save screen for sequences yet\n", stderr);
}

void App::saveSequence(std::uint32_t sequenceId, std::string const& path, unsigned long format) {
    Lock hold(locks_);
    if (!project_.findSequence(sequenceId) || format >= kSeqSaveFormats.size()) {
        showMessage("SAVE", failedText("Save", ""));
        return;
    }
    SeqFormat const code = kSeqSaveFormats[format].format;
    auto const copy = std::make_shared<Project const>(project_);
    auto const result = std::make_shared<SeqSaveResult>();
    auto work = [copy, result, sequenceId, path, code, write = seqWriter](std::atomic<float>& progress,
                                                                           std::string& error) {
        bool const ok = runSeqSave(*copy, sequenceId, path, code, write, *result);
        progress.store(1.0f, std::memory_order_relaxed);
        error = result->message;
        return ok;
    };
    auto done = [result, path, code](App& app, bool ok, std::string const& error) {
        ReadLock lock(app.locks());
        if (!ok) {
            app.showMessage("SAVE", failedText("Save", error));  // the save screen stays for another try
            return;
        }
        app.lastSequenceFolder = fs::path(path).parent_path().string();
        if (IScreen* top = app.topScreen(); top && top->id() == SequenceSaveRequest::kScreenId)
            app.popScreen();
        if (result->notesLeftOut > 0)
            app.showMessage("SEQUENCE SAVED", seqLeftOutText(result->notesLeftOut, code));
        else
            app.notify("Sequence saved", fs::path(path).stem().string(), 1500);
    };
    runDiskJob("Saving sequence", std::move(work), std::move(done));
}

// The sequence and program browsers fill these two.
void App::openSequenceLoad() {}
void App::openProgramLoad() {}
// The program screens fill these.
void App::openAddProgram(bool) {}
void App::openProgramActions() {}
void App::openProgramSave() {}
void App::confirmDeleteProgram() {}

}  // namespace orvl
