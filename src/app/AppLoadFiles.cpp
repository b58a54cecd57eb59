// Read sequence, program and ALL files put into the running project.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "app/App.h"
#include "files/legacy/AddProgramFile.h"
#include "files/legacy/AdoptSequence.h"
#include "files/legacy/AllFile.h"
#include "files/legacy/ProgramFile.h"
#include "files/legacy/SequenceFile.h"
#include "screens/DiskJob.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

namespace {

std::string missingProgramsText(std::vector<std::string> const& names) {
    std::string text = "Programs not in this project: ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    return text + ".";
}

// Fresh ids for tracks that have none yet.
void giveTrackIds(Project& project, Sequence& sequence) {
    for (Track& track : sequence.tracks)
        if (track.id == 0)
            track.id = project.newId();
}

}  // namespace

std::uint32_t App::fallbackProgram() {
    if (Program const* armed = armedProgram(); armed && armed->type == ProgramType::Drum)
        return armed->id;
    for (Program const& program : project_.programs)
        if (program.type == ProgramType::Drum)
            return program.id;
    return 0;
}

void App::adoptSequence(SequenceFile&& file) {
    std::vector<std::string> missing;
    {
        Lock edit(locks_);
        if (project_.sequences.size() >= static_cast<std::size_t>(kMaxSequences)) {
            showMessage("LOAD", failedText("Load", "there are already 128 sequences"));
            return;
        }
        clampTracks(file);
        std::uint32_t const id = adoptSequenceFile(project_, std::move(file), &missing, fallbackProgram());
        int position = 0;
        for (std::size_t i = 0; i < project_.sequences.size(); ++i)
            if (project_.sequences[i].id == id)
                position = static_cast<int>(i);
        if (MainLink* link = mainScreen() ? mainLink() : nullptr)
            link->selectSequence(std::clamp(position, 0, static_cast<int>(project_.sequences.size()) - 1), 0);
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
        app.runDiskJob(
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
            transportStop();
            transportStop();
        }
        std::uint32_t const fallback = fallbackProgram();
        EngineIds const engineIds = asyncEngine_ ? EngineIds{} : noteEngineIds();
        project_.sequences.clear();
        for (Song& song : project_.songs)
            song = Song{};
        std::map<std::uint32_t, std::uint32_t> ids;
        for (AllFile::Entry& entry : file.sequences) {
            if (project_.sequences.size() >= static_cast<std::size_t>(kMaxSequences))
                break;
            clampTracks(entry.file);
            ids[entry.number] = adoptSequenceFile(project_, std::move(entry.file), &missing, fallback);
        }
        if (project_.sequences.empty()) {
            Sequence& only = project_.addSequence(numberedName("Sequence", 1));
            Track& track = only.tracks.emplace_back();
            track.id = project_.newId();
            track.name = numberedName("Track", 1);
        }
        for (Sequence& sequence : project_.sequences)
            giveTrackIds(project_, sequence);
        // Without the audio thread the engine plays this project itself: its
        // pointers into the old sequences went with them.
        if (!asyncEngine_) {
            repointEngine(project_, &pool_.map(), engineIds);
            sequencer_.indexProject = nullptr;
        }
        for (std::size_t i = 0; i < file.songs.size() && i < project_.songs.size(); ++i) {
            AllFile::SongSteps const& from = file.songs[i];
            Song& song = project_.songs[i];
            song.name = from.name.empty() ? numberedName("Song", static_cast<int>(i + 1)) : from.name;
            for (AllFile::SongSteps::Step const& step : from.steps) {
                auto const found = ids.find(step.sequence);
                if (found == ids.end())
                    continue;
                SongStep out;
                out.seq = found->second;
                out.rep = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(step.repeats, 1, 99));
                song.steps.push_back(out);
            }
            song.loop = !song.steps.empty() && from.loop;
            song.loopFirst =
                song.steps.empty() ? 0 : std::clamp<std::int32_t>(from.loopStep, 0, static_cast<std::int32_t>(song.steps.size()) - 1);
            song.loopLast = -1;
        }
        if (MainLink* link = mainScreen() ? mainLink() : nullptr)
            link->selectSequence(0, 0);
        else
            armTrack(project_.sequences.front().id, 0);
    }
    if (missing.empty())
        notify("Sequences loaded", std::to_string(file.sequences.size()));
    else
        showMessage("SEQUENCES LOADED", missingProgramsText(missing));
}

}  // namespace orvl
