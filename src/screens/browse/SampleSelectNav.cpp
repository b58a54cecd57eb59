/*
 * Keeps the folder list behind a file browser: reload reads the folder in `current`, filters it by
 * the browser's kind, sorts it and resets selection and scroll. The calls that move about first
 * settle what `current` becomes and then have reload list it, while refresh wraps reload to keep a
 * selection. The shown side's root bounds the walk, as withinRoot refuses paths outside it and
 * goBack stops there. view copies the state out, so a view taken before a change still shows the
 * old list. The helpers at the end count a folder's contents and put the counts into words.
 */
#include "screens/browse/SampleSelectNav.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/FileKinds.h"
#include "files/legacy/AllFile.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// The last extension of a file name with its dot, lower-cased, as
// path::extension gives it for a name that does not begin with a dot.
std::string lowerExtension(std::string const& fileName) {
    std::size_t const dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = fileName.substr(dot);
    // tolower needs an unsigned char value or EOF, so a byte above 127, as in a UTF-8 name, is
    // cast first. Bytes are replaced one for one, so the result keeps the length of the original
    // extension; reload relies on that to cut it off.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The listing's own type where it gives one; the status (links followed)
// where it gives none or a link (directory_entry asks the file system only
// then). An error counts as not a folder.
bool listedAsFolder(fs::directory_entry const& entry) {
    std::error_code ec;
    bool const folder = entry.is_directory(ec);
    return folder && !ec;
}

// Whether a file of this lower-cased extension belongs in a browser of the kind;
// the legacy checks read the file's head, so they run only where needed.
bool listedFile(BrowseKind kind, std::string const& ext, std::string const& path) {
    switch (kind) {
    case BrowseKind::projects:
        if (ext == ".xpj")
            return true;
        // These extensions alone do not make a project, so the contents decide. In the sequences
        // browser a .mid is listed without that check.
        if (ext == ".prj" || ext == ".all" || ext == ".aps" || ext == ".mid")
            return legacyProjectKind(path) != kNotLegacyProject;
        return false;
    case BrowseKind::programs:
        return ext == ".xpm" || ext == ".pgm";
    case BrowseKind::sequences:
        if (ext == ".sxq" || ext == ".mid" || ext == ".midi" || ext == ".seq")
            return true;
        return ext == ".all" && isSequencesAll(path);
    case BrowseKind::samples:
    default:
        return ext == ".wav" || ext == ".wave";
    }
}

// Drops the empty last component of a path such as "/media/card/". Left in, it would be compared
// as a component of its own, and "/media/card/x" would not match that root. A bare "/" has no
// relative part and stays whole.
fs::path withoutTrailingSeparator(fs::path p) {
    if (!p.empty() && p.filename().empty() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

// tolower of the "C" locale, which the program never leaves; inline, as
// sorting a big folder calls it for every byte compared.
unsigned char lowerByte(char c) {
    auto const u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

}  // namespace

bool browseLess(SampleEntry const& a, SampleEntry const& b) {
    if (a.isDir != b.isDir)
        return a.isDir;
    std::size_t const n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char const x = lowerByte(a.name[i]);
        unsigned char const y = lowerByte(b.name[i]);
        if (x != y)
            return x < y;
    }
    // Reached when the common length is equal but for case, so "Kick" comes before "kick 2".
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    // The lengths are equal here, so n covers both names: "KICK" sorts before "kick" because 'K'
    // is the lower byte. Identical names compare as 0 and give false, which std::sort requires of
    // its comparison.
    return std::memcmp(a.name.data(), b.name.data(), n) < 0;
}

SampleSelectNav::SampleSelectNav(std::string internal, std::string card, BrowseKind k, bool cardSide)
    : internalRoot(std::move(internal)), cardRoot(std::move(card)), kind(k), onCard(cardSide) {
    // root() reads onCard, so the side has to be set before the start folder is taken from it.
    current = root();
    reload();
}

void SampleSelectNav::reload() {
    // Reset before the disk is touched, so a folder that is gone or cannot be opened leaves an
    // empty list at 0 rather than the previous folder's entries.
    entries.clear();
    selected = 0;
    top = 0;
    std::error_code ec;
    if (!fs::is_directory(current, ec))
        return;
    std::vector<std::string> const system = storage::systemFolders();
    std::vector<SampleEntry> folders, files;
    std::vector<std::string> extensions;  // of `files`, lower-cased
    fs::directory_iterator it(current, ec);
    if (ec)
        return;
    // This form of increment reports a failed step in ec instead of throwing; the entries read up
    // to then are still sorted and listed.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        try {
            fs::directory_entry const& entry = *it;
            std::string const fileName = entry.path().filename().string();
            if (fileName.empty() || fileName[0] == '.')
                continue;
            if (listedAsFolder(entry)) {
                if (!isSystemFolder(entry.path(), system))
                    folders.push_back({fileName, entry.path().string(), true});
                // A folder ends here whether it was listed or not, so one named "Loops.wav" cannot
                // turn up as a sample file.
                continue;
            }
            std::string const ext = lowerExtension(fileName);
            std::string path = entry.path().string();
            if (listedFile(kind, ext, path)) {
                // The name loses as many bytes as the extension has: "Kick.WAV" is 8 long, less 4
                // leaves "Kick".
                files.push_back({fileName.substr(0, fileName.size() - ext.size()), std::move(path), false});
                extensions.push_back(ext);
            }
        } catch (...) {
            // one entry that cannot be handled is left out
        }
    }
    // One .prj in the folder hides its .all files and one .aps hides its .mid files, whatever
    // their stems. With Song.prj, Song.all and Song.mid accepted, Song.prj and Song.mid remain.
    // This has to run before the sort, while extensions[i] still belongs to files[i].
    if (kind == BrowseKind::projects) {
        bool const prj = std::find(extensions.begin(), extensions.end(), ".prj") != extensions.end();
        bool const aps = std::find(extensions.begin(), extensions.end(), ".aps") != extensions.end();
        if (prj || aps) {
            std::vector<SampleEntry> kept;
            for (std::size_t i = 0; i < files.size(); ++i)
                if (!(prj && extensions[i] == ".all") && !(aps && extensions[i] == ".mid"))
                    kept.push_back(std::move(files[i]));
            files = std::move(kept);
        }
    }
    std::sort(folders.begin(), folders.end(), browseLess);
    std::sort(files.begin(), files.end(), browseLess);
    entries = std::move(folders);
    entries.insert(entries.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
}

void SampleSelectNav::scrollToSelected() {
    // With six rows and top 0, selecting 7 gives top 2, so rows 2 to 7 show; a selection already
    // in view moves nothing.
    if (selected < top)
        top = selected;
    else if (selected > top + kRows - 1)
        top = selected - (kRows - 1);
}

void SampleSelectNav::refresh(std::string const& path) {
    int const old = selected;
    reload();
    // An empty list gives -1 here. Candidates of 0 or less return below, as reload has already put
    // selection and top at 0.
    int candidate = std::min(old, static_cast<int>(entries.size()) - 1);
    if (!path.empty())
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].path == path)
                candidate = static_cast<int>(i);
    if (entries.empty() || candidate <= 0)
        return;
    selected = candidate;
    scrollToSelected();
}

void SampleSelectNav::goBack() {
    if (current == root())
        return;
    current = fs::path(current).parent_path().string();
    reload();
}

void SampleSelectNav::openPath(std::string const& path) {
    std::string normal;
    if (!browse_detail::withinRoot(path, root(), &normal))
        return;
    std::error_code ec;
    if (!fs::is_directory(normal, ec))
        return;
    // Opening the folder already shown keeps its selection and scroll, which reload would reset.
    if (normal == current)
        return;
    current = std::move(normal);
    reload();
}

void SampleSelectNav::openFolderOn(std::string const& path, bool card) {
    if (card != onCard) {
        // The side changes first because openPath checks against root(). If openPath then refuses
        // the path, the browser stays at the new side's root.
        onCard = card;
        current = root();
        reload();
    }
    openPath(path);
}

SampleSelectView SampleSelectNav::view() const {
    SampleSelectView v;
    v.entries = entries;
    v.selected = selected;
    v.top = top;
    v.rows = kRows;
    v.path = current;
    v.rootLabel = onCard ? "External" : "Internal";
    v.atRoot = current == root();
    v.fileSelected = !entries.empty() && selected >= 0 && selected < static_cast<int>(entries.size()) &&
                     !entries[static_cast<std::size_t>(selected)].isDir;
    v.notSamples = kind != BrowseKind::samples;
    v.canSetHome = kind == BrowseKind::samples || kind == BrowseKind::projects;
    return v;
}

namespace browse_detail {

std::pair<int, int> countInside(std::string const& path) {
    std::pair<int, int> counts{0, 0};
    std::error_code ec;
    fs::recursive_directory_iterator it(path, ec);
    if (ec)
        return counts;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // A link to a folder counts as a folder, but its contents are not counted, because the
        // iterator does not follow folder links by default.
        if (listedAsFolder(*it))
            ++counts.first;
        else
            ++counts.second;
    }
    return counts;
}

std::string countText(std::pair<int, int> counts) {
    auto const words = [](int n, char const* one, char const* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string const files = words(counts.second, "file", "files");
    // Without folders the file count is always given, so an empty folder reads "0 files"; with
    // folders, a file count of zero is dropped.
    if (counts.first == 0)
        return files;
    std::string const folders = words(counts.first, "folder", "folders");
    return counts.second > 0 ? folders + " and " + files : folders;
}

bool withinRoot(std::string const& path, std::string const& root, std::string* normal) {
    fs::path const p = withoutTrailingSeparator(fs::path(path).lexically_normal());
    fs::path const r = withoutTrailingSeparator(fs::path(root).lexically_normal());
    auto pi = p.begin();
    // Each root component must be matched in order; a path that runs out first lies above the
    // root. Afterwards pi stands at the first component below the root.
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi)
        if (pi == p.end() || *pi != *ri)
            return false;
    // Normalising resolves ".." except at the front of a relative path, so with the root ".." the
    // path "../../x" passes the loop above and is refused here.
    for (auto rest = pi; rest != p.end(); ++rest)
        if (*rest == "..")
            return false;
    if (normal)
        *normal = p.string();
    return true;
}

}  // namespace browse_detail

}  // namespace orvl
