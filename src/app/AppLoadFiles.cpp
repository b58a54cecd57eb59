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

void AppFiles::adoptSequence(SequenceFile&& file) {
    std::vector<std::string> missing;
    {
        Lock edit(app_.locks_);
        if (app_.project_.sequences.size() >= static_cast<std::size_t>(kMaxSequences)) {
            app_.showMessage("LOAD", failedText("Load", "there are already 128 sequences"));
            return;
        }
        clampTracks(file);
        std::uint32_t const id = adoptSequenceFile(app_.project_, std::move(file), &missing,
                                                   fallbackProgram(app_.project_, app_.play.armedProgram()));
        if (MainLink* link = app_.mainScreen() ? app_.mainLink() : nullptr)
            link->selectSequence(
                std::clamp(app_.project_.sequenceIndex(id), 0, static_cast<int>(app_.project_.sequences.size()) - 1), 0);
        if (Sequence* added = app_.project_.findSequence(id))
            giveTrackIds(app_.project_, *added);
    }
    if (missing.empty()) {
        Sequence const* current = app_.project_.findSequence(app_.ui.currentSequenceId);
        app_.notify("Sequence loaded", current ? current->name : std::string());
    } else {
        app_.showMessage("SEQUENCE LOADED", missingProgramsText(missing));
    }
}

void AppFiles::adoptProgramFile(ProgramFile&& file, std::string const& path) {
    std::size_t const missingCount = file.missing.size();
    std::size_t const sampleCount = file.project.samples.size();
    {
        Lock edit(app_.locks_);
        // The program and its place on the track are one edit and one undo step,
        // so the engine gets both and one undo takes the load back.
        app_.undoBegin("Load Program", UndoHistory::kNeverMerges, true);
        std::uint32_t const id = addProgramFile(app_.project_, app_.pool_, std::move(file));
        if (id == 0) {
            app_.undoCommit();
            app_.showMessage("LOAD", failedText("Load", "no program in the file"));
            return;
        }
        if (MainScreenA const* m = app_.mainScreen()) {
            Sequence* sequence = app_.project_.sequenceAt(m->nav.seqIndex);
            int const track = m->nav.trackIndex;
            if (sequence && track >= 0 && static_cast<std::size_t>(track) < sequence->tracks.size())
                sequence->tracks[static_cast<std::size_t>(track)].program = id;
        }
        app_.undoCommit();
    }
    if (missingCount == 0)
        app_.notify("Program loaded", std::filesystem::path(path).stem().string());
    else
        app_.showMessage("PROGRAM LOADED", std::to_string(missingCount) + " of " + std::to_string(sampleCount) +
                                               " samples not found.");
}

void AppFiles::confirmLoadAll(std::string const& path) {
    OverlayModel m = makeConfirm(
        "LOAD ALL", "Replace every sequence and song with " + std::filesystem::path(path).stem().string() + "'s?",
        "DO IT");
    app_.openOverlay(std::move(m), [path](OverlayModel const&, App& app) {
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
                    done.files.adoptAllFile(std::move(*read));
                else
                    done.showMessage("LOAD", failedText("Load", error));
            });
    });
}

void AppFiles::adoptAllFile(AllFile&& file) {
    std::vector<std::string> missing;
    {
        Lock edit(app_.locks_);
        if (app_.status().state != 0) {
            app_.play.transportStop();
            app_.play.transportStop();
        }
        std::uint32_t const fallback = fallbackProgram(app_.project_, app_.play.armedProgram());
        EngineIds const engineIds = app_.engine().asyncEngine() ? EngineIds{} : app_.engine().noteEngineIds();
        adoptAllSequences(app_.project_, file, &missing, fallback);
        // Without the audio thread the engine plays this project itself: its
        // pointers into the old sequences went with them.
        if (!app_.engine().asyncEngine()) {
            app_.engine().repointEngine(app_.project_, &app_.pool_.map(), engineIds);
            app_.engine().sequencer().indexProject = nullptr;
        }
        if (MainLink* link = app_.mainScreen() ? app_.mainLink() : nullptr)
            link->selectSequence(0, 0);
        else
            app_.play.armTrack(app_.project_.sequences.front().id, 0);
    }
    if (missing.empty())
        app_.notify("Sequences loaded", std::to_string(file.sequences.size()));
    else
        app_.showMessage("SEQUENCES LOADED", missingProgramsText(missing));
}

}  // namespace orvl
