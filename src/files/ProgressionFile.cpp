/*
 * Reads and writes chord progressions as JSON files and merges those found in a folder into a list
 * of progressions. Loading collects paths, sorts them, parses each file into a fresh record and
 * then replaces or appends by name. Files that cannot be read or parsed are passed over, so one
 * bad file does not stop the others. Saving works in two steps: progressionTarget picks the path
 * and tells whether something would be replaced, then saveProgressionFile writes to the path it is
 * given.
 */
#include "files/ProgressionFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "files/InFile.h"
#include "files/PadPerformJson.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "platform/Log.h"
#include "pads/PadPerformNames.h"

namespace orvl {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Indexed by a chord's role number, so the order must agree with the numbers roleFrom returns.
constexpr std::array<char const*, 4> kRoles = {"Root", "Normal", "AboveRoot", "BelowRoot"};

// The elements of an array, the values of an object in key order, or the value itself.
std::vector<Json const*> valuesOf(Json const& v) {
    // The pointers refer into `v`, which has to outlive the result. Accepting objects and single
    // values lets "chords" and "notes" be given as an array, a keyed object or one bare item.
    std::vector<Json const*> out;
    if (v.is_array() || v.is_object()) {
        for (Json const& e : v)
            out.push_back(&e);
    } else {
        out.push_back(&v);
    }
    return out;
}

// An unknown text counts as Root (0), while a missing "role" is read as Normal, because the caller
// supplies that text as the default.
int roleFrom(std::string const& text) {
    if (text == "Normal")
        return 1;
    if (text == "AboveRoot")
        return 2;
    if (text == "BelowRoot")
        return 3;
    return 0;
}

int truncatedInt(Json const& v) {
    if (v.is_number_float()) {
        double const d = v.get<double>();
        if (std::isnan(d))
            return 0;
        // Clamped before the cast, since converting a double outside the range of int is
        // undefined: 1e12 gives 2147483647 and -2.9 gives -2.
        double const lo = std::numeric_limits<int>::min();
        double const hi = std::numeric_limits<int>::max();
        return static_cast<int>(std::clamp(std::trunc(d), lo, hi));
    }
    if (v.is_number_unsigned())
        return static_cast<int>(std::min<Json::number_unsigned_t>(v.get<Json::number_unsigned_t>(),
                                                                  std::numeric_limits<int>::max()));
    auto const n = v.get<Json::number_integer_t>();  // throws for other kinds
    return static_cast<int>(std::clamp<Json::number_integer_t>(n, std::numeric_limits<int>::min(),
                                                               std::numeric_limits<int>::max()));
}

bool readProgression(Json const& top, PPProgression& p) {
    if (!top.is_object())
        return false;
    Json const* from = &top;
    // The settings may sit under "progression" or directly at the top level; both forms are read
    // by the code below.
    if (auto it = top.find("progression"); it != top.end() && it->is_object())
        from = &*it;
    Json const& o = *from;
    // A key that is present with the wrong kind throws here, and ppParseProgression turns that
    // into false.
    p.name = o.value("name", std::string());
    if (auto it = o.find("rootNote"); it != o.end())
        if (jsonread::JsonDoc note; true)
            p.rootNote = ppParseNote(note.adopt(*it));
    p.scale = o.value("scale", std::string());
    p.recordingOctave = 2;
    if (auto it = o.find("recordingOctave"); it != o.end())
        p.recordingOctave = truncatedInt(*it);
    // Emptied before the checks that can fail, so after a false result `p` may hold a new name and
    // scale with few or no chords. Callers should drop the record in that case.
    p.chords.clear();
    auto const chords = o.find("chords");
    if (chords == o.end())
        return false;
    for (Json const* c : valuesOf(*chords)) {
        if (!c->is_object())
            return false;
        PPProgChord chord;
        chord.name = c->value("name", std::string());
        chord.role = roleFrom(c->value("role", std::string("Normal")));
        if (auto notes = c->find("notes"); notes != c->end()) {
            for (Json const* n : valuesOf(*notes)) {
                if (!n->is_number())
                    continue;
                double const d = n->get<double>();
                // The range is tested before truncation: 60.9 becomes 60, but 127.5 and -0.5 are
                // left out.
                if (d >= 0.0 && d <= 127.0)
                    chord.notes.push_back(static_cast<int>(d));
            }
        }
        // A chord left without a valid note is dropped, so each stored chord has at least one.
        if (!chord.notes.empty())
            p.chords.push_back(std::move(chord));
    }
    return !p.chords.empty();
}

}  // namespace

std::string ppProgressionFile(PPProgression const& p) {
    // The ordered kind keeps keys in the order they are set here; the plain kind would sort them.
    nlohmann::ordered_json prog;
    prog["name"] = p.name;
    prog["rootNote"] = ppSharpNoteNames()[static_cast<std::size_t>(((p.rootNote % 12) + 12) % 12)];
    prog["scale"] = p.scale;
    prog["recordingOctave"] = p.recordingOctave;
    nlohmann::ordered_json chords = nlohmann::ordered_json::array();
    for (PPProgChord const& c : p.chords) {
        nlohmann::ordered_json chord;
        chord["name"] = c.name;
        chord["role"] = kRoles[static_cast<std::size_t>(std::clamp(c.role, 0, 3))];
        chord["notes"] = c.notes;
        chords.push_back(std::move(chord));
    }
    prog["chords"] = std::move(chords);
    nlohmann::ordered_json root;
    root["progression"] = std::move(prog);
    // With the replace handler a name holding invalid UTF-8 is written with replacement
    // characters; the default handler would throw.
    return root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool ppParseProgression(std::string const& text, PPProgression& into) {
    try {
        Json const v = Json::parse(text);
        return readProgression(v, into);
    } catch (...) {
        return false;
    }
}

std::string progressionFolder() { return storage::externalRoot() + "/Orvelin/Progressions"; }

std::string progressionFileName(std::string const& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    // Runs after the separators are replaced and stops at the first character that is not a dot:
    // "../a.b" becomes "__" from the dots, then "_a.b", giving "___a.b.progression".
    for (char& c : out) {
        if (c != '.')
            break;
        c = '_';
    }
    return out + ".progression";
}

std::size_t addCardProgressions(std::string const& folder, std::vector<PPProgression>& list) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing or unreadable folder sets `ec`, so the loop does not run and the list stays
    // unchanged. An error while stepping ends the search but keeps the paths found so far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && it->path().extension() == ".progression")
            files.push_back(it->path());
    }
    // Directory order is unspecified. Sorting makes the outcome repeatable when two files carry
    // the same name: the later path wins.
    std::sort(files.begin(), files.end());
    for (fs::path const& file : files) {
        std::error_code sizeError;
        auto const size = fs::file_size(file, sizeError);
        // Checked before reading, so an oversized file is never brought into memory.
        if (sizeError || size > kMaxProgressionFile)
            continue;
        InFile in(file.string());
        std::string text;
        if (!in || !in.readRest(text))
            continue;
        PPProgression p;
        if (!ppParseProgression(text, p))
            continue;
        // A file without a name inside is listed under its file name without the extension; this
        // must come before the search for an entry of the same name.
        if (p.name.empty())
            p.name = file.stem().string();
        p.fromCard = true;
        p.path = file.string();
        auto const same = std::find_if(list.begin(), list.end(), [&](PPProgression const& q) { return q.name == p.name; });
        if (same != list.end())
            *same = std::move(p);
        else
            list.push_back(std::move(p));
    }
    return files.size();
}

std::vector<PPProgression> allProgressions(std::string const& folder) {
    std::vector<PPProgression> list = ppBuiltinProgressions();
    if (!folder.empty()) {
        std::size_t const found = addCardProgressions(folder, list);
        logLine("pad perform: %zu progressions (%zu from %s)", list.size(), found, folder.c_str());
    }
    return list;
}

ProgressionTarget progressionTarget(std::string const& folder, std::string const& name,
                                    std::vector<PPProgression> const& list) {
    // The file name is made safe: the name must not lead out of the folder.
    ProgressionTarget target;
    // The default path, used unless a listed card entry below supplies its own. That entry may lie
    // in a subfolder or have a file name unlike its progression name, and saving to its path
    // avoids a second file of the same name.
    target.file = (fs::path(folder) / progressionFileName(name)).string();
    for (PPProgression const& p : list)
        if (p.fromCard && p.name == name && !p.path.empty())
            target.file = p.path;
    std::error_code ec;
    fs::file_type const type = fs::status(target.file, ec).type();
    bool const fileThere = type != fs::file_type::not_found && type != fs::file_type::none;
    bool const named =
        std::any_of(list.begin(), list.end(), [&](PPProgression const& p) { return p.name == name; });
    // A built-in of that name counts as replaced too, though no file exists for it yet, because a
    // card file of the same name takes its place in the list.
    target.replaces = fileThere || named;
    return target;
}

bool saveProgressionFile(PPProgression const& progression, std::string const& folder, std::string const& file) {
    std::error_code ec;
    if (!storage::makeFolders(folder, ec))
        return false;
    std::string const text = ppProgressionFile(progression);
    return writeFileSafely(file, text.data(), text.size());
}

}  // namespace orvl
