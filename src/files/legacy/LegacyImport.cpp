/*
 * Builds one project from the files of an older one: lists the folder, loads programs, samples and
 * sequences into the result, then completes it. The functions share their state through the
 * LegacyImport they are given, which refers to the result being filled and counts the steps. A
 * program or sample load counts one step whether it succeeds or not, while adopting a sequence
 * counts none and leaves that to its caller. A file that cannot be loaded is noted in the result
 * and the import goes on. Programs go before loose samples, because a sample whose name the
 * project already has is passed over.
 */
#include "files/legacy/LegacyImport.h"

#include <algorithm>
#include <memory>

#include "files/Wav.h"
#include "files/legacy/AdoptSequence.h"
#include "files/legacy/AddProgramFile.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/ProgramDispatch.h"
#include "files/legacy/Snd.h"
#include "platform/SystemProbes.h"

namespace orvl {

namespace fs = std::filesystem;

// The divisor is held to at least 1, so a total of 0 cannot divide by zero. The cap leaves 1.0 to
// finishLegacyProject: 3 of 12 steps store 0.25, 12 of 12 store 0.99.
void LegacyImport::tick() {
    ++done;
    if (progress)
        progress->store(std::min(static_cast<float>(done) / static_cast<float>(std::max(total, 1)), 0.99f));
}

FolderListing listFolderNoCase(fs::path const& folder) {
    FolderListing listing;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    // An error while stepping ends the loop and keeps the files listed so far.
    for (fs::directory_iterator const end; !ec && it != end; it.increment(ec)) {
        std::string const name = it->path().filename().string();
        if (name.size() >= 2 && name[0] == '.' && name[1] == '_')
            continue;
        std::error_code tec;
        // Looks at the entry itself first; the second look follows links and also runs when the
        // first could not tell the type.
        fs::file_type type = it->symlink_status(tec).type();
        if (tec || type == fs::file_type::none || type == fs::file_type::unknown || type == fs::file_type::symlink) {
            std::error_code sec;
            type = fs::status(it->path(), sec).type();
        }
        if (type != fs::file_type::regular)
            continue;
        listing.emplace(toLower(name), it->path().string());
    }
    return listing;
}

std::string lowerExtension(std::string const& name) { return toLower(fs::path(name).extension().string()); }

std::vector<std::string> filesWithExtension(FolderListing const& listing, std::string const& extension) {
    std::vector<std::string> out;
    for (auto const& [key, path] : listing)
        if (lowerExtension(key) == extension)
            out.push_back(path);
    return out;
}

std::uint32_t legacyTakeProgram(LegacyImport& import, ProgramFile&& file) {
    LegacyProject& r = import.result;
    // Counts at least one, so a program with an empty sample list still shows as skipped. Its
    // missing and cut-short names are not passed on.
    if (file.lowMemory) {
        r.lowMemorySkipped += std::max<std::uint64_t>(file.project.samples.size(), 1);
        return 0;
    }
    r.missing.insert(r.missing.end(), file.missing.begin(), file.missing.end());
    for (std::string& name : file.cutShort)
        if (std::find(r.cutShort.begin(), r.cutShort.end(), name) == r.cutShort.end())
            r.cutShort.push_back(std::move(name));
    return addProgramFile(r.project, r.audio, std::move(file));
}

void legacyLoadProgram(LegacyImport& import, std::string const& path) {
    ProgramFile file = readProgramFile(path, nullptr);
    import.tick();
    if (!file.ok) {
        import.result.missing.push_back(fs::path(path).filename().string());
        return;
    }
    legacyTakeProgram(import, std::move(file));
}

void legacyLoadSample(LegacyImport& import, std::string const& path) {
    import.tick();
    LegacyProject& r = import.result;
    std::string const stem = fs::path(path).stem().string();
    std::string const folded = toLower(stem);
    // Samples that came with a program count too. After "KICK.snd", a file "Kick.wav" is not
    // loaded.
    for (Sample const& s : r.project.samples)
        if (toLower(s.name) == folded)
            return;
    // Never decode what cannot fit: the check costs a look at the file's head.
    if (mem::available() < mem::fileAudioBytes(path)) {
        ++r.lowMemorySkipped;
        return;
    }
    auto audio = std::make_shared<SampleAudio>();
    bool cut = false;
    bool const read = lowerExtension(path) == ".snd" ? snd::read(path, *audio) : readWav(path, *audio, &cut);
    if (!read) {
        r.missing.push_back(fs::path(path).filename().string());
        return;
    }
    if (cut)
        r.cutShort.push_back(fs::path(path).filename().string());
    Sample& s = r.project.samples.emplace_back();
    s.id = r.project.newId();
    s.name = stem;
    s.rate = audio->rate;
    s.ch = audio->channels;
    s.frames = audio->frames();
    if (!audio->fileSliceStarts.empty() && !audio->slicesFromSmpl())
        takeWavSlices(s, *audio);
    // The file's region is used only when no slices were taken.
    if (s.slices.empty() && audio->fileRegionStart >= 0) {
        s.start = std::min<std::uint64_t>(static_cast<std::uint64_t>(audio->fileRegionStart), s.frames);
        // An end that is absent or not below the frame count is stored as 0: with 1000 frames, 900
        // stays 900 and 1000 becomes 0.
        s.end = audio->fileRegionEnd >= 0 && static_cast<std::uint64_t>(audio->fileRegionEnd) < s.frames
                    ? static_cast<std::uint64_t>(audio->fileRegionEnd)
                    : 0;
    }
    // Comes last, since the move empties `audio`, which the lines above still read.
    r.audio.put(s.id, std::move(audio));
}

std::uint32_t legacyAdoptSequence(LegacyImport& import, SequenceFile&& file) {
    Project& project = import.result.project;
    if (project.sequences.size() >= static_cast<std::size_t>(kMaxSequences))
        return 0;
    clampTracks(file);
    return adoptSequenceFile(project, std::move(file), nullptr, 0);
}

void finishLegacyProject(LegacyImport& import, std::string const& projectName, bool assignDrumProgram) {
    Project& p = import.result.project;
    p.name = projectName;
    if (p.sequences.empty()) {
        Sequence& s = p.addSequence("Sequence 01");
        Track& t = s.tracks.emplace_back();
        t.id = p.newId();
        t.name = "Track 01";
    }
    for (Sequence const& s : p.sequences)
        if (s.bpm > 0) {
            p.bpm = s.bpm;
            break;
        }
    std::uint32_t drum = 0;
    for (Program const& program : p.programs)
        if (program.type == ProgramType::Drum) {
            drum = program.id;
            break;
        }
    // Without a drum program `drum` is 0 and the tracks stay as they were.
    if (assignDrumProgram)
        for (Sequence& s : p.sequences)
            for (Track& t : s.tracks)
                if (t.program == 0 && t.type == 0)
                    t.program = drum;
    if (import.progress)
        import.progress->store(1.0f);
    import.result.ok = true;
}

std::string legacyFolderName(fs::path const& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        p = folder;
    // "/a/b/." becomes "/a/b/", which has no last component, so the parent step gives "/a/b" and
    // the name "b".
    p = p.lexically_normal();
    if (!p.has_filename())
        p = p.parent_path();
    return p.filename().string();
}

}  // namespace orvl
