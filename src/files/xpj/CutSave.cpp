#include "files/xpj/CutSave.h"

#include <filesystem>
#include <map>
#include <vector>

#include "files/FileNames.h"
#include "files/SafeWrite.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr char kDataSuffix[] = "_[ProjectData]";
constexpr std::size_t kDataSuffixSize = sizeof kDataSuffix - 1;
constexpr char kBackupSuffix[] = ".orvl-old";
constexpr std::size_t kBackupSuffixSize = sizeof kBackupSuffix - 1;

bool endsWith(std::string const& s, char const* tail, std::size_t size) {
    return s.size() >= size && s.compare(s.size() - size, size, tail) == 0;
}

bool stagedOrAside(std::string const& n) {
    return n.size() >= 12 && (n.rfind(".orvl-stage-", 0) == 0 || n.rfind(".orvl-aside-", 0) == 0);
}

std::string backupName(fs::path const& folder, std::string const& target) {
    return fs::path(tempPathFor((folder / target).string(), kBackupSuffix)).filename().string();
}

}  // namespace

std::function<void(std::string const& folder)>& settleCutSaveHook() {
    static std::function<void(std::string const&)> hook;
    return hook;
}

CutSaveEnd settleCutSave(std::string const& dataFolder, CutSaveLook const& look, XpjFileOps& files,
                         CutSaveDoubt* doubt) {
    if (settleCutSaveHook())
        settleCutSaveHook()(dataFolder);
    CutSaveDoubt unused;
    CutSaveDoubt& left = doubt ? *doubt : unused;
    left = CutSaveDoubt();
    auto const unread = [&left] {
        left.wholeFolder = true;
        return CutSaveEnd::unsettled;
    };
    fs::path folder(dataFolder);
    if (folder.filename().empty())
        folder = folder.parent_path();  // written with a trailing slash
    std::string const name = folder.filename().string();
    if (name.size() <= kDataSuffixSize || !endsWith(name, kDataSuffix, kDataSuffixSize))
        return CutSaveEnd::settled;
    fs::path const parent = folder.parent_path();
    std::string const projectFile = (parent / (name.substr(0, name.size() - kDataSuffixSize) + ".xpj")).string();
    std::string const tempKey = foldFileName(fs::path(tempPathFor(projectFile, ".tmp")).filename().string());

    // No commit is ever begun without its folder.
    if (files.seen(folder.string()) == Seen::absent)
        return CutSaveEnd::settled;
    // The temporary, found as the card finds names (without regard to case).
    // A listing that fails tells nothing. One of another card in the slot
    // moves nothing: every step below is refused there.
    std::vector<FolderEntry> entries;
    if (!files.list(parent.string(), entries))
        return unread();
    fs::path temp;
    bool tempThere = false;
    for (FolderEntry const& e : entries)
        if (foldFileName(e.name) == tempKey) {
            temp = parent / e.name;
            tempThere = e.plainFile;
            break;
        }

    if (!files.list(folder.string(), entries))
        return unread();
    std::map<std::string, bool> listed;  // name: a plain file
    for (FolderEntry const& e : entries)
        listed[e.name] = e.plainFile;

    // Backups: those of the names given first (a long name's is hashed),
    // then every "<name>.orvl-old" the folder shows. A hashed backup's own
    // name is never taken for a sample's.
    std::map<std::string, std::string> backups;  // backup: its sample's name
    for (std::string const& target : look.targets) {
        if (target.empty() || target.find('/') != std::string::npos || target == "." || target == "..")
            continue;
        std::string const b = backupName(folder, target);
        auto const it = listed.find(b);
        if (it != listed.end() && it->second)
            backups.emplace(b, target);
    }
    for (auto const& [n, plain] : listed) {
        if (!plain || !endsWith(n, kBackupSuffix, kBackupSuffixSize))
            continue;
        std::string const target = n.substr(0, n.size() - kBackupSuffixSize);
        if (!target.empty() && target.rfind(".orvl-", 0) != 0 && backupName(folder, target) == n)
            backups.emplace(n, target);
    }

    bool settled = true;
    for (auto const& [b, target] : backups) {
        std::string const backup = (folder / b).string();
        std::string const file = (folder / target).string();
        if (tempThere) {
            // Until its backup is back, the sample's file may be the cut-off save's.
            if (!files.rename(backup, file)) {
                settled = false;
                left.names.insert(foldFileName(target));
            }
            continue;
        }
        // A sample seen missing takes its backup back; one that stands is
        // the landed save's (one the card kept from sight too: nothing of the
        // landed save is in its backup).
        Seen const seen = files.seen(file);
        if (seen != Seen::absent) {
            if (look.dropLandedBackups && files.remove(backup) == XpjFileOps::Removal::failed)
                settled = false;
        } else if (!files.rename(backup, file)) {
            // Said failed, it may have reached the card: the old sound under the landed save's name.
            settled = false;
            left.names.insert(foldFileName(target));
        }
    }
    if (!settled)
        return CutSaveEnd::unsettled;  // the temporary still says which way the rest goes

    for (auto const& [n, plain] : listed)
        if (plain && stagedOrAside(n) && look.mayRemove && look.mayRemove(n))
            settled = files.remove((folder / n).string()) != XpjFileOps::Removal::failed && settled;
    if (tempThere)
        settled = files.remove(temp.string()) != XpjFileOps::Removal::failed && settled;
    return settled ? CutSaveEnd::settled : CutSaveEnd::unsettled;
}

}  // namespace orvl
