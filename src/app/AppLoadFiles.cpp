// Read sequence, program and ALL files put into the running project.

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/AppFiles.h"
#include "app/AppTransport.h"
#include "files/legacy/AddProgramFile.h"
#include "files/legacy/AdoptSequence.h"
#include "files/legacy/AllFile.h"
#include "files/legacy/ProgramFile.h"
#include "files/legacy/SequenceFile.h"
#include "screens/DiskJob.h"
#include "model/ProjectEdits.h"
#include "screens/ScreenHost.h"
#include "screens/sequence/MainLink.h"
#include "screens/sequence/MainScreen.h"
#include "ui/Overlay.h"

namespace orvl {

namespace {

// Two names A and B give "Programs not in this project: A, B." The callers ask for it only when
// the list has names.
std::string missingProgramsText(std::vector<std::string> const& names) {
    std::string text = "Programs not in this project: ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    return text + ".";
}

}  // namespace

// Adds one read sequence to the project, selects it on the Main screen if that is open, and
// reports programs that were not found.
void AppFiles::adoptSequence(SequenceFile&& file) {
    std::vector<std::string> missing;
    {
        Lock edit(l_.locks);
        // Checked before the file is moved from, so a full project is left unchanged.
        if (l_.project.sequences.size() >= static_cast<std::size_t>(kMaxSequences)) {
            l_.screens.showMessage("LOAD", failedText("Load", "there are already 128 sequences"));
            return;
        }
        // Must come before the move below, which gives the file's content away.
        clampTracks(file);
        std::uint32_t const id = adoptSequenceFile(l_.project, std::move(file), &missing,
                                                   fallbackProgram(l_.project, l_.play.armedProgram()));
        // The sequence is looked up by id, as its place in the list is not known here. The clamp
        // turns an index of -1 into 0.
        if (MainLink* link = l_.calls.mainScreen() ? l_.calls.mainLink() : nullptr)
            link->selectSequence(
                std::clamp(l_.project.sequenceIndex(id), 0, static_cast<int>(l_.project.sequences.size()) - 1), 0);
        if (Sequence* added = l_.project.findSequence(id))
            giveTrackIds(l_.project, *added);
    }
    if (missing.empty()) {
        Sequence const* current = l_.project.findSequence(l_.ui.currentSequenceId);
        l_.screens.notify("Sequence loaded", current ? current->name : std::string());
    } else {
        l_.screens.showMessage("SEQUENCE LOADED", missingProgramsText(missing));
    }
}

void AppFiles::adoptProgramFile(ProgramFile&& file, std::string const& path) {
    // Both counts are taken now because the file is moved into the project below, while the
    // message needs them afterwards.
    std::size_t const missingCount = file.missing.size();
    std::size_t const sampleCount = file.project.samples.size();
    {
        Lock edit(l_.locks);
        // The program and its place on the track are one edit and one undo step,
        // so the engine gets both and one undo takes the load back.
        l_.screens.undoBegin("Load Program", UndoHistory::kNeverMerges, true);
        std::uint32_t const id = addProgramFile(l_.project, l_.pool, std::move(file));
        // Id 0 means no program was added. The undo step is still committed, so that each begin
        // has its commit on this path too.
        if (id == 0) {
            l_.screens.undoCommit();
            l_.screens.showMessage("LOAD", failedText("Load", "no program in the file"));
            return;
        }
        // Without the Main screen the program only joins the project and no track is changed. The
        // track must be checked against the sequence, since the screen's indices may point at
        // nothing.
        if (MainScreenA const* m = l_.calls.mainScreen()) {
            Sequence* sequence = l_.project.sequenceAt(m->nav.seqIndex);
            int const track = m->nav.trackIndex;
            if (sequence && track >= 0 && static_cast<std::size_t>(track) < sequence->tracks.size())
                sequence->tracks[static_cast<std::size_t>(track)].program = id;
        }
        l_.screens.undoCommit();
    }
    if (missingCount == 0)
        l_.screens.notify("Program loaded", std::filesystem::path(path).stem().string());
    else
        l_.screens.showMessage("PROGRAM LOADED", std::to_string(missingCount) + " of " + std::to_string(sampleCount) +
                                               " samples not found.");
}

// Works in three stages: the overlay asks, the disk job reads the file without touching the
// project, and the job's last callback adopts the result or shows the error.
void AppFiles::confirmLoadAll(std::string const& path) {
    OverlayModel m = makeConfirm(
        "LOAD ALL", "Replace every sequence and song with " + std::filesystem::path(path).stem().string() + "'s?",
        "DO IT");
    // The path is captured by value, because the callback runs after this method has returned.
    l_.screens.openOverlay(std::move(m), [this, path](OverlayModel const&) {
        // Shared by both callbacks of the job: the first fills it, the second moves it into the
        // project, and it lives until the last of them is gone.
        auto const read = std::make_shared<AllFile>();
        runDiskJob(
            "Loading sequences",
            [read, path](std::atomic<float>& progress, std::string& error) {
                *read = readSequencesAll(path);
                progress.store(1.0f);
                error = read->error;
                return read->ok;
            },
            [this, read](bool ok, std::string const& error) {
                if (ok)
                    adoptAllFile(std::move(*read));
                else
                    l_.screens.showMessage("LOAD", failedText("Load", error));
            });
    });
}

// Replaces the project's sequences in one edit hold: a running transport is stopped first, then
// the lists are exchanged, the engine's pointers renewed and the first track selected.
void AppFiles::adoptAllFile(AllFile&& file) {
    std::vector<std::string> missing;
    {
        Lock edit(l_.locks);
        if (l_.calls.status().state != 0) {
            l_.play.transportStop();
            l_.play.transportStop();
        }
        // Worked out before the exchange, while the armed track still belongs to the old
        // sequences.
        std::uint32_t const fallback = fallbackProgram(l_.project, l_.play.armedProgram());
        // The ids must be taken while the old sequences still exist; repointAfterEdit uses them to
        // find the new places.
        EngineIds const engineIds = l_.calls.engineIdsBeforeEdit();
        adoptAllSequences(l_.project, file, &missing, fallback);
        // Without the audio thread the engine plays this project itself: its
        // pointers into the old sequences went with them.
        l_.calls.repointAfterEdit(engineIds);
        // Either way the first track of the first sequence ends up chosen. The second branch takes
        // front(), so the list must not be empty here.
        if (MainLink* link = l_.calls.mainScreen() ? l_.calls.mainLink() : nullptr)
            link->selectSequence(0, 0);
        else
            l_.play.armTrack(l_.project.sequences.front().id, 0);
    }
    // The file was passed on without a move, and its sequence count is still read here for the
    // note.
    if (missing.empty())
        l_.screens.notify("Sequences loaded", std::to_string(file.sequences.size()));
    else
        l_.screens.showMessage("SEQUENCES LOADED", missingProgramsText(missing));
}

}  // namespace orvl
