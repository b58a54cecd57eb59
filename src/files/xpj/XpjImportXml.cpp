// The maker's older project form: an XML list of .xpm program files and
// .sxq sequence files kept beside it.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include <tinyxml2.h>

#include "files/legacy/XmlMemory.h"
#include "files/legacy/XpmRead.h"
#include "files/xpj/SmfNotes.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjProjectFields.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxXml = 67108864;

// Past the size limit, or more than the parsed tree could take of the memory left.
bool tooLarge(fs::path const& p) {
    std::error_code ec;
    // A size that cannot be read, as of a missing file, does not count as too large; the loader
    // that runs next fails on it instead.
    std::uintmax_t const size = fs::file_size(p, ec);
    return !ec && (size > kMaxXml || !xmlFitsMemory(size));
}

// Folds only the letters of `s`, so the suffix must be given in lower case: "Beat.SXQ" ends with
// ".sxq".
bool endsWithNoCase(std::string const& s, char const* suffix) {
    std::size_t const n = std::char_traits<char>::length(suffix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char a = s[s.size() - n + i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i])
            return false;
    }
    return true;
}

// std::from_chars takes neither leading white space nor a plus sign, so both are stripped first. "
// +120.5 BPM" gives 120.5, as text after the number is ignored; no number, or one out of range,
// gives 0.
double leadingNumber(char const* text) {
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || (s.front() >= '\t' && s.front() <= '\r')))
        s.remove_prefix(1);
    if (s.size() > 1 && s.front() == '+' && s[1] != '-')
        s.remove_prefix(1);
    double v = 0;
    auto const r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

// An entry that names a place outside the project's folder is looked for
// only in the data folder.
bool staysInside(fs::path const& entry) {
    if (entry.is_absolute() || entry.has_root_name() || entry.has_root_directory())
        return false;
    // A ".." is refused even in "a/../b", which would end up inside. The entries arrive with "\"
    // already turned into "/", so their parts split alike on every platform.
    for (auto const& part : entry)
        if (part == "..")
            return false;
    return true;
}

// Rescales file ticks to the model's, rounding down, and stops at the largest signed 32-bit value.
// With `ppq` 480, a `t` of 240 gives half of kTicksPerQuarter. `ppq` must not be 0; the caller
// replaces a division of 0.
std::uint32_t toSequenceTick(std::uint64_t t, std::uint64_t ppq) {
    std::uint64_t const v = t * kTicksPerQuarter / ppq;  // t < 2^32: no overflow
    return v > 2147483647u ? 2147483647u : static_cast<std::uint32_t>(v);
}

}  // namespace

XpjImport importXpjXml(std::string const& path) { return importXpjXml(path, readXpmProgramElement); }

// Programs are read before the sequence files, because the numbers given to notes depend on the
// program chosen for them. Only the project file itself can fail the import; a program or sequence
// file that cannot be read is skipped.
XpjImport importXpjXml(std::string const& path, XpmProgramReader const& readProgram) {
    XpjImport r;
    fs::path const file(path);
    if (tooLarge(file)) {
        r.error = "project file too large";
        return r;
    }
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!loadXmlFile(doc, path)) {
        r.error = "xml parse failed";
        return r;
    }
    tinyxml2::XMLElement const* root = doc.FirstChildElement("Project");
    if (!root) {
        r.error = "no <Project> root";
        return r;
    }
    fs::path const folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    fs::path const data = file.parent_path() / (file.stem().string() + "_[ProjectData]");
    std::error_code ec;
    bool const hasData = fs::is_directory(data, ec);
    fs::path const sampleFolder = hasData ? data : folder;
    r.sampleFolder = sampleFolder.string();
    std::string version;
    if (auto const* v = root->FirstChildElement("Version"))
        if (auto const* fv = v->FirstChildElement("File_Version"); fv && fv->GetText())
            version = fv->GetText();
    r.header = "MPC-V XML (File_Version " + version + ")";

    Project& p = r.project;
    p.name = "Imported";
    auto const* bpm = root->FirstChildElement("BPM");
    // A missing or empty "BPM" gives 120. One that is there but unreadable gives 0, which leaves
    // the tempo to the sequence files.
    p.bpm = bpm && bpm->GetText() && *bpm->GetText() ? leadingNumber(bpm->GetText()) : 120.0;

    std::vector<std::string> programFiles, sequenceFiles;
    if (auto const* list = root->FirstChildElement("FileList"))
        for (auto const* f = list->FirstChildElement("File"); f; f = f->NextSiblingElement("File")) {
            std::string entry = f->GetText() ? f->GetText() : "";
            // Needed where "\" is no separator for fs::path: "Kits\A.xpm" has to yield the file
            // name "A.xpm".
            std::replace(entry.begin(), entry.end(), '\\', '/');
            if (endsWithNoCase(entry, ".xpm"))
                programFiles.push_back(entry);
            else if (endsWithNoCase(entry, ".sxq"))
                sequenceFiles.push_back(entry);
        }

    std::unordered_map<std::string, std::uint32_t> samples;
    // Makes one sample per distinct name, with only its id and name set, and returns the same id
    // when the name comes again. An empty name gives 0 and makes nothing.
    XpjSampleIdOf const sampleId = [&](std::string const& name) -> std::uint32_t {
        if (name.empty())
            return 0;
        if (auto it = samples.find(name); it != samples.end())
            return it->second;
        Sample s;
        s.id = p.newId();
        s.name = name;
        p.samples.push_back(s);
        samples.emplace(name, s.id);
        return s.id;
    };

    std::vector<std::uint32_t> programsRead;
    for (std::string const& entry : programFiles) {
        fs::path const e(entry);
        fs::path programFile = sampleFolder / e.filename();
        if (!fs::exists(programFile, ec)) {
            if (!staysInside(e))
                continue;
            programFile = folder / e;
        }
        if (tooLarge(programFile))
            continue;
        tinyxml2::XMLDocument x(true, tinyxml2::PRESERVE_WHITESPACE);
        if (!loadXmlFile(x, programFile.string()))
            continue;
        tinyxml2::XMLElement const* object = x.FirstChildElement("MPCVObject");
        tinyxml2::XMLElement const* program = object ? object->FirstChildElement("Program") : nullptr;
        // `program` is null where the file lacks either element, and the reader is called all the
        // same; an id of 0 means it made no program.
        std::uint32_t const id = readProgram ? readProgram(program, e.stem().string(), p, sampleId, nullptr) : 0;
        if (id != 0)
            programsRead.push_back(id);
    }

    Program const* chosen = nullptr;
    // The first drum program wins, else the first program read: a keygroup followed by a drum
    // program gives the drum program. Tracks made from sequence files all play this one program.
    for (std::uint32_t id : programsRead)
        if (Program const* q = p.findProgram(id); q && q->type == ProgramType::Drum) {
            chosen = q;
            break;
        }
    if (!chosen && !programsRead.empty())
        chosen = p.findProgram(programsRead.front());
    bool const keyed = chosen && chosen->type == ProgramType::Keygroup;
    std::uint32_t const chosenId = chosen ? chosen->id : 0;
    std::array<std::uint8_t, Program::kPads> const padNotes = chosen ? chosen->padNotes : Program::defaultPadNotes();
    bool const drum = chosen && chosen->type == ProgramType::Drum;
    // A keygroup track keeps the note number. With a drum program the note becomes the index of
    // the first pad that has it. Otherwise pads count up from note 36, so 38 gives 2, and a note
    // below 36 gives 0.
    auto noteOf = [&](std::uint8_t note) -> std::uint16_t {
        if (keyed)
            return note;
        if (drum)
            for (int i = 0; i < Program::kPads; ++i)
                if (padNotes[static_cast<std::size_t>(i)] == note)
                    return static_cast<std::uint16_t>(i);
        return note < 36 ? 0 : static_cast<std::uint16_t>(note - 36);
    };

    std::vector<std::string> paths;
    if (hasData) {
        // With a data folder the project's own list of sequence files is not used; .sxq files at
        // any depth count, save the "._" companions macOS makes. An error ends the walk but keeps
        // what was found.
        for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
            std::string const name = it->path().filename().string();
            // Kept apart from `ec`, which the loop tests: a failed look at one entry must not end
            // the walk.
            std::error_code sec;
            if (fs::is_regular_file(it->path(), sec) && endsWithNoCase(name, ".sxq") && name.rfind("._", 0) != 0)
                paths.push_back(it->path().string());
        }
    } else {
        for (std::string const& entry : sequenceFiles) {
            fs::path const e(entry);
            if (!staysInside(e))
                continue;
            fs::path const f = folder / e;
            if (fs::is_regular_file(f, ec))
                paths.push_back(f.lexically_normal().string());
        }
    }
    // Directory order is unspecified, so sorting fixes the order of the sequences; it also puts
    // equal paths side by side, which std::unique needs.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    for (std::string const& sp : paths) {
        SmfContent smf;
        smf.division = static_cast<std::uint16_t>(kTicksPerQuarter);
        smf.tempo = 0;
        if (!readSmfNotes(sp, smf))
            continue;
        // Tested before a sequence is added, so a file without notes leaves nothing behind, not
        // even its tempo.
        bool anyNote = false;
        for (xpjsmf::SmfTrack const& t : smf.tracks)
            anyNote = anyNote || !t.notes.empty();
        if (!anyNote)
            continue;
        Sequence& s = p.addSequence(fs::path(sp).stem().string());
        // Used only while the project has no tempo above 1; once one file has set it, later files
        // no longer can.
        if (smf.tempo > 1 && p.bpm <= 1)
            p.bpm = smf.tempo;
        std::uint64_t const ppq = smf.division == 0 ? kTicksPerQuarter : smf.division;
        std::uint64_t lastEnd = 0;
        for (xpjsmf::SmfTrack const& ft : smf.tracks) {
            if (ft.notes.empty())
                continue;
            Track t;
            t.name = ft.name.empty() ? "Track" : ft.name;
            t.type = keyed ? 1 : 0;
            t.program = chosenId;
            std::vector<NoteEvent> notes;
            notes.reserve(ft.notes.size());
            for (xpjsmf::SmfNote const& fn : ft.notes) {
                NoteEvent n;
                n.t = toSequenceTick(fn.start, ppq);
                n.n = noteOf(fn.note);
                n.v = fn.velocity;
                n.d = toSequenceTick(fn.length, ppq);
                lastEnd = std::max<std::uint64_t>(lastEnd, std::uint64_t{n.t} + n.d);
                notes.push_back(std::move(n));
            }
            r.notes += notes.size();
            t.events = SharedList<NoteEvent>(notes.begin(), notes.end());
            s.tracks.push_back(std::move(t));
        }
        // An end within the second bar gives 1 + 1 = 2 bars, an end exactly on the line after it
        // 3. The cap comes before the cast, so that a long file does not wrap in 16 bits.
        auto const bars = static_cast<std::uint16_t>(std::min<std::uint64_t>(lastEnd / kTicksPerBar4 + 1, kMaxBars));
        s.bars = bars;
        s.loopEnd = bars;
        s.loop = true;
        s.clampToRange();
    }

    // Without a usable sequence file, one sequence is added with a track for each program read,
    // each playing its own program.
    if (p.sequences.empty()) {
        Sequence& s = p.addSequence("Imported");
        for (std::uint32_t id : programsRead) {
            Track t;
            Program const* q = p.findProgram(id);
            t.type = q && q->type == ProgramType::Keygroup ? 1 : 0;
            t.program = id;
            s.tracks.push_back(std::move(t));
        }
    }
    // A "BPM" of 0 with no tempo in any sequence file would reach the tempo
    // maths as a division by zero.
    p.bpm = clampImportedTempo(p.bpm);
    r.version = 0;
    r.samples = p.samples.size();
    r.programs = p.programs.size();
    r.sequences = p.sequences.size();
    r.ok = true;
    return r;
}

}  // namespace orvl
