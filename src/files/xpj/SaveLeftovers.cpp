/*
 * Keeps a list of what failed saves left behind and works it down once the card can be looked at
 * again. add() checks an entry, merges it with an earlier one for the same card and folder, and
 * has the list written as JSON; open() reads it back through the same check, leftoversOfASave(). A
 * sweep hands the entries to sweepSave(), which compares card and entry, clears what it may and
 * says whether the entry stays. Folders under a Claim are passed over. One mutex guards the list,
 * the claims and the removals, so the private steps expect it to be held already.
 */
#include "files/xpj/SaveLeftovers.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/FileNames.h"
#include "files/ProjectPaths.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/xpj/CutSave.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjFiles.h"
#include "platform/Log.h"

namespace orvl {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr char kDataSuffix[] = "_[ProjectData]";
// sizeof counts the closing NUL, hence the minus one: 14 characters.
constexpr std::size_t kDataSuffixSize = sizeof kDataSuffix - 1;
constexpr char kRecordKind[] = "orvelin save leftovers";
constexpr int kRecordVersion = 3;
// The first form: no asides, moves or times, names as they are.
constexpr int kFirstVersion = 1;
// The second: names escaped, moves and times, whether the project file moved
// (no longer read: the card tells), no card or preview.
constexpr int kSecondVersion = 2;

bool endsWith(std::string const& s, std::string const& tail) {
    // The size test comes first: for a string shorter than the tail the subtraction would wrap.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Such names are joined to a folder path, so one that could lead out of the folder is refused, and
// so is a NUL, at which a system call would end the path early.
bool singleName(std::string const& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

// ".orvl-<kind>-<digits>.wav": the digits alone keep "/" and ".." out.
bool numberedName(std::string const& n, char const* prefix) {
    std::string const head = prefix;
    // Longer than prefix plus ".wav" means at least one digit: ".orvl-stage-7.wav" has 17
    // characters against 12 + 4, while ".orvl-stage-.wav" has 16 and fails.
    if (n.size() <= head.size() + 4 || n.rfind(head, 0) != 0 || !endsWith(n, ".wav"))
        return false;
    for (std::size_t i = head.size(); i < n.size() - 4; ++i)
        if (n[i] < '0' || n[i] > '9')
            return false;
    return true;
}

bool stagedName(std::string const& n) { return numberedName(n, ".orvl-stage-"); }
bool asideName(std::string const& n) { return numberedName(n, ".orvl-aside-"); }

// The backup is no free text: it is empty or exactly the name tempPathFor() derives from the
// target, so an entry cannot pair a sample with an unrelated file.
bool moveOfASave(SaveLeftovers::Move const& m) {
    if (!singleName(m.target) || isLeftoverName(m.target) || foldFileName(fs::path(m.target).extension().string()) != ".wav")
        return false;
    return m.backup.empty() || m.backup == fs::path(tempPathFor(m.target, ".orvl-old")).filename().string();
}

// The temporary lies beside the data folder, not in it: for "/x/Song_[ProjectData]" and "Song.xpj"
// its name is built from "/x/Song.xpj".
std::string projectTempOf(SaveLeftovers::Save const& s) {
    return tempPathFor((fs::path(s.folder).parent_path() / s.projectFile).string(), ".tmp");
}

// True when no file of ours is at `path` any more: removed, seen not there
// (its folder with it), or something else than a plain file (not ours to
// touch). A look the card kept from sight says nothing.
bool removedFile(XpjFileOps& ops, fs::path const& path) {
    Seen const seen = ops.seen(path.string());
    if (seen == Seen::absent)
        return true;
    // The file itself could not be judged; only its folder being seen absent proves that the file
    // is gone too.
    if (seen == Seen::unknown)
        return ops.seen(path.parent_path().string()) == Seen::absent;
    if (seen == Seen::noCard)
        return false;
    std::error_code ec;
    // symlink_status does not follow a link, so a link under this name counts as something else
    // and stays where it is.
    auto const type = fs::symlink_status(path, ec).type();
    if (ec)
        return false;
    if (type != fs::file_type::regular)
        return true;
    return ops.remove(path.string()) != XpjFileOps::Removal::failed;
}

// A staged or aside name of the save, or one of its writers' temporaries.
bool recordedName(SaveLeftovers::Save const& s, std::string const& n) {
    // Matches a listed name as it stands or with one writer suffix added. A name that merely has
    // the staged form but is not listed does not match.
    auto const in = [&](std::vector<std::string> const& list) {
        for (std::string const& name : list) {
            if (n == name)
                return true;
            for (char const* suffix : kWriterTemporaries)
                if (n == name + suffix)
                    return true;
        }
        return false;
    };
    return in(s.staged) || in(s.asides);
}

std::string previewTempOf(SaveLeftovers::Save const& s) {
    return tempPathFor(projectPreviewPath((fs::path(s.folder).parent_path() / s.projectFile).string()), ".part");
}

std::string readWhole(std::string const& file, bool& found) {
    std::ifstream in(file, std::ios::binary);
    // Tells a file that cannot be opened, which open() takes as an empty record, from an empty
    // one, which fails as JSON and is logged.
    found = static_cast<bool>(in);
    return found ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

// Names are bytes: anything but printable ASCII (and the escape itself) is
// written "%XX", so that a name that is not UTF-8 is kept byte for byte.
std::string encoded(std::string const& name) {
    static char const hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        // Taken as unsigned because a plain char may be negative and would then index outside hex.
        // Byte 0xC3 comes out as "%C3", and "50%" as "50%25".
        auto const u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '%') {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Lower case is read too, though encoded() writes upper case; -1 means no hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool decoded(std::string const& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "%41" i + 2 is 2 against a size of 3, giving
        // "A", while "%4" is refused. The second digit is looked up only after a good first one,
        // which keeps text[i + 2] in range.
        int const high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int const low = high < 0 ? -1 : hexValue(text[i + 2]);
        if (low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// A text member of an entry, decoded in the record's own form.
bool nameIn(Json const& entry, char const* key, bool escaped, std::string& out) {
    auto const it = entry.find(key);
    if (it == entry.end() || !it->is_string())
        return false;
    std::string const& text = it->get_ref<std::string const&>();
    // The first form holds names unescaped, so a "%" there is an ordinary character and must not
    // be decoded.
    if (!escaped) {
        out = text;
        return true;
    }
    return decoded(text, out);
}

bool namesIn(Json const& entry, char const* key, bool escaped, std::vector<std::string>& out) {
    auto const it = entry.find(key);
    if (it == entry.end() || !it->is_array())
        return false;
    // A bad element refuses the list, but the names before it are already in out; parseSave()
    // gives up the whole entry then.
    for (Json const& name : *it) {
        if (!name.is_string())
            return false;
        std::string n = name.get<std::string>();
        if (escaped && !decoded(name.get_ref<std::string const&>(), n))
            return false;
        out.push_back(std::move(n));
    }
    return true;
}

bool boolIn(Json const& entry, char const* key, bool& out) {
    auto const it = entry.find(key);
    if (it == entry.end() || !it->is_boolean())
        return false;
    out = it->get<bool>();
    return true;
}

// One entry of the record, or false with why.
bool parseSave(Json const& entry, int version, SaveLeftovers::Save& s, std::string& why) {
    bool const escaped = version != kFirstVersion;
    // The count must match exactly, so an entry with an extra member is refused, not half
    // understood: 4 for folder, project, madeFolder and staged; 8 with asides, moves, since and
    // projectMoved; 9 with preview and card in place of projectMoved.
    std::size_t const members = version == kFirstVersion ? 4 : version == kSecondVersion ? 8 : 9;
    if (!entry.is_object() || entry.size() != members || !nameIn(entry, "folder", escaped, s.folder) ||
        !nameIn(entry, "project", escaped, s.projectFile) || !boolIn(entry, "madeFolder", s.madeFolder)) {
        why = "a save of another form";
        return false;
    }
    if (!namesIn(entry, "staged", escaped, s.staged) || (escaped && !namesIn(entry, "asides", true, s.asides))) {
        why = "a name that is no text";
        return false;
    }
    if (!escaped)
        return true;
    auto const moves = entry.find("moves");
    auto const since = entry.find("since");
    // Read only to check the second form's shape. Such an entry keeps preview false and card
    // empty, so sweepSave() takes it as coming from a card that cannot tell itself.
    bool projectMoved = false;
    bool const ownMembers = version == kSecondVersion
                                ? boolIn(entry, "projectMoved", projectMoved)
                                : boolIn(entry, "preview", s.preview) && nameIn(entry, "card", true, s.card);
    if (!ownMembers || moves == entry.end() || !moves->is_array() || since == entry.end() ||
        !since->is_number_integer()) {
        why = "a save of another form";
        return false;
    }
    s.since = since->get<std::int64_t>();
    for (Json const& m : *moves) {
        SaveLeftovers::Move move;
        if (!m.is_object() || m.size() != 2 || !nameIn(m, "target", true, move.target) ||
            !nameIn(m, "backup", true, move.backup)) {
            why = "a move of another form";
            return false;
        }
        s.moves.push_back(std::move(move));
    }
    return true;
}

// The record's saves, or false with why when the text is not a sound record.
// An entry outside the storage roots is dropped alone, with a log line: the
// record file lies where the remote page can write.
bool parseRecord(std::string const& text, std::vector<SaveLeftovers::Save>& out, std::string& why,
                 std::int64_t now) {
    // With exceptions turned off, broken JSON comes back as a discarded value and does not throw.
    Json const doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        why = "not a record";
        return false;
    }
    auto const kind = doc.find("record");
    auto const version = doc.find("version");
    auto const saves = doc.find("saves");
    // Each value is looked at only after its own end() test. The version's range is settled here
    // too, so the get<int>() below cannot meet a number that does not fit.
    if (kind == doc.end() || *kind != kRecordKind || version == doc.end() || !version->is_number_integer() ||
        *version < kFirstVersion || *version > kRecordVersion || saves == doc.end() || !saves->is_array() ||
        doc.size() != 3) {
        why = "not a record of this program";
        return false;
    }
    int const form = version->get<int>();
    for (Json const& entry : *saves) {
        SaveLeftovers::Save s;
        if (!parseSave(entry, form, s, why))
            return false;
        // This form has no time. Left at 0, the entry would look older than kKeepSeconds and the
        // next sweep would drop it without looking at the card.
        if (form == kFirstVersion)
            s.since = now;
        if (!leftoversOfASave(s, &why)) {
            // Compared by its text, so this string and the one in leftoversOfASave() must change
            // together. Any other reason refuses the whole record.
            if (why != "a folder outside the storage")
                return false;
            logLine("save leftovers: a save in %s ignored: it lies outside the storage", encoded(s.folder).c_str());
            why.clear();
            continue;
        }
        out.push_back(std::move(s));
    }
    return true;
}

std::string recordText(std::vector<SaveLeftovers::Save> const& saves) {
    // encoded() leaves only printable ASCII, which matters because dump() throws on a string that
    // is not valid UTF-8.
    auto names = [](std::vector<std::string> const& list) {
        Json out = Json::array();
        for (std::string const& n : list)
            out.push_back(encoded(n));
        return out;
    };
    Json list = Json::array();
    for (SaveLeftovers::Save const& s : saves) {
        Json moves = Json::array();
        for (SaveLeftovers::Move const& m : s.moves)
            moves.push_back({{"target", encoded(m.target)}, {"backup", encoded(m.backup)}});
        // These are the nine members parseSave() counts for the current version; adding or
        // dropping one here needs a new version and its count there.
        list.push_back({{"folder", encoded(s.folder)},
                        {"project", encoded(s.projectFile)},
                        {"madeFolder", s.madeFolder},
                        {"staged", names(s.staged)},
                        {"asides", names(s.asides)},
                        {"moves", std::move(moves)},
                        {"preview", s.preview},
                        {"card", encoded(s.card)},
                        {"since", s.since}});
    }
    Json const doc = {{"record", kRecordKind}, {"version", kRecordVersion}, {"saves", std::move(list)}};
    return doc.dump(1) + "\n";
}

}  // namespace

// Run before an entry is recorded and again after one is read, so sweepSave() can build paths from
// the names. The first rule broken is the one reported; why may be null.
bool leftoversOfASave(SaveLeftovers::Save const& s, std::string* why) {
    auto no = [why](char const* text) {
        if (why)
            *why = text;
        return false;
    };
    fs::path const folder(s.folder);
    std::string const name = folder.filename().string();
    // lexically_normal() works on the text alone. "/a/b/../Song_[ProjectData]" becomes
    // "/a/Song_[ProjectData]", differs from what was given and is refused.
    if (s.folder.empty() || s.folder.front() != '/' || s.folder.find("//") != std::string::npos ||
        s.folder.find('\0') != std::string::npos || folder.lexically_normal().string() != s.folder)
        return no("a folder that is not absolute and normal");
    // Strictly longer than the suffix: a bare "_[ProjectData]" has no stem and so no project.
    if (name.size() <= kDataSuffixSize || !endsWith(name, kDataSuffix))
        return no("a folder that is not a project's data folder");
    for (std::string const& n : s.staged)
        if (!stagedName(n))
            return no("a name that is not a staged name");
    for (std::string const& n : s.asides)
        if (!asideName(n))
            return no("a name that is not an aside copy's");
    for (SaveLeftovers::Move const& m : s.moves)
        if (!moveOfASave(m))
            return no("a move that is not a sample's");
    if (!s.projectFile.empty()) {
        fs::path const project(s.projectFile);
        // Works the data folder out again from the project file and compares the names, so an
        // entry cannot name another project's file, whose temporary would then be removed.
        if (!singleName(s.projectFile) || foldFileName(project.extension().string()) != ".xpj" ||
            fs::path(xpjDataFolder((folder.parent_path() / project).string())).filename() != name)
            return no("a project file that is not the folder's");
    } else if (!s.moves.empty() || s.preview) {
        return no("a commit without its project file");
    }
    if (s.staged.empty() && s.asides.empty() && s.moves.empty() && s.projectFile.empty() && !s.madeFolder)
        return no("a save that left nothing");
    // Kept last: parseRecord() forgives this reason alone and relies on the other rules having
    // passed.
    if (!storage::inStorageRoots(s.folder))
        return no("a folder outside the storage");
    return true;
}

std::int64_t SaveLeftovers::now() const {
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SaveLeftovers::open(std::string const& file) {
    bool found = false;
    // Read and parsed before the lock is taken, so other threads do not wait on it. Nothing is
    // written back: a refused file stays on disk until the next change replaces or removes it.
    std::string const text = readWhole(file, found);
    std::vector<Save> read;
    std::string why;
    if (found && !parseRecord(text, read, why, now())) {
        logLine("save leftovers: %s ignored: %s", file.c_str(), why.c_str());
        read.clear();
    }
    std::lock_guard lock(mutex_);
    file_ = file;
    saves_ = std::move(read);
    // The release pairs with the acquire in pending(), which reads the flag without the mutex.
    pending_.store(!saves_.empty(), std::memory_order_release);
    if (!saves_.empty())
        logLine("save leftovers: %zu failed save%s left files to remove", saves_.size(), saves_.size() == 1 ? "" : "s");
}

void SaveLeftovers::close(std::string const& file) {
    std::lock_guard lock(mutex_);
    // The name test keeps a late close from ending a record since opened on another file. Only
    // memory is cleared; the file stays for a later open().
    if (file_ != file)
        return;
    file_.clear();
    saves_.clear();
    pending_.store(false, std::memory_order_release);
}

void SaveLeftovers::add(Save save) {
    std::string why;
    if (!leftoversOfASave(save, &why)) {
        logLine("save leftovers: not recorded for %s: %s", encoded(save.folder).c_str(), why.c_str());
        return;
    }
    // Stamped here whatever the caller passed, since sweepHeld() measures the keep time from it.
    save.since = now();
    // Copied because save may be moved into saves_ before the last log line needs the name.
    std::string const folder = save.folder;
    std::lock_guard lock(mutex_);
    bool merged = false;
    for (Save& s : saves_) {
        // Another card's folder of that name is another entry.
        if (s.card != save.card || s.folder != save.folder)
            continue;
        auto const join = [](std::vector<std::string>& into, std::vector<std::string>& from) {
            for (std::string& n : from)
                if (std::find(into.begin(), into.end(), n) == into.end())
                    into.push_back(std::move(n));
        };
        // Names are joined without doubles: staged 1 and 2 joined with 2 and 3 give 1, 2, 3. For
        // moves the target decides, and an older move for the same target stays, as sweepSave()
        // looks by target alone.
        join(s.staged, save.staged);
        join(s.asides, save.asides);
        // Where to look, for both saves: what either left is settled by the card.
        for (Move& m : save.moves)
            if (std::none_of(s.moves.begin(), s.moves.end(), [&](Move const& o) { return o.target == m.target; }))
                s.moves.push_back(std::move(m));
        if (!save.projectFile.empty())
            s.projectFile = save.projectFile;
        s.preview = s.preview || save.preview;
        s.madeFolder = s.madeFolder || save.madeFolder;
        // The keep time starts anew with the latest failure, for the older leftovers as well.
        s.since = save.since;
        merged = true;
        break;
    }
    if (!merged)
        saves_.push_back(std::move(save));
    // The front entry is the one added first, as a merge does not move its entry back. With 64
    // held, a 65th pushes the front one out, and its files stay on the card.
    while (saves_.size() > kMaxSaves) {
        logLine("save leftovers: too many failed saves; %s is no longer looked after", encoded(saves_.front().folder).c_str());
        saves_.erase(saves_.begin());
    }
    logLine("save leftovers: %s holds what a failed save left, to remove once the card is back", encoded(folder).c_str());
    changed();
}

void SaveLeftovers::sweep(bool wait) {
    std::unique_lock lock(mutex_, std::defer_lock);
    // Without wait, a caller such as the UI thread is not held up behind another thread's
    // removals; it simply tries again later.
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
    std::int64_t const t = now();
    // Gathers whether anything changed, so the record file is written at most once per sweep.
    bool any = false;
    for (auto it = saves_.begin(); it != saves_.end();) {
        std::string const where = encoded(it->folder);
        // Tested before the card is looked at, and the files are not touched. The limit is
        // 2,592,000 seconds: at exactly 30 days the entry stays, a second later it goes. A clock
        // set back gives a negative age, which keeps it.
        if (t - it->since > kKeepSeconds) {
            logLine("save leftovers: %s not seen again in %lld days; its failed save's files are no longer looked after",
                    where.c_str(), static_cast<long long>(kKeepSeconds / (24 * 3600)));
            it = saves_.erase(it);
            any = true;
            continue;
        }
        // sweepSave() may shorten an entry it keeps, so the copy is needed to see that the file
        // must be written again.
        Save const before = *it;
        Swept const swept = sweepSave(*it);
        any = any || swept != Swept::kept || !(*it == before);
        if (swept == Swept::kept) {
            ++it;
            continue;
        }
        if (swept == Swept::done)
            logLine("save leftovers: removed the files of a failed save in %s", where.c_str());
        else
            logLine("save leftovers: %s now leads outside the storage: left alone", where.c_str());
        it = saves_.erase(it);
    }
    if (any)
        changed();
}

SaveLeftovers::Swept SaveLeftovers::sweepSave(Save& s) const {
    // The folder is looked up in the same spelling Claim stores, or a claimed folder could be
    // missed.
    if (busy_.count(storage::oneSpelling(s.folder)) || storage::cardMissingFor(s.folder))
        return Swept::kept;
    // Only its own card: another in the slot may hold a project of that name,
    // and a card that cannot tell itself says nothing of which it is.
    bool const ownCard = !s.card.empty() && storage::cardIdentity(s.folder) == s.card;
    if (!s.card.empty() && !ownCard)
        return Swept::kept;
    // Every look and step below is made on that card alone.
    SaveCard const card(SaveCard::Known{s.card});
    XpjFileOps& ops = fileOps();
    fs::path const folder(s.folder);
    Seen const found = ops.seen(s.folder);
    if (found == Seen::noCard || found == Seen::unknown)
        return Swept::kept;
    std::error_code ec;
    // Also false when something other than a folder stands under the name; that is handled like a
    // missing folder.
    bool const isFolder = found == Seen::there && fs::is_directory(folder, ec);
    // What a card that went just now showed says nothing of it.
    if (card.gone(s.folder))
        return Swept::kept;
    if (!isFolder) {
        // Its own card without the folder: nothing of the save is in it. A
        // card that cannot tell itself (an empty mount point, another card)
        // says nothing.
        if (!ownCard)
            return Swept::kept;
        // The temporaries lie beside the folder, so here it is the parent that must be allowed.
        if (!pathAllowed(folder.parent_path().string(), {}))
            return Swept::dropped;
        if (removingIn)
            removingIn(s.folder);
        bool gone = s.projectFile.empty() || removedFile(ops, projectTempOf(s));
        // gone stands last on purpose: the preview's temporary is tried even when the project's
        // could not be removed.
        gone = (!s.preview || removedFile(ops, previewTempOf(s))) && gone;
        if (!gone || card.gone(s.folder))
            return Swept::kept;  // the card went as they were removed
        return Swept::done;
    }
    if (!pathAllowed(s.folder, {}))
        return Swept::dropped;
    // Put back whenever the card turns out to have gone, as names struck off on an absent card's
    // word would be lost for good.
    Save const before = s;
    if (removingIn)
        removingIn(s.folder);
    CutSaveLook look;
    for (Move const& m : s.moves)
        look.targets.push_back(m.target);
    // Limits removal to names this entry recorded. It refers to s, so s must not change before
    // settleCutSave() returns.
    look.mayRemove = [&s](std::string const& n) { return recordedName(s, n); };
    look.dropLandedBackups = true;
    bool settled = settleCutSave(s.folder, look, ops) == CutSaveEnd::settled;
    // This temporary lies beside the project, outside the folder just settled; failing to remove
    // it keeps the entry for another sweep.
    if (settled && s.preview)
        settled = removedFile(ops, previewTempOf(s));
    // A card that went (or was changed) while it settled: what seemed gone may be on it still.
    if (card.gone(s.folder)) {
        s = before;
        return Swept::kept;
    }
    if (!settled) {
        // What is left to look at, written again as it shrinks: only what is
        // seen gone with the card there.
        auto const gone = [&](std::string const& n) { return ops.seen((folder / n).string()) == Seen::absent; };
        // With two staged names and the first seen absent, only the second stays. A look that
        // gives unknown keeps its name.
        std::erase_if(s.staged, gone);
        std::erase_if(s.asides, gone);
        // A move is struck off once its backup is seen absent. The backup's name is worked out
        // from the target, because m.backup may be empty.
        std::erase_if(s.moves, [&](Move const& m) {
            return gone(fs::path(tempPathFor((folder / m.target).string(), ".orvl-old")).filename().string());
        });
        if (card.gone(s.folder))
            s = before;
        return Swept::kept;
    }
    // Only while empty: a file the musician put there keeps it.
    if (s.madeFolder && fs::symlink_status(folder, ec).type() == fs::file_type::directory &&
        !ops.removeFolder(s.folder) && card.gone(s.folder)) {
        // Only a vanished card brings the entry back. A folder that could not be removed with the
        // card still there, for instance because it holds files, counts as done.
        s = before;
        return Swept::kept;
    }
    return Swept::done;
}

void SaveLeftovers::changed() {
    pending_.store(!saves_.empty(), std::memory_order_release);
    // Never opened, or closed: the record then lives in memory only.
    if (file_.empty())
        return;
    // An empty record has no file, which open() reads as nothing pending.
    if (saves_.empty()) {
        std::error_code ec;
        fs::remove(file_, ec);
        return;
    }
    std::error_code ec;
    fs::create_directories(fs::path(file_).parent_path(), ec);
    std::string const text = recordText(saves_);
    // A failed write is only logged: the list in memory still drives the sweeps, and the next
    // change writes it whole again.
    if (!writeFileSafely(file_, text.data(), text.size()))
        logLine("save leftovers: cannot write %s", file_.c_str());
}

XpjFileOps& SaveLeftovers::fileOps() const { return files ? *files : plainFileOps(); }

bool SaveLeftovers::settleUnclaimed(std::string const& folder, CutSaveLook const& look) {
    // Held until the settling ends, so no Claim can start on the folder midway. The mutex is not
    // recursive: nothing called under it may call back into the record.
    std::lock_guard lock(mutex_);
    if (busy_.count(storage::oneSpelling(folder)))
        return true;
    SaveCard const card(folder);
    return settleCutSave(folder, look, fileOps()) == CutSaveEnd::settled;
}

SaveLeftovers::Claim::Claim(SaveLeftovers& record, std::string folder)
    : record_(record), folder_(storage::oneSpelling(folder)) {
    std::lock_guard lock(record_.mutex_);
    // Swept before the folder is marked: once it is in busy_, sweepSave() would keep this folder's
    // own entry, and its leftovers would still lie there as the save begins.
    record_.sweepHeld();
    record_.busy_.insert(folder_);
}

SaveLeftovers::Claim::~Claim() {
    std::lock_guard lock(record_.mutex_);
    // Erased through the iterator because busy_ is a multiset: erasing by value would also drop
    // the mark of another claim on the same folder.
    auto const it = record_.busy_.find(folder_);
    if (it != record_.busy_.end())
        record_.busy_.erase(it);
}

SaveLeftovers& saveLeftovers() {
    // Built at the first call, which the language makes safe between threads.
    static SaveLeftovers record;
    return record;
}

}  // namespace orvl
