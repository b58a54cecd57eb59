/*
 * Reads the maker's sample list into the project and produces the file stems and entries for
 * writing it back. Import returns a lookup from path and name to sample id, through which layers
 * find their samples. On export the stems are made for the whole project first, since each has to
 * differ from those before it, and every entry then takes its stem as both its name and its WAV
 * path.
 */
#include "files/xpj/XpjSamples.h"

#include <set>

#include "files/FileNames.h"
#include "files/xpj/XpjContainer.h"

namespace orvl {

using Json = nlohmann::json;

namespace detect {

// Index 13 gives "C# Natural Minor". Import finds a key by comparing against these texts and
// export writes them, so changing one affects both directions.
std::string stockKeyName(int index) {
    static char const* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (index < 0 || index > 23)
        return {};
    return std::string(kNotes[index % 12]) + (index < 12 ? " Major" : " Natural Minor");
}

}  // namespace detect

namespace {

void readEntry(Json const& entry, Project& project, XpjSampleLookup& lookup) {
    Sample& s = project.samples.emplace_back();
    s.id = project.newId();
    s.name = jsonString(entry, "name", "");
    s.file = jsonString(entry, "path", "");
    if (entry.is_object()) {
        auto meta = entry.find("metadata");
        if (meta != entry.end()) {
            s.root = jsonInt(*meta, "rootNote", 60);
            double const tempo = jsonNumber(*meta, "tempo", 0.0);
            // A tempo of 20 or less counts as none and is stored as 0; xpjSampleEntry writes 20
            // for a sample without one.
            s.bpm = tempo <= 20.0 ? 0.0 : tempo;
            std::string const key = jsonString(*meta, "key", "");
            // The key stays -1 when the text is missing or matches none of the 24 names.
            s.key = -1;
            for (int k = 0; k < 24 && !key.empty(); ++k)
                if (key == detect::stockKeyName(k)) {
                    s.key = k;
                    break;
                }
        }
    }
    // Empty texts stay out of the lookup, so a layer that names nothing does not find a sample
    // lacking a path or name.
    if (!s.file.empty())
        lookup[s.file] = s.id;
    if (!s.name.empty())
        lookup[s.name] = s.id;
}

bool endsSpaceOrDot(std::string const& s) { return !s.empty() && (s.back() == ' ' || s.back() == '.'); }

}  // namespace

XpjSampleLookup importXpjSamples(Json const& projectObject, Project& project) {
    XpjSampleLookup lookup;
    if (!projectObject.is_object())
        return lookup;
    auto it = projectObject.find("samples");
    if (it == projectObject.end() || it->is_null())
        return lookup;
    // Lists and objects are both walked by value; any other value that is not null is read as a
    // single entry.
    if (it->is_array() || it->is_object()) {
        for (Json const& entry : *it)
            readEntry(entry, project, lookup);
    } else {
        readEntry(*it, project, lookup);
    }
    return lookup;
}

std::map<std::uint32_t, std::string> xpjFileStems(Project const& project) {
    // With ".wav" added, a stem of 251 bytes makes a file name of 255.
    constexpr std::size_t kMaxStem = 251;
    std::map<std::uint32_t, std::string> stems;
    std::set<std::string> taken;
    for (Sample const& s : project.samples) {
        std::string base = s.name;
        for (char& c : base) {
            auto const b = static_cast<unsigned char>(c);
            if (b < 32 || b == '"' || b == '*' || b == '/' || b == ':' || b == '<' || b == '>' || b == '?' ||
                b == '\\' || b == '|')
                c = '_';
        }
        // The name "Kick/1. " becomes "Kick_1": the slash is replaced, then the trailing space and
        // dot go.
        while (endsSpaceOrDot(base))
            base.pop_back();
        if (base.empty())
            base = "sample";
        // Names the save itself uses for its passing files stay its own.
        if (foldFileName(base).rfind(".orvl-", 0) == 0)
            base[0] = '_';
        std::string candidate;
        // The first try has no suffix and later ones count from 2, so "Kick" and "kick" become
        // "Kick" and "kick 2". Only the folded form is compared; the stem keeps its own case.
        for (int n = 1;; ++n) {
            std::string suffix;
            if (n > 1)
                suffix.append(1, ' ').append(std::to_string(n));
            std::string cut = base;
            if (cut.size() + suffix.size() > kMaxStem) {
                // Room is left for the suffix, 249 bytes before " 2". The cut then moves back over
                // UTF-8 continuation bytes so that no character is split, and a space or dot it
                // lays bare is trimmed.
                std::size_t at = kMaxStem - suffix.size();
                while (at > 0 && (static_cast<unsigned char>(cut[at]) & 0xC0) == 0x80)
                    --at;
                cut.resize(at);
                while (cut.size() > 1 && endsSpaceOrDot(cut))
                    cut.pop_back();
            }
            candidate = cut + suffix;
            if (!taken.count(foldFileName(candidate)))
                break;
        }
        taken.insert(foldFileName(candidate));
        stems[s.id] = std::move(candidate);
    }
    return stems;
}

Json xpjSampleEntry(Json const& start, bool kept, Sample const& sample, std::string const& stem) {
    Json entry = start;
    if (!entry.is_object())
        entry = Json::object();
    entry["name"] = stem;
    entry["path"] = stem + ".wav";
    auto meta = entry.find("metadata");
    // Without a metadata object only the name and path are set; none is created.
    if (meta == entry.end() || !meta->is_object())
        return entry;
    // A bpm of 0 leaves a kept entry's tempo alone, so a kept 15 stays 15. A negative bpm, or 0 in
    // a new entry, is written as 20.
    if (sample.bpm > 0.0)
        (*meta)["tempo"] = sample.bpm;
    else if (sample.bpm < 0.0 || !kept)
        (*meta)["tempo"] = 20.0;
    (*meta)["rootNote"] = sample.root;
    // A kept entry retains its key text when the sample has no key, which also preserves a text
    // the import did not recognise. A new entry gets "C Major" instead.
    if (sample.key < 0 && kept)
        return entry;
    (*meta)["key"] = detect::stockKeyName(sample.key < 0 ? 0 : sample.key);
    // Clears the tuning that came with the template; a kept entry's own value stays.
    if (!kept && meta->contains("tune"))
        (*meta)["tune"] = 0.0;
    return entry;
}

}  // namespace orvl
