/*
 * Moves read sequences into a project and translates what their events point at.
 * `adoptSequenceFile` settles each track's program first, because that decides whether event
 * numbers stay notes or become pads. `adoptAllSequences` runs it for every sequence it takes,
 * recording which new id each file number received, and then rebuilds the songs from that table.
 */
#include "files/legacy/AdoptSequence.h"

#include <algorithm>
#include <map>

#include "files/legacy/ClassicFormat.h"
#include "model/ProjectEdits.h"

namespace orvl {

namespace {

constexpr std::uint16_t kNoteBit = 0x4000;

// Note 36 is pad 0 and 60 is pad 24; lower notes wrap within 7 bits, so 35 becomes pad 127.
std::uint16_t offsetPad(unsigned note) { return static_cast<std::uint16_t>((note - 36u) & 0x7Fu); }

// The program's own table decides when there is one, and the fixed MPC2000 table is consulted only
// without a program. The first pad with the note wins, and a note in neither place falls back to
// the plain offset.
std::uint16_t padOfNote(Program const* program, bool fromMpc, unsigned note) {
    if (program) {
        for (std::size_t k = 0; k < program->padNotes.size(); ++k)
            if (program->padNotes[k] == note)
                return static_cast<std::uint16_t>(k);
    } else if (fromMpc) {
        for (std::size_t k = 0; k < kMpc2000PadNotes.size(); ++k)
            if (kMpc2000PadNotes[k] == note)
                return static_cast<std::uint16_t>(k);
    }
    return offsetPad(note);
}

Program const* programNamed(Project const& project, std::string const& name) {
    for (Program const& program : project.programs)
        if (program.name == name)
            return &program;
    return nullptr;
}

}  // namespace

std::uint32_t adoptSequenceFile(Project& project, SequenceFile&& file, std::vector<std::string>* missing,
                                unsigned currentProgram) {
    Sequence sequence = std::move(file.sequence);
    if (sequence.name.empty())
        sequence.name = "Sequence";
    sequence.id = project.newId();
    for (std::size_t i = 0; i < sequence.tracks.size(); ++i) {
        Track& track = sequence.tracks[i];
        track.id = project.newId();
        std::string const noName;
        std::string const& wanted = i < file.trackPrograms.size() ? file.trackPrograms[i] : noName;
        bool const pads = i < file.trackPads.size() && file.trackPads[i];
        Program const* program = nullptr;
        if (!wanted.empty()) {
            program = programNamed(project, wanted);
            // The linear search keeps each missing name in the list once, even when several tracks
            // or sequences ask for it.
            if (!program && missing && std::find(missing->begin(), missing->end(), wanted) == missing->end())
                missing->push_back(wanted);
        } else if (file.useCurrentProgram && track.type != 2 && currentProgram != 0) {
            program = project.findProgram(currentProgram);
        }
        track.program = program ? program->id : 0;

        // For a program that plays notes the event numbers stay note numbers and only the marker
        // bit is removed.
        if (playsNotes(program)) {
            track.type = program->type == ProgramType::Midi ? 2 : 1;
            for (NoteEvent& note : track.events)
                note.n = static_cast<std::uint16_t>(note.n & ~kNoteBit);
        } else if (track.type != 2) {
            for (NoteEvent& note : track.events) {
                // On a track marked as holding pads, a number without the bit is a pad already,
                // and converting it again would move it to another one.
                if (pads && !(note.n & kNoteBit))
                    continue;
                // The marker is masked off before the lookup: 0x403C is note 60, which the plain
                // offset turns into pad 24.
                note.n = padOfNote(program, file.fromMpc, note.n & ~kNoteBit & 0xFFFFu);
            }
        }

        for (AutoEvent& event : track.automation) {
            // Negative targets are left as they are; the others are capped at 127 before use.
            if (event.tg < 0)
                continue;
            auto const p = static_cast<unsigned>(std::min<int>(event.tg, 127));
            bool const padTarget = event.p >= 8192 && event.p <= 24575;
            if (padTarget || playsNotes(program))
                event.tg = static_cast<std::int16_t>(p);
            else if (program)
                event.tg = static_cast<std::int16_t>(padOfNote(program, false, p));
            else
                event.tg = static_cast<std::int16_t>(offsetPad(p));
        }
    }
    if (sequence.tracks.empty()) {
        Track track;
        track.id = project.newId();
        track.name = numberedName("Track", 1);
        sequence.tracks.push_back(std::move(track));
    }
    std::uint32_t const id = sequence.id;
    project.sequences.push_back(std::move(sequence));
    return id;
}

void adoptAllSequences(Project& project, AllFile& file, std::vector<std::string>* missing,
                       unsigned currentProgram) {
    project.sequences.clear();
    // Each song is reset in place, so the project keeps its number of song slots.
    for (Song& song : project.songs)
        song = Song{};
    // From the number the file's songs use to the id given here. Sequences beyond the limit never
    // get in, so song steps naming them are dropped below.
    std::map<std::uint32_t, std::uint32_t> ids;
    for (AllFile::Entry& entry : file.sequences) {
        if (project.sequences.size() >= static_cast<std::size_t>(kMaxSequences))
            break;
        clampTracks(entry.file);
        ids[entry.number] = adoptSequenceFile(project, std::move(entry.file), missing, currentProgram);
    }
    if (project.sequences.empty()) {
        Sequence& only = project.addSequence(numberedName("Sequence", 1));
        Track& track = only.tracks.emplace_back();
        track.id = project.newId();
        track.name = numberedName("Track", 1);
    }
    for (Sequence& sequence : project.sequences)
        giveTrackIds(project, sequence);
    for (std::size_t i = 0; i < file.songs.size() && i < project.songs.size(); ++i) {
        AllFile::SongSteps const& from = file.songs[i];
        Song& song = project.songs[i];
        song.name = from.name.empty() ? numberedName("Song", static_cast<int>(i + 1)) : from.name;
        for (AllFile::SongSteps::Step const& step : from.steps) {
            auto const found = ids.find(step.sequence);
            if (found == ids.end())
                continue;
            SongStep out;
            out.seq = found->second;
            // Repeats are held to 1 through 99: 0 becomes 1 and 200 becomes 99.
            out.rep = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(step.repeats, 1, 99));
            song.steps.push_back(out);
        }
        song.loop = !song.steps.empty() && from.loop;
        // Dropped steps can leave the song shorter than the loop step assumes. With five steps, a
        // loop step of 4 and two steps dropped, it lands on 2, the last one left.
        song.loopFirst =
            song.steps.empty() ? 0 : std::clamp<std::int32_t>(from.loopStep, 0, static_cast<std::int32_t>(song.steps.size()) - 1);
        song.loopLast = -1;
    }
}

}  // namespace orvl
