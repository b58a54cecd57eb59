// MPC1000/2500 project folders: a .prj list of the project's files or an
// .all file with its sequences and songs, beside .pgm programs and .wav or
// .snd samples.

#include <algorithm>
#include <filesystem>
#include <map>

#include "files/legacy/AllFile.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/LegacyImport.h"

namespace orvl {

namespace fs = std::filesystem;

// Works out first which ALL file, programs and samples to load, then reads the ALL file before
// anything else is loaded: its sequence count belongs in the step total, and a bad one ends the
// import with its error and `ok` still false. Songs come after the sequences because their steps
// need the new ids.
void importMpc1000Project(std::string const& path, LegacyImport& import) {
    LegacyProject& r = import.result;
    fs::path const folder = fs::path(path).parent_path();
    FolderListing const listing = listFolderNoCase(folder);
    std::string allPath;
    std::vector<std::string> programs;
    std::vector<std::string> samples;

    if (lowerExtension(path) == ".prj") {
        // A list that cannot be read names nothing.
        std::vector<std::uint8_t> const text = readFileBytes(path.c_str());
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = at;
            while (end < text.size() && text[end] != '\n')
                ++end;
            std::string line(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end));
            // Steps over the line break; a last line without one is read as well.
            at = end + 1;
            // Drops the carriage return of CR LF line ends and trailing spaces, which would keep
            // the name from matching the listing.
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
                line.pop_back();
            std::string const ext = lowerExtension(line);
            auto const found = listing.find(toLower(line));
            if (found == listing.end()) {
                if (!line.empty() && ext != ".ipt")
                    r.missing.push_back(line);
                continue;
            }
            // Of several ALL files in the list the last one found is used.
            if (ext == ".all")
                allPath = found->second;
            else if (ext == ".pgm")
                programs.push_back(found->second);
            else if (ext == ".wav" || ext == ".snd")
                samples.push_back(found->second);
        }
        // Also true when the list was unreadable or none of its programs and ALL files are in the
        // folder. Samples already found stay in the list.
        if (allPath.empty() && programs.empty()) {
            // A list naming only samples: the folder's programs and its usual ALL file.
            r.missing.clear();
            if (auto it = listing.find("all_seqs&songs.all"); it != listing.end())
                allPath = it->second;
            programs = filesWithExtension(listing, ".pgm");
        }
    } else {
        allPath = path;
        programs = filesWithExtension(listing, ".pgm");
    }

    AllFile all;
    if (!allPath.empty()) {
        all = readMpc1000All(allPath);
        if (!all.ok) {
            r.error = all.error;
            return;
        }
    }
    import.total = static_cast<std::int32_t>(programs.size() + samples.size() + all.sequences.size() + 1);
    for (std::string const& program : programs)
        legacyLoadProgram(import, program);
    for (std::string const& sample : samples)
        legacyLoadSample(import, sample);

    // From the sequence number used in the ALL file to the id given in this project.
    std::map<std::uint32_t, std::uint32_t> ids;
    for (AllFile::Entry& entry : all.sequences) {
        import.tick();
        // An id of 0 means the sequence was not adopted; song steps that name its number are then
        // left out.
        if (std::uint32_t const id = legacyAdoptSequence(import, std::move(entry.file)))
            ids[entry.number] = id;
    }
    // Fills songs the project already has and adds none, so songs beyond that count are dropped.
    for (std::size_t i = 0; i < all.songs.size() && i < r.project.songs.size(); ++i) {
        AllFile::SongSteps const& from = all.songs[i];
        Song& song = r.project.songs[i];
        song.name = from.name.empty() ? "Song" : from.name;
        // Repeats are held to 1..99: 0 becomes 1 and 120 becomes 99.
        for (AllFile::SongSteps::Step const& step : from.steps)
            if (auto it = ids.find(step.sequence); it != ids.end())
                song.steps.push_back({it->second, static_cast<std::uint16_t>(std::clamp<std::uint32_t>(step.repeats, 1, 99))});
    }
    finishLegacyProject(import, legacyFolderName(folder), true);
}

}  // namespace orvl
