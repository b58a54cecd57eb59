/*
 * Carries out the file operations of a project save, trying none of them once the storage card the
 * save began on is found gone. A SaveCard on the stack sets the card identity for its thread, and
 * saveCardThere checks paths against it, or asks storage directly when none is live. The
 * operations make that check before touching the disk and report failure by return value or error
 * code. Looking at a path keeps "absent" apart from "cannot tell", so a vanished card does not
 * pass for a deleted file. The path tests at the end decide whether a path lies within given
 * folders or the storage roots.
 */
#include "files/xpj/XpjFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/Wav.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjReuse.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// The innermost live SaveCard of this thread. Other threads do not see it, so their checks fall
// back to storage::cardMissingFor.
thread_local SaveCard const* currentCard = nullptr;

// False, with errno set, where the save's card is gone: nothing is tried.
bool cardHolds(std::string const& path) {
    if (saveCardThere(path))
        return true;
    errno = ENODEV;
    return false;
}

}  // namespace

// A nested SaveCard takes over the outer one's identity and ignores its own path, so a card
// swapped in between the two is not adopted midway.
SaveCard::SaveCard(std::string const& path)
    : identity_(currentCard ? currentCard->identity_ : storage::cardIdentity(path)), outer_(currentCard) {
    currentCard = this;
}

SaveCard::SaveCard(Known known) : identity_(std::move(known.identity)), outer_(currentCard) { currentCard = this; }

SaveCard::~SaveCard() {
    if (currentCard == this)
        currentCard = outer_;
}

bool SaveCard::gone(std::string const& path) const { return storage::cardGoneFrom(path, identity_); }

bool saveCardThere(std::string const& path) {
    return currentCard ? !currentCard->gone(path) : !storage::cardMissingFor(path);
}

bool XpjFileOps::rename(std::string const& from, std::string const& to) {
    if (!cardHolds(from) || !cardHolds(to))
        return false;
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool XpjFileOps::copy(std::string const& from, std::string const& to) {
    if (!cardHolds(from) || !cardHolds(to))
        return false;
    // The copy is reopened and fsynced, and counts as done only when that succeeds. A false return
    // can therefore leave a whole or partial file at the target.
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    int const fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool const synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool XpjFileOps::writeSample(Sample const& sample, SampleAudio const& audio, std::string const& path,
                             std::string const* source) {
    return cardHolds(path) && (!source || cardHolds(*source)) && writeSampleWav(sample, audio, path, false, source);
}

bool XpjFileOps::convertSnd(std::string const& from, std::string const& to) {
    return cardHolds(from) && cardHolds(to) && sndToWav(from, to);
}

bool XpjFileOps::writeProjectFile(std::string const& path, XpjTextMaker const& make) {
    return cardHolds(path) && writeXpjFile(path, make);
}

XpjFileOps::Removal XpjFileOps::remove(std::string const& path) {
    if (!cardHolds(path))
        return Removal::failed;
    std::error_code ec;
    bool const removed = fs::remove(path, ec);
    return ec ? Removal::failed : removed ? Removal::removed : Removal::absent;
}

void XpjFileOps::sync(std::string const& folder) {
    if (saveCardThere(folder))
        syncCard(folder);
}

bool XpjFileOps::makeFolders(std::string const& folder, std::error_code& ec) {
    if (!saveCardThere(folder)) {
        // This one reports through ec, not errno, so the missing card is turned into an error code
        // here.
        ec = std::make_error_code(std::errc::no_such_device);
        return false;
    }
    return storage::makeFolders(folder, ec);
}

bool XpjFileOps::removeFolder(std::string const& folder) {
    if (!cardHolds(folder))
        return false;
    std::error_code ec;
    // fs::remove does not delete a folder that still has entries, so those survive and the result
    // is false. A folder already absent counts as success.
    fs::remove(folder, ec);
    return !ec;
}

bool XpjFileOps::removeAll(std::string const& path) {
    if (!cardHolds(path))
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

Seen XpjFileOps::seen(std::string const& path) { return seenAt(path); }

bool XpjFileOps::list(std::string const& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    if (!cardHolds(folder))
        return false;
    std::error_code ec;
    // An error midway ends the loop and returns false, with the entries read so far left in the
    // list. Symlinks are listed as not regular, since they are not followed.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        entries.push_back({it->path().filename().string(), it->symlink_status(tec).type() == fs::file_type::regular && !tec});
    }
    return !ec;
}

// The card is checked first, because without it every file on it would look absent. A dangling
// symlink counts as there.
Seen seenAt(std::string const& path) {
    if (!saveCardThere(path))
        return Seen::noCard;
    std::error_code ec;
    fs::file_status const st = fs::symlink_status(path, ec);
    if (st.type() != fs::file_type::not_found)
        return ec || st.type() == fs::file_type::none ? Seen::unknown : Seen::there;
    std::error_code fec;
    // A missing name is absent only if its parent is a readable directory: for a/b.wav with no
    // folder a, the answer is unknown.
    return fs::is_directory(fs::path(path).parent_path(), fec) && !fec ? Seen::absent : Seen::unknown;
}

XpjFileOps& plainFileOps() {
    static XpjFileOps ops;
    return ops;
}

bool pathInside(std::string const& path, std::string const& folder) {
    if (path.empty() || folder.empty())
        return false;
    std::error_code ec;
    fs::path const p = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    fs::path const f = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    // Compares whole components, so /x/ab is not inside /x/a, as a plain prefix test would claim.
    // The folder itself is not inside itself.
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty())
            continue;  // the trailing "" of a folder written with a slash
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return pi != p.end();
}

bool pathAllowed(std::string const& path, std::initializer_list<std::string const*> folders) {
    for (std::string const* f : folders)
        if (f && pathInside(path, *f))
            return true;
    // A root that comes back empty admits nothing, since pathInside refuses empty folders.
    std::string const internal = storage::internalRoot();
    std::string const external = storage::externalRoot();
    return pathInside(path, internal) || pathInside(path, external);
}

}  // namespace orvl
