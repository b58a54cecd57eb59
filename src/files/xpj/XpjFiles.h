#pragma once
// The file operations a save makes in the project's data folder, behind one
// seam so tests can fail or cut off any one of them.

#include <string>
#include <system_error>
#include <vector>

#include "files/xpj/XpjTextOut.h"
#include "model/AudioPool.h"
#include "model/Sample.h"

namespace orvl {

// What one look at a path saw: something there (of any kind), nothing there
// while its folder is (and the card with it), nothing it can tell (the
// folder gone, an error), or no card: the card the save began on is not in
// the slot (none, or another). A save that sees nothing it can tell stops
// rather than take a card that went for a file that is not there.
enum class Seen { there, absent, unknown, noCard };

// The card a save began on, for every step of it on this thread: the file
// operations below make none on a card that is not that one, and a look
// there sees noCard. The first taken on a thread is the save's; one taken
// while it lasts (the export within Save Project, the settling within a
// save) is the same card, so that a card changed between two of them is a
// card gone.
class SaveCard {
public:
    // The card that holds `path` now, or the card of the save this runs in.
    explicit SaveCard(std::string const& path);
    // A card known from before (a record's), for what runs while it lasts.
    struct Known {
        std::string identity;
    };
    explicit SaveCard(Known known);
    ~SaveCard();
    SaveCard(SaveCard const&) = delete;
    SaveCard& operator=(SaveCard const&) = delete;

    // storage::cardIdentity as the save began; empty: off the card, or a
    // card that cannot tell itself.
    std::string const& identity() const { return identity_; }
    // The one test every step makes: `path` lies on a card that is not this one.
    bool gone(std::string const& path) const;

private:
    std::string identity_;
    SaveCard const* outer_;
};

// False where `path` lies on a card that is missing or, inside a SaveCard's
// life on this thread, not the save's.
bool saveCardThere(std::string const& path);

// One entry of a folder's listing.
struct FolderEntry {
    std::string name;
    bool plainFile = false;  // a regular file itself, not a link to one
};

class XpjFileOps {
public:
    virtual ~XpjFileOps() = default;
    // Every operation but a look fails untried (errno ENODEV) where the
    // save's card is gone (SaveCard); a look sees noCard.
    // Renames over an existing target.
    virtual bool rename(std::string const& from, std::string const& to);
    // Copies over an existing target, then syncs the copy.
    virtual bool copy(std::string const& from, std::string const& to);
    virtual bool writeSample(Sample const& sample, SampleAudio const& audio, std::string const& path,
                             std::string const* source);
    virtual bool convertSnd(std::string const& from, std::string const& to);
    // Writes the text `make` makes into a packed project file.
    virtual bool writeProjectFile(std::string const& path, XpjTextMaker const& make);

    enum class Removal { removed, absent, failed };
    virtual Removal remove(std::string const& path);
    // Flushes the card that holds `folder`.
    virtual void sync(std::string const& folder);
    // The folder and those above it, never under a card that is away.
    virtual bool makeFolders(std::string const& folder, std::error_code& ec);
    // The folder, only while it is empty; true when it is gone.
    virtual bool removeFolder(std::string const& folder);
    // The file or the folder with all in it; true when it is gone.
    virtual bool removeAll(std::string const& path);
    // One look at a path (seenAt).
    virtual Seen seen(std::string const& path);
    // The folder's entries, in one look; false when it cannot be listed.
    virtual bool list(std::string const& folder, std::vector<FolderEntry>& entries);
};

// The suffixes of the temporaries a sample's writers make beside the file
// they write (the WAV writer and the .SND conversion, the WAV copy).
inline constexpr char const* kWriterTemporaries[] = {".part", ".tmp"};

// One look at a path, noCard where the save's card (or any card) is gone.
Seen seenAt(std::string const& path);

// The operations as the file system does them.
XpjFileOps& plainFileOps();

// True when `path` lies inside `folder` (both made canonical, links resolved).
bool pathInside(std::string const& path, std::string const& folder);
// True when `path` lies inside one of the folders or a storage root.
bool pathAllowed(std::string const& path, std::initializer_list<std::string const*> folders);

}  // namespace orvl
