// Read sequence, program and ALL files put into the running project.

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/App.h"
#include "files/legacy/AddProgramFile.h"
#include "files/legacy/AdoptSequence.h"
#include "files/legacy/AllFile.h"
#include "files/legacy/ProgramFile.h"
#include "files/legacy/SequenceFile.h"
#include "screens/DiskJob.h"
#include "model/ProjectEdits.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

namespace {

std::string missingProgramsText(std::vector<std::string> const& names) {
    std::string text = "Programs not in this project: ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    return text + ".";
}

}  // namespace

void App::adoptSequence(SequenceFile&& file) {
    std::vector<std::string> missing;
    {
        Lock edit(locks_);
        if (project_.sequences.size() >= static_cast<std::size_t>(kMaxSequences)) {
            showMessage("LOAD", failedText("Load", "there are already 128 sequences"));
            return;
        }
        clampTracks(file);
        std::uint32_t const id =
            adoptSequenceFile(project_, std::move(file), &missing, fallbackProgram(project_, play.armedProgram()));
        if (MainLink* link = mainScreen() ? mainLink() : nullptr)
            link->selectSequence(std::clamp(padKeys.sequenceIndex(id), 0, static_cast<int>(project_.sequences.size()) - 1), 0);
        if (Sequence* added = project_.findSequence(id))
            giveTrackIds(project_, *added);
    }
    if (missing.empty()) {
        Sequence const* current = project_.findSequence(currentSequenceId);
        notify("Sequence loaded", current ? current->name : std::string());
    } else {
        showMessage("SEQUENCE LOADED", missingProgramsText(missing));
    }
}

void App::adoptProgramFile(ProgramFile&& file, std::string const& path) {
    std::size_t const missingCount = file.missing.size();
    std::size_t const sampleCount = file.project.samples.size();
    {
        Lock edit(locks_);
        // The program and its place on the track are one edit and one undo step,
        // so the engine gets both and one undo takes the load back.
        undoBegin("Load Program", UndoHistory::kNeverMerges, true);
        std::uint32_t const id = addProgramFile(project_, pool_, std::move(file));
        if (id == 0) {
            undoCommit();
            showMessage("LOAD", failedText("Load", "no program in the file"));
            return;
        }
        if (MainScreenA const* m = mainScreen()) {
            Sequence* sequence = project_.sequenceAt(m->nav.seqIndex);
            int const track = m->nav.trackIndex;
            if (sequence && track >= 0 && static_cast<std::size_t>(track) < sequence->tracks.size())
                sequence->tracks[static_cast<std::size_t>(track)].program = id;
        }
        undoCommit();
    }
    if (missingCount == 0)
        notify("Program loaded", std::filesystem::path(path).stem().string());
    else
        showMessage("PROGRAM LOADED", std::to_string(missingCount) + " of " + std::to_string(sampleCount) +
                                          " samples not found.");
}

void App::confirmLoadAll(std::string const& path) {
    OverlayModel m = makeConfirm(
        "LOAD ALL", "Replace every sequence and song with " + std::filesystem::path(path).stem().string() + "'s?",
        "DO IT");
    openOverlay(std::move(m), [path](OverlayModel const&, App& app) {
        auto const read = std::make_shared<AllFile>();
        app.files.runDiskJob(
            "Loading sequences",
            [read, path](std::atomic<float>& progress, std::string& error) {
                *read = readSequencesAll(path);
                progress.store(1.0f);
                error = read->error;
                return read->ok;
            },
            [read](App& done, bool ok, std::string const& error) {
                if (ok)
                    done.adoptAllFile(std::move(*read));
                else
                    done.showMessage("LOAD", failedText("Load", error));
            });
    });
}

void App::adoptAllFile(AllFile&& file) {
    std::vector<std::string> missing;
    {
        Lock edit(locks_);
        if (status().state != 0) {
            play.transportStop();
            play.transportStop();
        }
        std::uint32_t const fallback = fallbackProgram(project_, play.armedProgram());
        EngineIds const engineIds = asyncEngine_ ? EngineIds{} : noteEngineIds();
        adoptAllSequences(project_, file, &missing, fallback);
        // Without the audio thread the engine plays this project itself: its
        // pointers into the old sequences went with them.
        if (!asyncEngine_) {
            repointEngine(project_, &pool_.map(), engineIds);
            sequencer_.indexProject = nullptr;
        }
        if (MainLink* link = mainScreen() ? mainLink() : nullptr)
            link->selectSequence(0, 0);
        else
            play.armTrack(project_.sequences.front().id, 0);
    }
    if (missing.empty())
        notify("Sequences loaded", std::to_string(file.sequences.size()));
    else
        showMessage("SEQUENCES LOADED", missingProgramsText(missing));
}

}  // namespace orvl
