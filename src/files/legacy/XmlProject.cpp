// Projects of the maker's older software in their XML form: the .xpj file
// and beside it the "_[ProjectData]" folder with the .xpm programs, .wav
// samples, .sxq sequences and the .xal file of sequence names and songs.

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>

#include "files/legacy/ClassicSamples.h"
#include "files/legacy/LegacyImport.h"
#include "files/legacy/SequenceDispatch.h"
#include "files/legacy/XmlMemory.h"

namespace orvl {

namespace fs = std::filesystem;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

constexpr std::uintmax_t kMaxXmlBytes = 67108864;  // 64 MiB

// Above the size limit, or more than its parsed tree could take of the memory
// left; a file whose size cannot be asked is simply loaded.
bool tooLarge(std::string const& path) {
    std::error_code ec;
    std::uintmax_t const size = fs::file_size(path, ec);
    return !ec && (size > kMaxXmlBytes || !xmlFitsMemory(size));
}

bool load(XMLDocument& doc, std::string const& path) {
    return !tooLarge(path) && loadXmlFile(doc, path);
}

// Gives null for a missing element as well as for one without text, so a FirstChildElement result
// can be passed straight in.
char const* textOf(XMLElement const* e) { return e && e->GetText() ? e->GetText() : nullptr; }

struct SeqEntry {
    std::int32_t number = 0;
    std::string name;
    bool operator<(SeqEntry const& o) const { return number != o.number ? number < o.number : name < o.name; }
};

// The leading decimal number of a file name as strtol reads it; 0 when none
// or when it does not fit.
std::int32_t leadingNumber(std::string const& name) {
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would spoil a good
    // number.
    errno = 0;
    char* end = nullptr;
    long const v = std::strtol(name.c_str(), &end, 10);
    // "12_b.sxq" gives 12; "b.sxq" and "-3.sxq" give 0, which the caller takes as no number.
    if (end == name.c_str() || errno == ERANGE || v < 0 || v > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Works in a fixed order: file list and tempo, sequence names, programs, samples, sequences,
// songs. Songs come last because their steps need the ids that the adopted sequences received.
// Only a project file that is too large or has no Project element ends the import with an error; a
// part that cannot be loaded later on does not stop the rest.
void importXmlProject(std::string const& path, LegacyImport& import) {
    LegacyProject& r = import.result;
    // Checked here rather than through load, so that a file too large gets its own error text.
    if (tooLarge(path)) {
        r.error = "project file too large";
        return;
    }
    XMLDocument xpj(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement const* root = nullptr;
    if (loadXmlFile(xpj, path))
        root = xpj.FirstChildElement("Project");
    if (!root) {
        r.error = "not an MPC project";
        return;
    }

    fs::path const file(path);
    // For demo.xpj the folder is demo_[ProjectData]; when it does not exist, the project's own
    // folder is listed instead.
    fs::path const data = file.parent_path() / (file.stem().string() + "_[ProjectData]");
    std::error_code dec;
    FolderListing const listing = listFolderNoCase(fs::is_directory(data, dec) ? data : file.parent_path());

    std::vector<std::string> programs;
    std::vector<std::string> samples;
    if (XMLElement const* list = root->FirstChildElement("FileList"))
        for (XMLElement const* e = list->FirstChildElement("File"); e; e = e->NextSiblingElement("File")) {
            std::string const text = textOf(e) ? textOf(e) : "";
            std::string const ext = lowerExtension(text);
            std::string turned = text;
            // Entries may use either slash. "Kits\Kick.WAV" gives the key "kick.wav", and with no
            // slash at all rfind's npos plus one is 0, which keeps the whole name.
            std::replace(turned.begin(), turned.end(), '\\', '/');
            std::string const key = toLower(turned.substr(turned.rfind('/') + 1));
            auto const found = listing.find(key);
            if (ext == ".xpm") {
                // These are passed over before the lookup, so they are not reported as missing
                // either.
                if (toLower(text).find(".audio.xpm") != std::string::npos)
                    continue;
                if (found != listing.end())
                    programs.push_back(found->second);
                else
                    r.missing.push_back(text.substr(text.rfind('/') + 1));
            } else if (ext == ".wav" && found != listing.end()) {
                samples.push_back(found->second);
            }
        }

    if (char const* bpm = textOf(root->FirstChildElement("BPM"))) {
        double const v = std::strtod(bpm, nullptr);
        // Text without a number reads as 0 and ends up at 20. NaN is replaced first because clamp
        // would return it unchanged.
        r.project.bpm = std::clamp(std::isnan(v) ? 0.0 : v, 20.0, 999.0);
    }

    // The first .xal file that loads names the sequences and holds the songs.
    std::vector<SeqEntry> seqs;
    // Must outlive the song loop at the end: songs points into this document's tree.
    XMLDocument xal(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement const* songs = nullptr;
    for (std::string const& xalPath : filesWithExtension(listing, ".xal")) {
        // A file that fails to load gives way to the next one, while one that loads ends the
        // search even when it lacks the expected elements.
        if (!load(xal, xalPath))
            continue;
        XMLElement const* object = xal.FirstChildElement("MPCVObject");
        XMLElement const* all = object ? object->FirstChildElement("AllSeqSamps") : nullptr;
        if (all) {
            songs = all->FirstChildElement("Songs");
            if (XMLElement const* list = all->FirstChildElement("Sequences"))
                for (XMLElement const* s = list->FirstChildElement("Sequence"); s;
                     s = s->NextSiblingElement("Sequence")) {
                    // A sequence with no Active element is taken; one that has it must say exactly
                    // "True".
                    XMLElement const* active = s->FirstChildElement("Active");
                    if (active && std::string_view(textOf(active) ? textOf(active) : "") != "True")
                        continue;
                    char const* name = textOf(s->FirstChildElement("Name"));
                    seqs.push_back({s->IntAttribute("number", 0), name ? name : ""});
                }
        }
        break;
    }
    // Without names from a .xal file the numbers come from the .sxq file names, and the empty name
    // lets each sequence keep the one readSequenceFile gave it.
    if (seqs.empty()) {
        std::map<std::int32_t, bool> seen;
        for (auto const& [key, found] : listing)
            if (lowerExtension(key) == ".sxq")
                if (std::int32_t const n = leadingNumber(key); n > 0 && !seen[n]) {
                    // 1.sxq and 01.sxq both say 1, which names only the first.
                    seen[n] = true;
                    seqs.push_back({n, ""});
                }
    }
    // Sequences are adopted in rising number, whatever order the list or the folder had.
    std::sort(seqs.begin(), seqs.end());

    import.total = static_cast<std::int32_t>(programs.size() + samples.size() + seqs.size() + 1);

    for (std::string const& program : programs) {
        XMLDocument xpm(true, tinyxml2::PRESERVE_WHITESPACE);
        XMLElement const* element = nullptr;
        // A program that is too large or does not parse leaves element null, has no type, and so
        // goes to legacyLoadProgram below.
        if (load(xpm, program))
            if (XMLElement const* object = xpm.FirstChildElement("MPCVObject"))
                element = object->FirstChildElement("Program");
        char const* type = element ? element->Attribute("type") : nullptr;
        char const* name = element ? textOf(element->FirstChildElement("ProgramName")) : nullptr;
        bool const plugin = type && std::string_view(type) == "Plugin";
        bool const midi = type && std::string_view(type) == "Midi";
        // Both the type and a name are needed here; a plugin or MIDI program without a name takes
        // the other branch.
        if ((plugin || midi) && name) {
            // The .xpm reader takes drum and keygroup programs only.
            r.project.addProgram(name, plugin ? ProgramType::Plugin : ProgramType::Midi);
            import.tick();
        } else {
            legacyLoadProgram(import, program);
        }
    }
    for (std::string const& sample : samples)
        legacyLoadSample(import, sample);

    std::map<std::int32_t, std::uint32_t> ids;
    for (SeqEntry const& entry : seqs) {
        // Entry 5 is looked up as "5.sxq". An entry whose file is absent or unreadable gets no id,
        // and song steps that refer to it are dropped later.
        auto const found = listing.find(std::to_string(entry.number) + ".sxq");
        if (found == listing.end())
            continue;
        SequenceFile read = readSequenceFile(found->second);
        if (!read.ok)
            continue;
        import.tick();
        if (!entry.name.empty())
            read.sequence.name = entry.name;
        // An id of 0 counts as not adopted and is not recorded.
        if (std::uint32_t const id = legacyAdoptSequence(import, std::move(read)))
            ids[entry.number] = id;
    }

    if (songs) {
        std::size_t i = 0;
        // Songs fill the project's existing slots in file order; those beyond the last slot are
        // ignored.
        for (XMLElement const* s = songs->FirstChildElement("Song"); s && i < r.project.songs.size();
             s = s->NextSiblingElement("Song"), ++i) {
            Song& song = r.project.songs[i];
            if (char const* name = textOf(s->FirstChildElement("Name")))
                song.name = name;
            char const* ignore = textOf(s->FirstChildElement("TempoIgnore"));
            song.ignoreTempo = ignore && std::string_view(ignore) == "True";
            for (XMLElement const* step = s->FirstChildElement("SeqIndex"); step;
                 step = step->NextSiblingElement("SeqIndex")) {
                // A step without text reads as -1 and so asks for number 0; a step of 0 asks for
                // sequence 1.
                char const* text = textOf(step);
                // The index is the number less one; one that no int32 number follows matches nothing.
                long const index = std::strtol(text ? text : "-1", nullptr, 10);
                // INT32_MAX itself is excluded because adding one below would no longer fit.
                if (index < INT32_MIN || index >= INT32_MAX)
                    continue;
                auto const it = ids.find(static_cast<std::int32_t>(index + 1));
                if (it == ids.end())
                    continue;
                // A missing repeat counts as 1, and the clamp to 1 to 99 comes before the cast, so
                // a negative one cannot turn into a large count.
                song.steps.push_back({it->second, static_cast<std::uint16_t>(std::clamp(step->IntAttribute("repeat", 1), 1, 99))});
            }
        }
    }
    // Comes after programs, samples, sequences and songs are all in place; the file's stem is
    // passed along as text.
    finishLegacyProject(import, file.stem().string(), false);
}

}  // namespace orvl
