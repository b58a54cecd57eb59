// Feeds arbitrary bytes to the ALL file readers as a file in a scratch
// folder; checks the record holds together, then adopts every sequence into
// a project and checks the project's limits and ids.

#include <cstdint>
#include <set>
#include <string>

#include "FuzzScratch.h"
#include "files/legacy/AdoptSequence.h"
#include "files/legacy/AllFile.h"

namespace {

using namespace orvl;

void check(bool ok, char const* what) { fuzz::check(ok, "all fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const dir = fuzz::scratchDir("allfuzz");
    std::string const path = dir + "/IN.ALL";
    if (!fuzz::writeInput(path, data, size))
        return 0;
    AllFile all = readSequencesAll(path);
    check(all.ok == all.error.empty(), "ok and error disagree");
    for (AllFile::SongSteps const& song : all.songs) {
        check(!song.steps.empty() && song.loopStep >= 0, "a song without steps or with a negative loop");
        for (auto const& step : song.steps)
            check(step.repeats >= 1, "a step that never plays");
    }
    Project project;
    project.addProgram("Program 01", ProgramType::Drum);
    std::vector<std::string> missing;
    for (AllFile::Entry& entry : all.sequences) {
        SequenceFile& file = entry.file;
        check(file.ok, "a sequence kept that failed");
        check(file.format == SeqFormat::Mpc3000Seq || file.format == SeqFormat::Mpc1000Seq, "a sequence of no ALL format");
        // The App cuts a read sequence to the model's track limit before adopting it.
        if (file.sequence.tracks.size() > static_cast<std::size_t>(kMaxTracks))
            file.sequence.tracks.resize(kMaxTracks);
        std::uint32_t const before = project.lastId;
        std::uint32_t const id = adoptSequenceFile(project, std::move(file), &missing, 1);
        check(id == before + 1 && project.sequences.back().id == id, "the sequence's id");
        Sequence const& seq = project.sequences.back();
        check(!seq.name.empty() && !seq.tracks.empty() && seq.tracks.size() <= static_cast<std::size_t>(kMaxTracks), "the adopted tracks");
        for (Track const& t : seq.tracks) {
            check(t.id > before && t.id <= project.lastId, "a track's id");
            check(t.program == 0 || project.findProgram(t.program), "a track playing no program of the project");
            if (t.type == 0)
                for (NoteEvent const& n : t.events)
                    check(n.n < 128, "a drum note that is no pad");
        }
    }
    std::set<std::string> const once(missing.begin(), missing.end());
    check(once.size() == missing.size(), "a missing program listed twice");
    return 0;
}
