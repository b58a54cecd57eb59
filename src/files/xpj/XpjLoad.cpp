#include "files/xpj/XpjLoad.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "files/FileNames.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/Wav.h"
#include "files/legacy/Snd.h"
#include "files/xpj/CutSave.h"
#include "files/xpj/SaveLeftovers.h"
#include "files/xpj/XpjFiles.h"
#include "files/xpj/XpjSamples.h"
#include "platform/Log.h"
#include "platform/SystemProbes.h"

namespace orvl {

namespace fs = std::filesystem;

namespace snd {
bool readFile(std::string const& path, SampleAudio& audio) { return read(path, audio, nullptr); }
}  // namespace snd

namespace {

constexpr char kDataSuffix[] = "_[ProjectData]";

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endsWith(std::string const& s, std::string const& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isRegular(fs::directory_entry const& e) {
    std::error_code ec;
    auto type = e.symlink_status(ec).type();
    if (ec || type == fs::file_type::symlink || type == fs::file_type::none)
        type = e.status(ec).type();
    return !ec && type == fs::file_type::regular;
}

bool regularFile(std::string const& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A single plain file name: no folder part and not "." or "..".
bool singleName(std::string const& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

// A save cut off here is settled as the folder shows it: the old project
// stands again with its samples (or the new one, whole, when only the
// clean-up was cut off). A backup beside a sample it no longer knows to be
// of a replaced save stays: the project file may have been renamed away from
// the temporary that named its save. What it could not settle is in doubt.
CutSaveDoubt recover(Project const& project, fs::path const& folder) {
    CutSaveLook look;
    std::set<std::string> keep;
    for (Sample const& s : project.samples) {
        std::string fileName = fs::path(s.file).filename().string();
        if (s.file.empty() || fileName.empty())
            fileName = s.name.empty() ? std::string() : s.name + ".wav";
        // A downloaded project's names must not move files elsewhere.
        if (!singleName(fileName))
            continue;
        keep.insert(foldFileName(fileName));
        look.targets.push_back(fileName);
    }
    look.mayRemove = [&keep](std::string const& n) { return !keep.count(foldFileName(n)); };
    SaveCard const card(folder.string());
    CutSaveDoubt doubt;
    if (settleCutSave(folder.string(), look, saveLeftovers().fileOps(), &doubt) == CutSaveEnd::unsettled)
        logLine("load: a save cut off in %s could not be settled yet: %s", folder.string().c_str(),
                doubt.wholeFolder ? "its samples are not read"
                : doubt.names.empty() ? "its samples are whole"
                                      : "the samples it could not put back are not read");
    return doubt;
}

using FolderIndex = std::unordered_map<std::string, std::string>;

FolderIndex indexFolder(fs::path const& folder, bool deep) {
    FolderIndex index;
    std::error_code ec;
    if (!deep) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (isRegular(*it))
                index.emplace(lowerAscii(it->path().filename().string()), it->path().string());
        return index;
    }
    std::vector<fs::path> deeper;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isRegular(*it))
            continue;
        if (it.depth() == 0)
            index.emplace(lowerAscii(it->path().filename().string()), it->path().string());
        else
            deeper.push_back(it->path());
    }
    for (fs::path const& p : deeper)
        index.emplace(lowerAscii(p.filename().string()), p.string());
    return index;
}

bool fits(std::string const& path, std::uint64_t allowance) {
    std::uint64_t const need = mem::fileAudioBytes(path);
    std::uint64_t const have = mem::available();
    return need <= have + allowance || have + allowance < have;
}

}  // namespace

std::uint64_t loadProjectAudio(Project& project, std::string const& folderText, AudioPool& pool,
                               std::atomic<float>* progress, std::uint64_t* skipped, std::uint64_t allowance,
                               std::vector<MissingFile>* missing) {
    fs::path const folder(folderText);
    bool const dataFolder = endsWith(folder.filename().string(), kDataSuffix);
    CutSaveDoubt doubt;
    if (dataFolder) {
        // What the record knows of a save cut off here is settled first,
        // and no sweep runs in the folder while the recovery does.
        SaveLeftovers::Claim const claim(saveLeftovers(), storage::normalPath(folderText));
        doubt = recover(project, folder);
    }
    // A file a cut-off save may have put under a sample's name is never
    // read as that sample's: it is out of reach until the save is settled.
    auto const inDoubt = [&](std::string const& path) {
        if (!doubt.wholeFolder && doubt.names.empty())
            return false;
        fs::path const p(path);
        if (doubt.wholeFolder)
            return pathInside(path, folderText);
        return storage::normalPath(p.parent_path().string()) == storage::normalPath(folderText) &&
               doubt.names.count(foldFileName(p.filename().string())) > 0;
    };
    FolderIndex const index = indexFolder(folderText.empty() ? fs::path(".") : folder, dataFolder);

    std::uint64_t stored = 0;
    std::set<std::string> told;  // samples sharing a file name it once
    std::size_t const n = project.samples.size();
    std::size_t i = 0;
    for (Sample& s : project.samples) {
        if (progress)
            progress->store(static_cast<float>(i) / static_cast<float>(n));
        ++i;
        SampleAudio audio;
        bool loaded = false;
        bool refused = false;
        bool tried = false;  // a file was there to decode
        bool cut = false;    // the WAV that loaded held less than its header said
        std::string found;   // the file the folder's index gave
        auto refuse = [&](std::string const& path) {
            if (skipped)
                ++*skipped;
            s.file = path;
            refused = true;
        };
        if (!s.file.empty()) {
            fs::path const p(s.file);
            // Relative paths lie in the sample folder, never the working
            // folder; absolute ones only in the sample folder or a storage root.
            std::string direct;
            if (p.is_absolute())
                direct = s.file;
            else if (!folderText.empty())
                direct = (folder / p).string();
            if (!direct.empty() && !inDoubt(direct) && regularFile(direct) && pathAllowed(direct, {&folderText})) {
                if (!fits(direct, allowance))
                    refuse(direct);
                else
                    loaded = readWav(direct, audio, &cut);
                tried = true;
            }
        }
        if (!loaded && !refused) {
            audio = SampleAudio();
            std::string const last = fs::path(s.file).filename().string();
            for (std::string const& key : {last.empty() ? std::string() : lowerAscii(last),
                                           s.name.empty() ? std::string() : lowerAscii(s.name) + ".wav",
                                           s.name.empty() ? std::string() : lowerAscii(s.name) + ".snd"}) {
                if (key.empty())
                    continue;
                auto it = index.find(key);
                if (it != index.end()) {
                    found = it->second;
                    break;
                }
            }
            if (!found.empty() && inDoubt(found))
                found.clear();
            if (!found.empty()) {
                tried = true;
                if (!fits(found, allowance))
                    refuse(found);
                else if (found.size() > 3 && lowerAscii(found.substr(found.size() - 4)) == ".snd")
                    loaded = snd::readFile(found, audio);
                else
                    loaded = readWav(found, audio, &cut);
            }
        }
        if (!loaded) {
            if (missing && !refused && !s.file.empty() && told.insert(s.file).second)
                missing->push_back({s.file, tried});
            continue;
        }
        if (cut && missing) {
            // Named as the project names it, or as found for a sample that names no file.
            std::string const named = s.file.empty() ? fs::path(found).filename().string() : s.file;
            if (told.insert(named).second)
                missing->push_back({named, false, true});
        }
        s.rate = audio.rate;
        s.ch = audio.channels;
        s.frames = audio.frames();
        if (s.slices.empty() && !audio.slicesFromSmpl())
            takeWavSlices(s, audio);
        if (!s.sliceEnds.empty())
            s.sliceEnds.resize(s.slices.size(), 0);
        pool.put(s.id, std::make_shared<SampleAudio const>(std::move(audio)));
        ++stored;
    }
    if (progress)
        progress->store(1.0f);

    std::unordered_map<std::uint32_t, std::uint64_t> frames;
    for (Sample const& s : project.samples)
        if (SampleAudio const* a = pool.get(s.id))
            frames[s.id] = a->frames();
    for (Program& program : project.programs)
        for (Pad& pad : program.pads)
            for (Layer& layer : pad.layers) {
                auto it = frames.find(layer.sample);
                if (it != frames.end() && layer.sliceStart == 0 && layer.sliceEnd >= it->second)
                    layer.sliceEnd = 0;
            }
    return stored;
}

void logMissingFiles(std::string const& project, std::vector<MissingFile> const& missing) {
    if (missing.empty())
        return;
    auto const cut = static_cast<std::size_t>(
        std::count_if(missing.begin(), missing.end(), [](MissingFile const& f) { return f.cutShort; }));
    std::size_t const notFound = missing.size() - cut;
    // Bounded: a project moved without its folder can miss hundreds.
    constexpr std::size_t kNamed = 10;
    std::string names;
    for (std::size_t i = 0; i < missing.size() && i < kNamed; ++i) {
        if (i > 0)
            names += ", ";
        names += missing[i].file;
        if (missing[i].unreadable)
            names += " (unreadable)";
        else if (missing[i].cutShort && notFound > 0)
            names += " (cut short)";
    }
    if (missing.size() > kNamed)
        names += " and " + std::to_string(missing.size() - kNamed) + " more";
    // A file cut short was found: it is counted apart, never as not found.
    std::string counts;
    auto files = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " sample file" : " sample files"); };
    if (notFound > 0)
        counts = files(notFound) + " not found" + (cut > 0 ? ", " + std::to_string(cut) + " cut short" : "");
    else
        counts = files(cut) + " cut short";
    logLine("project: %s in %s: %s", counts.c_str(), project.c_str(), names.c_str());
}

}  // namespace orvl
