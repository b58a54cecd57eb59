// SAVE SEQ on the Main screen: what the save screen is given for the current
// sequence, and the save job on a copy of the project and its outcome.

#include "screens/sequence/MainSave.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/Log.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

std::string sequenceStartDir(ScreenHost& host) {
    return storage::startDir(host.kept<SequenceFiles>().lastFolder, storage::HomeKind::Projects);
}

void openSequenceSave(ScreenHost& host) {
    ScreenHost::UiHold hold(host);
    Sequence const* s = host.project().findSequence(host.currentSequenceId());
    if (!s) {
        host.showMessage("SAVE", "There is no sequence.");
        return;
    }
    SequenceSaveRequest request;
    request.sequenceId = s->id;
    request.nameTitle = "Sequence Name";
    request.name = s->name;
    request.startFolder = sequenceStartDir(host);
    request.formatOfFile = seqSaveFormatGuess;
    // The save function runs after this call has returned, so it holds the id and not the pointer
    // s. saveSequence looks the sequence up again and reports a failed save when it is gone. The
    // host is held by reference and must outlive the request.
    std::uint32_t const id = s->id;
    request.save = [id, &host](std::string const& path, unsigned long format) { saveSequence(host, id, path, format); };
    if (!host.open(kOpenSequenceSave, request))
        logLine("save: no sequence save screen installed");
}

void saveSequence(ScreenHost& host, std::uint32_t sequenceId, std::string const& path, unsigned long format) {
    ScreenHost::UiHold hold(host);
    host.markEdited();  // as the edit hold the save used to take
    // The position is unsigned, so a negative one converted on the way in becomes huge and fails
    // this same test before it can index kSeqSaveFormats.
    if (!host.project().findSequence(sequenceId) || format >= kSeqSaveFormats.size()) {
        host.showMessage("SAVE", failedText("Save", ""));
        return;
    }
    SeqFormat const code = kSeqSaveFormats[format].format;
    // The job reads this const copy, so edits made to the project while it writes can't reach the
    // file.
    auto const copy = std::make_shared<Project const>(host.project());
    // Shared by both lambdas: work fills it, done reads the count of left-out notes from it
    // afterwards.
    auto const result = std::make_shared<SeqSaveResult>();
    // The writer is copied out of the kept state here, so the job itself never touches the host.
    auto work = [copy, result, sequenceId, path, code, write = host.kept<SequenceFiles>().write](
                    std::atomic<float>& progress, std::string& error) {
        bool const ok = runSeqSave(*copy, sequenceId, path, code, write, *result);
        progress.store(1.0f, std::memory_order_relaxed);
        error = result->message;
        return ok;
    };
    auto done = [&h = host, result, path, code](bool ok, std::string const& error) {
        ScreenHost::UiHold lock(h);
        if (!ok) {
            h.showMessage("SAVE", failedText("Save", error));  // the save screen stays for another try
            return;
        }
        h.kept<SequenceFiles>().lastFolder = fs::path(path).parent_path().string();
        // Another screen may have come on top while the job ran; popping without this check would
        // close that one.
        if (IScreen* top = h.topScreen(); top && top->id() == SequenceSaveRequest::kScreenId)
            h.popScreen();
        if (result->notesLeftOut > 0)
            h.showMessage("SEQUENCE SAVED", seqLeftOutText(result->notesLeftOut, code));
        else
            h.notify("Sequence saved", fs::path(path).stem().string(), 1500);
    };
    host.runDiskJob("Saving sequence", std::move(work), std::move(done));
}

}  // namespace orvl
