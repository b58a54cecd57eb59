#include "files/xpj/SaveLeftovers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/FileNames.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/xpj/XpjExport.h"
#include "platform/Log.h"

namespace orvl {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr char kDataSuffix[] = "_[ProjectData]";
constexpr std::size_t kDataSuffixSize = sizeof kDataSuffix - 1;
constexpr char kRecordKind[] = "orvelin save leftovers";
constexpr int kRecordVersion = 1;

bool endsWith(std::string const& s, std::string const& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool singleName(std::string const& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

bool stagedName(std::string const& n) {
    constexpr std::size_t head = sizeof ".orvl-stage-" - 1;
    if (n.size() <= head + 4 || n.rfind(".orvl-stage-", 0) != 0 || !endsWith(n, ".wav"))
        return false;
    for (std::size_t i = head; i < n.size() - 4; ++i)
        if (n[i] < '0' || n[i] > '9')
            return false;
    return true;
}

std::string projectTempOf(SaveLeftovers::Save const& s) {
    return tempPathFor((fs::path(s.folder).parent_path() / s.projectFile).string(), ".tmp");
}

// True when no file of ours is at `path` any more: removed, never there, or
// something else than a plain file (not ours to touch).
bool removedFile(fs::path const& path) {
    std::error_code ec;
    auto const type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found)
        return true;
    if (ec)
        return false;
    if (type != fs::file_type::regular)
        return true;
    fs::remove(path, ec);
    return !ec;
}

std::string readWhole(std::string const& file, bool& found) {
    std::ifstream in(file, std::ios::binary);
    found = static_cast<bool>(in);
    return found ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

// The record's saves, or false with why when the text is not a sound record.
bool parseRecord(std::string const& text, std::vector<SaveLeftovers::Save>& out, std::string& why) {
    Json const doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        why = "not a record";
        return false;
    }
    auto const kind = doc.find("record");
    auto const version = doc.find("version");
    auto const saves = doc.find("saves");
    if (kind == doc.end() || *kind != kRecordKind || version == doc.end() || *version != kRecordVersion ||
        saves == doc.end() || !saves->is_array() || doc.size() != 3) {
        why = "not a record of this program";
        return false;
    }
    for (Json const& entry : *saves) {
        SaveLeftovers::Save s;
        if (!entry.is_object() || entry.size() != 4 || !entry.contains("folder") || !entry["folder"].is_string() ||
            !entry.contains("project") || !entry["project"].is_string() || !entry.contains("madeFolder") ||
            !entry["madeFolder"].is_boolean() || !entry.contains("staged") || !entry["staged"].is_array()) {
            why = "a save of another form";
            return false;
        }
        s.folder = entry["folder"].get<std::string>();
        s.projectFile = entry["project"].get<std::string>();
        s.madeFolder = entry["madeFolder"].get<bool>();
        for (Json const& name : entry["staged"]) {
            if (!name.is_string()) {
                why = "a staged name that is no text";
                return false;
            }
            s.staged.push_back(name.get<std::string>());
        }
        if (!leftoversOfASave(s, &why))
            return false;
        out.push_back(std::move(s));
    }
    return true;
}

std::string recordText(std::vector<SaveLeftovers::Save> const& saves) {
    Json list = Json::array();
    for (SaveLeftovers::Save const& s : saves)
        list.push_back({{"folder", s.folder}, {"project", s.projectFile}, {"madeFolder", s.madeFolder}, {"staged", s.staged}});
    Json const doc = {{"record", kRecordKind}, {"version", kRecordVersion}, {"saves", std::move(list)}};
    return doc.dump(1) + "\n";
}

}  // namespace

bool leftoversOfASave(SaveLeftovers::Save const& s, std::string* why) {
    auto no = [why](char const* text) {
        if (why)
            *why = text;
        return false;
    };
    fs::path const folder(s.folder);
    std::string const name = folder.filename().string();
    if (s.folder.empty() || s.folder.front() != '/' || s.folder.find("//") != std::string::npos ||
        s.folder.find('\0') != std::string::npos || folder.lexically_normal().string() != s.folder)
        return no("a folder that is not absolute and normal");
    if (name.size() <= kDataSuffixSize || !endsWith(name, kDataSuffix))
        return no("a folder that is not a project's data folder");
    for (std::string const& n : s.staged)
        if (!stagedName(n))
            return no("a name that is not a staged name");
    if (!s.projectFile.empty()) {
        fs::path const project(s.projectFile);
        if (!singleName(s.projectFile) || foldFileName(project.extension().string()) != ".xpj" ||
            fs::path(xpjDataFolder((folder.parent_path() / project).string())).filename() != name)
            return no("a project file that is not the folder's");
    }
    if (s.staged.empty() && s.projectFile.empty() && !s.madeFolder)
        return no("a save that left nothing");
    return true;
}

void SaveLeftovers::open(std::string const& file) {
    bool found = false;
    std::string const text = readWhole(file, found);
    std::vector<Save> read;
    std::string why;
    if (found && !parseRecord(text, read, why)) {
        logLine("save leftovers: %s ignored: %s", file.c_str(), why.c_str());
        read.clear();
    }
    std::lock_guard lock(mutex_);
    file_ = file;
    saves_ = std::move(read);
    pending_.store(!saves_.empty(), std::memory_order_release);
    if (!saves_.empty())
        logLine("save leftovers: %zu failed save%s left files to remove", saves_.size(), saves_.size() == 1 ? "" : "s");
}

void SaveLeftovers::close(std::string const& file) {
    std::lock_guard lock(mutex_);
    if (file_ != file)
        return;
    file_.clear();
    saves_.clear();
    pending_.store(false, std::memory_order_release);
}

void SaveLeftovers::add(Save save) {
    std::string why;
    if (!leftoversOfASave(save, &why)) {
        logLine("save leftovers: not recorded for %s: %s", save.folder.c_str(), why.c_str());
        return;
    }
    std::string const folder = save.folder;
    std::lock_guard lock(mutex_);
    bool merged = false;
    for (Save& s : saves_) {
        if (s.folder != save.folder)
            continue;
        for (std::string& n : save.staged)
            if (std::find(s.staged.begin(), s.staged.end(), n) == s.staged.end())
                s.staged.push_back(std::move(n));
        if (!save.projectFile.empty())
            s.projectFile = save.projectFile;
        s.madeFolder = s.madeFolder || save.madeFolder;
        merged = true;
        break;
    }
    if (!merged)
        saves_.push_back(std::move(save));
    logLine("save leftovers: %s holds what a failed save left, to remove once the card is back", folder.c_str());
    changed();
}

void SaveLeftovers::sweep(bool wait) {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        return;
    sweepHeld();
}

std::vector<SaveLeftovers::Save> SaveLeftovers::saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

void SaveLeftovers::sweepHeld() {
    if (saves_.empty())
        return;
    bool any = false;
    for (auto it = saves_.begin(); it != saves_.end();) {
        Save before = *it;
        bool const done = sweepSave(*it);
        any = any || done || !(*it == before);
        if (done) {
            logLine("save leftovers: removed the files of a failed save in %s", it->folder.c_str());
            it = saves_.erase(it);
        } else {
            ++it;
        }
    }
    if (any)
        changed();
}

// True when nothing of the save is left.
bool SaveLeftovers::sweepSave(Save& s) const {
    if (busy_.count(s.folder) || storage::cardMissingFor(s.folder))
        return false;
    Save const before = s;
    fs::path const folder(s.folder);
    if (removingIn)
        removingIn(s.folder);
    std::erase_if(s.staged, [&](std::string const& n) { return removedFile(folder / n); });
    if (!s.projectFile.empty() && removedFile(projectTempOf(s)))
        s.projectFile.clear();
    // A card that went again while they were removed: what seemed gone may be
    // on it still.
    if (storage::cardMissingFor(s.folder)) {
        s = before;
        return false;
    }
    if (!s.staged.empty() || !s.projectFile.empty())
        return false;
    std::error_code ec;
    if (s.madeFolder && fs::symlink_status(folder, ec).type() == fs::file_type::directory)
        fs::remove(folder, ec);  // only while empty: a file the musician put there keeps it
    return true;
}

void SaveLeftovers::changed() {
    pending_.store(!saves_.empty(), std::memory_order_release);
    if (file_.empty())
        return;
    if (saves_.empty()) {
        std::error_code ec;
        fs::remove(file_, ec);
        return;
    }
    std::error_code ec;
    fs::create_directories(fs::path(file_).parent_path(), ec);
    std::string const text = recordText(saves_);
    if (!writeFileSafely(file_, text.data(), text.size()))
        logLine("save leftovers: cannot write %s", file_.c_str());
}

SaveLeftovers::Claim::Claim(SaveLeftovers& record, std::string folder) : record_(record), folder_(std::move(folder)) {
    std::lock_guard lock(record_.mutex_);
    record_.sweepHeld();
    record_.busy_.insert(folder_);
}

SaveLeftovers::Claim::~Claim() {
    std::lock_guard lock(record_.mutex_);
    auto const it = record_.busy_.find(folder_);
    if (it != record_.busy_.end())
        record_.busy_.erase(it);
}

SaveLeftovers& saveLeftovers() {
    static SaveLeftovers record;
    return record;
}

}  // namespace orvl
