/*
 * Stores themes as JSON files and finds them again by name. A user theme is known by its file
 * name, not by the name inside the JSON, and built-in names are looked up first, so they can't be
 * taken by a file. Reading goes from a folder listing through textOf to fromJson, writing from
 * toJson to writeText. The name of the theme in use is kept in a text file of its own; setInUse
 * only records it, and applyInUse is what loads that theme into the one being drawn.
 */
#include "ui/ThemeFiles.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "files/InFile.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "settings/Storage.h"
#include "ui/ThemeClash.h"

namespace orvl::themes {

namespace {

juce::String hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(v));
    return buf;
}

bool writeText(std::string const& path, juce::String const& text) {
    std::string const bytes = text.toStdString();
    return writeFileSafely(path, bytes.data(), bytes.size());
}

std::string cardDir() { return storage::externalRoot() + "/Orvelin/Themes"; }
std::string inUsePath() { return storage::settingsDir() + "/theme.txt"; }

// Returns the built-in's index, or -1. Case is ignored, so "ORVELIN" is also theme 0; load and
// save both depend on this to keep built-in names reserved.
int builtinNamed(std::string const& name) {
    for (int i = 0; i < kBuiltinThemes; ++i)
        if (juce::String(name).equalsIgnoreCase(themeDisplayName(i)))
            return i;
    return -1;
}

// The file's text decoded as JUCE decodes a file; empty when it is not a
// regular file (a FIFO on the card is never waited on) or cannot be read.
juce::String textOf(juce::File const& f) {
    InFile in(f.getFullPathName().toStdString());
    std::string bytes;
    if (!in || !in.readRest(bytes))
        return {};
    return juce::String::createStringFromData(bytes.data(), static_cast<int>(bytes.size()));
}

bool readFile(std::string const& path, std::string& name, Theme& out) {
    juce::File const f(path);
    if (!f.existsAsFile())
        return false;
    return fromJson(textOf(f), name, out);
}

// The search does not enter subfolders, and a missing folder counts as an empty one.
std::vector<juce::File> jsonFilesIn(std::string const& folder) {
    juce::File const d(folder);
    if (!d.isDirectory())
        return {};
    juce::Array<juce::File> found = d.findChildFiles(juce::File::findFiles, false, "*.json");
    return {found.begin(), found.end()};
}

}  // namespace

// The two raw objects need no delete: each is handed to a juce::var, which counts references and
// frees it.
juce::String toJson(std::string const& name, Theme const& t) {
    auto* colors = new juce::DynamicObject();
    for (ThemeRole const& r : themeRoles())
        colors->setProperty(r.key, hex8((t.*r.member).getARGB()));
    auto* root = new juce::DynamicObject();
    root->setProperty("name", juce::String(name));
    root->setProperty("chrome", t.chrome);
    root->setProperty("colors", juce::var(colors));
    // The pad colour has no alpha of its own, so it is written as opaque: 0x005AFF becomes
    // "#FF005AFF". fromJson masks the top byte off again.
    root->setProperty("pads", hex8(0xFF000000u | (t.pads & 0xFFFFFFu)));
    root->setProperty("padHit", static_cast<int>(t.padHit));
    return juce::JSON::toString(juce::var(root), false);
}

bool fromJson(juce::String const& text, std::string& name, Theme& out) {
    juce::var parsed;
    if (juce::JSON::parse(text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return false;
    // Work starts from theme 0 and goes into a local copy, so each colour that is absent or
    // unreadable keeps the default and `out` is written only once, at the end.
    Theme t = themeByIndex(0);
    name = parsed.getProperty("name", juce::var()).toString().toStdString();
    int const chrome = parsed.getProperty("chrome", 0);
    // Out-of-range values go to the nearest end: 9 becomes 4 and -1 becomes 0.
    t.chrome = std::clamp(chrome, 0, 4);
    juce::var const colors = parsed.getProperty("colors", juce::var());
    if (colors.getDynamicObject() != nullptr) {
        for (ThemeRole const& r : themeRoles()) {
            std::uint32_t v = 0;
            if (parseHexColour(colors.getProperty(r.key, juce::var()).toString(), v))
                t.*r.member = juce::Colour(v);
        }
    }
    std::uint32_t pads = 0;
    if (parseHexColour(parsed.getProperty("pads", juce::var()).toString(), pads))
        t.pads = pads & 0xFFFFFFu;
    // These three are among the roles read above, so a file may hold other values for them;
    // copying last restores the equalities that Theme promises.
    t.fader = t.wave;
    t.pan = t.loop;
    t.fx = t.good;
    out = t;
    return true;
}

std::string dir() { return storage::internalRoot() + "/Orvelin/Themes"; }

std::string fileIn(std::string const& folder, std::string const& name) {
    // Names come from the name entry, freeName and card file names, but
    // "theme.txt" can be edited by hand: keep every name inside the folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return folder + "/" + name + ".json";
}

// Files that fromJson refuses are left out. Only the user themes are sorted, without regard to
// case; the built-ins are added afterwards so that they keep the order of themeListOrder.
std::vector<Entry> list() {
    std::vector<Entry> out;
    for (juce::File const& f : jsonFilesIn(dir())) {
        std::string name;
        Theme t;
        if (fromJson(textOf(f), name, t))
            out.push_back({f.getFileNameWithoutExtension().toStdString(), -1});
    }
    std::stable_sort(out.begin(), out.end(), [](Entry const& a, Entry const& b) {
        return juce::String(a.name).compareIgnoreCase(juce::String(b.name)) < 0;
    });
    for (int i : themeListOrder())
        out.push_back({themeDisplayName(i), i});
    return out;
}

// The name stored in the JSON is dropped, because the caller already has the file name that
// identifies the theme.
bool load(std::string const& name, Theme& out) {
    int const builtin = builtinNamed(name);
    if (builtin >= 0) {
        out = themeByIndex(builtin);
        return true;
    }
    std::string const path = fileIn(dir(), name);
    std::string ignored;
    return !path.empty() && readFile(path, ignored, out);
}

// Refuses built-in names, since load would return the built-in and never reach the file. An
// existing user theme of the same name is replaced.
bool save(std::string const& name, Theme const& t) {
    std::string const path = fileIn(dir(), name);
    if (builtinNamed(name) >= 0 || path.empty())
        return false;
    juce::File(dir()).createDirectory();
    ++generation();
    return writeText(path, toJson(name, t));
}

// The recorded name is returned only if that theme still loads. A deleted or damaged theme, like
// an empty or missing record, therefore leads to the default, which is built in and needs no file.
std::string inUse() {
    juce::File const f(inUsePath());
    std::string const name = (f.existsAsFile() ? textOf(f) : juce::String()).trim().toStdString();
    if (name.empty())
        return kDefault;
    Theme t;
    return load(name, t) ? name : std::string(kDefault);
}

void setInUse(std::string const& name) {
    juce::File(inUsePath()).getParentDirectory().createDirectory();
    writeFileSafely(inUsePath(), name.data(), name.size());
    ++generation();
}

void applyInUse() {
    Theme t;
    if (load(inUse(), t))
        theme() = t;
}

// Built-in themes can be exported too, because load finds them by name before any folder is
// searched.
bool exportToSd(std::string const& name) {
    Theme t;
    if (!load(name, t))
        return false;
    std::string const path = fileIn(cardDir(), name);
    std::error_code ec;
    if (path.empty() || !storage::makeFolders(cardDir(), ec))
        return false;
    return writeText(path, toJson(name, t));
}

// Checks run in a fixed order: readable, then name not taken, then no clash. A clashing theme is
// listed under notReadable with its first clash as the reason, and is not saved.
ImportResult importFromSd() {
    ImportResult r;
    for (juce::File const& f : jsonFilesIn(cardDir())) {
        std::string const name = f.getFileNameWithoutExtension().toStdString();
        std::string ignored;
        Theme t;
        if (!fromJson(textOf(f), ignored, t)) {
            r.notReadable.push_back(name + " (not a theme)");
            continue;
        }
        bool there = false;
        // The list is read afresh for each card file, so a theme saved earlier in this loop also
        // counts as taken. It includes the built-ins, so an exported built-in comes back as
        // already there.
        for (Entry const& e : list())
            there = there || juce::String(e.name).equalsIgnoreCase(juce::String(name));
        if (there) {
            ++r.alreadyThere;
            continue;
        }
        std::vector<std::string> const clash = clashes(t);
        if (!clash.empty()) {
            r.notReadable.push_back(name + " (" + clash.front() + ")");
            continue;
        }
        if (save(name, t))
            ++r.added;
    }
    return r;
}

// The base name alone is never tried; counting starts at "base 2". The list is read once, since
// nothing is saved while the loop runs.
std::string freeName(std::string const& base) {
    std::vector<Entry> const taken = list();
    for (int n = 2;; ++n) {
        std::string suffix(1, ' ');
        suffix.append(std::to_string(n));
        std::size_t keep = std::min(base.size(), 250 - suffix.size());
        // Steps back while the first byte to be dropped is a UTF-8 continuation byte (10xxxxxx).
        // With a 249-byte base and " 2", keep starts at 248; if byte 248 is the second half of a
        // character, keep becomes 247 and the whole character goes.
        while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0u) == 0x80u)
            --keep;
        std::string candidate(base, 0, keep);
        candidate.append(suffix);
        bool used = false;
        for (Entry const& e : taken)
            used = used || juce::String(e.name).equalsIgnoreCase(juce::String(candidate));
        if (!used)
            return candidate;
    }
}

// Returns a reference so that callers can raise the count in place; it starts at 0 and lives as
// long as the program.
int& generation() {
    static int g = 0;
    return g;
}

int& editorOpen() {
    static int open = 0;
    return open;
}

}  // namespace orvl::themes
