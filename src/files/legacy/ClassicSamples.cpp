/*
 * Resolves the sample names of a classic program to files and loads their audio into the project.
 * A folder is first listed into an index of lower-cased file names, which every load then searches
 * and may extend. Loading adds the sample record first, then finds the file, checks memory,
 * decodes it and derives trim, loop and slice points. Failures are noted in the ProgramFile and
 * not thrown, so one bad name does not stop the rest.
 */
#include "files/legacy/ClassicSamples.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "files/Wav.h"
#include "files/legacy/Snd.h"
#include "platform/RegularFile.h"
#include "platform/SystemProbes.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSndHeadBytes = 19;  // enough for the name field of every form

bool endsWith(std::string const& s, char const* tail) {
    std::size_t const n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The pointer leads into the index itself and lasts as long as that entry does.
std::string const* findFile(ClassicSampleIndex const& index, std::string const& key) {
    auto it = index.files.find(key);
    return it == index.files.end() ? nullptr : &it->second;
}

// The names stored in the folder's .SND headers, read once per program.
void readSndNames(ClassicSampleIndex& index) {
    // Set before the scan, so a folder that yields no names is not scanned again for the next
    // unmatched name.
    index.sndNamesRead = true;
    for (auto const& [key, path] : index.files) {
        if (key.size() <= 3 || !endsWith(key, ".snd"))
            continue;
        std::FILE* f = openRegularStream(path.c_str());
        if (!f)
            continue;
        unsigned char head[kSndHeadBytes];
        bool const whole = std::fread(head, 1, sizeof head, f) == sizeof head;
        std::fclose(f);
        // A file shorter than the head, or with another first byte, is passed over. When two
        // headers hold the same name, emplace keeps the path met first.
        if (whole && head[0] == 1)
            index.sndNames.emplace(toLower(snd::nameField(head + 2)), path);
    }
}

// Expects a lower-cased key. File names come before header names, .snd before .wav, and the cut
// name last: "longsnarehit" ends up trying "longsnar.snd".
std::string const* findSampleFile(ClassicSampleIndex& index, std::string const& key) {
    if (std::string const* p = findFile(index, key + ".snd"))
        return p;
    if (std::string const* p = findFile(index, key + ".wav"))
        return p;
    if (!index.sndNamesRead)
        readSndNames(index);
    if (auto it = index.sndNames.find(key); it != index.sndNames.end())
        return &it->second;
    // The machines cut names to eight characters in file names.
    if (key.size() > 8) {
        std::string const shortKey = key.substr(0, 8);
        if (std::string const* p = findFile(index, shortKey + ".snd"))
            return p;
        if (std::string const* p = findFile(index, shortKey + ".wav"))
            return p;
    }
    return nullptr;
}

// Needs s.frames set. An end of 0 means the sample's last frame. The loop is counted back from the
// end: 1000 frames with a loop length of 300 loop from 700.
void takeSndPoints(Sample& s, snd::Info const& info, ClassicSampleRef& ref) {
    s.start = std::min<std::uint64_t>(info.start, s.frames);
    s.end = info.end > 0 && info.end < s.frames ? info.end : 0;
    if (info.loopMode != 0 && info.loopLength != 0) {
        std::uint64_t const end = s.end == 0 ? s.frames : s.end;
        s.loopAt = info.loopLength < end ? end - info.loopLength : 0;
        s.lm = 1;
    }
    ref.tune = info.tune;
    // A level of 0 gives full gain, not silence.
    ref.gain = info.level > 0 ? static_cast<float>(info.level) / 100.0f : 1.0f;
}

void takeWavPoints(Sample& s, SampleAudio const& audio) {
    if (audio.fileLoopStart >= 0) {
        s.loopAt = static_cast<std::uint64_t>(audio.fileLoopStart);
        s.lm = 1;
        // The file's loop end is the last frame played, the sample's end is one past it: 899 of
        // 1000 frames becomes 900, while 999 leaves the end as it was.
        if (audio.fileLoopEnd >= 0 && static_cast<std::uint64_t>(audio.fileLoopEnd) + 1 < s.frames)
            s.end = static_cast<std::uint64_t>(audio.fileLoopEnd) + 1;
    }
    if (!audio.slicesFromSmpl())
        takeWavSlices(s, audio);
    // Comes after the slices are taken, because a region trims only a sample without them. It
    // replaces an end set by the loop.
    if (audio.fileRegionStart >= 0 && s.slices.empty()) {
        s.start = std::min<std::uint64_t>(static_cast<std::uint64_t>(audio.fileRegionStart), s.frames);
        s.end = audio.fileRegionEnd >= 0 && static_cast<std::uint64_t>(audio.fileRegionEnd) < s.frames
                    ? static_cast<std::uint64_t>(audio.fileRegionEnd)
                    : 0;
    }
}

}  // namespace

std::string toLower(std::string s) {
    // tolower is undefined for negative values, hence the cast for bytes above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

ClassicSampleIndex indexSampleFolder(std::string const& folder) {
    ClassicSampleIndex index;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        // An error code of its own, so an entry that cannot be examined does not end the listing.
        std::error_code sec;
        if (fs::is_regular_file(it->path(), sec))
            index.files[toLower(it->path().filename().string())] = it->path().string();
    }
    return index;
}

// The sample stays in the project even when loading fails, so the returned id can always be
// referred to.
ClassicSampleRef loadClassicSample(ProgramFile& file, ClassicSampleIndex& index, std::string const& name) {
    Sample& s = file.project.samples.emplace_back();
    s.id = file.project.newId();
    s.name = name;
    ClassicSampleRef ref;
    ref.sampleId = s.id;

    std::string const* found = findSampleFile(index, toLower(name));
    if (!found) {
        file.missing.push_back(name);
        return ref;
    }
    std::string const path = *found;
    // Checked before decoding. The name is then not listed as missing.
    if (mem::available() < mem::fileAudioBytes(path)) {
        file.lowMemory = true;
        return ref;
    }
    auto audio = std::make_shared<SampleAudio>();
    bool const isSnd = toLower(fs::path(path).extension().string()) == ".snd";
    snd::Info info;
    bool cut = false;
    if (!(isSnd ? snd::read(path, *audio, &info) : readWav(path, *audio, &cut))) {
        file.missing.push_back(name);
        return ref;
    }
    if (cut)
        file.cutShort.push_back(fs::path(path).filename().string());
    s.file = path;
    // The point functions below clamp against s.frames, so these come first.
    s.rate = audio->rate;
    s.ch = audio->channels;
    s.frames = audio->frames();
    if (isSnd)
        takeSndPoints(s, info, ref);
    else
        takeWavPoints(s, *audio);
    // Points that leave nothing to play lose their start: 500 to 400 becomes 0 to 400.
    std::uint64_t const end = s.end == 0 ? s.frames : s.end;
    if (end <= s.start)
        s.start = 0;
    file.audio[s.id] = std::move(audio);
    return ref;
}

}  // namespace orvl
