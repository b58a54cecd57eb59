/*
 * Supports saving and deleting sequences: it guesses a format from a file name, runs the save
 * through a writer passed in, and words the messages and questions. It writes no file and deletes
 * nothing itself.
 */
#include "screens/sequence/SeqSave.h"

#include <cctype>

namespace orvl {

// Only the text from the last dot counts, so "take.1.MID" gives 1. The numbers follow the order of
// kSeqSaveFormats.
int seqSaveFormatGuess(std::string const& fileName) {
    std::size_t const dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return 0;
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mid" ? 1 : ext == ".seq" ? 2 : 0;
}

// The sequence is looked up by id in the copy. An empty writer is caught first, since calling an
// empty std::function throws, and result is filled on each path.
bool runSeqSave(Project const& copy, std::uint32_t sequenceId, std::string const& path, SeqFormat format,
                SeqWriter const& write, SeqSaveResult& result) {
    Sequence const* s = copy.findSequence(sequenceId);
    if (!s) {
        result = {false, "the sequence is gone", 0};
        return false;
    }
    if (!write) {
        result = {false, "no writer for this format", 0};
        return false;
    }
    result = write(copy, *s, path, format);
    return result.ok;
}

std::string seqLeftOutText(int notes, SeqFormat format) {
    return std::to_string(notes) + (notes == 1 ? " note" : " notes") + " left out (" + seqFormatName(format) + ").";
}

// A track whose program can't be found gets only the first sentence.
std::string deleteTrackQuestion(Project const& project, Track const& track) {
    std::string text = "Delete " + track.name + "?";
    if (Program const* p = project.findProgram(track.program))
        text += " Its program (" + p->name + ") stays.";
    return text;
}

std::string deleteSequenceQuestion(Project const& project, Sequence const& sequence) {
    int steps = 0;
    for (Song const& song : project.songs)
        for (SongStep const& step : song.steps)
            if (step.seq == sequence.id)
                ++steps;
    std::string text = "Delete " + sequence.name + "?";
    if (steps > 0)
        text += " Its song steps go too.";
    return text;
}

}  // namespace orvl
