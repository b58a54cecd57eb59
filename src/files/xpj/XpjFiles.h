#pragma once
// The file operations a save makes in the project's data folder, behind one
// seam so tests can fail or cut off any one of them.

#include <string>
#include <system_error>

#include "files/xpj/XpjTextOut.h"
#include "model/AudioPool.h"
#include "model/Sample.h"

namespace orvl {

class XpjFileOps {
public:
    virtual ~XpjFileOps() = default;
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
};

// The suffixes of the temporaries a sample's writers make beside the file
// they write (the WAV writer and the .SND conversion, the WAV copy).
inline constexpr char const* kWriterTemporaries[] = {".part", ".tmp"};

// What one look at a path saw: something there (of any kind), nothing there
// while its folder is (and the card with it), or nothing it can tell: the
// folder gone, the card away, an error. A save that sees nothing it can tell
// stops rather than take a card that went for a file that is not there.
enum class Seen { there, absent, unknown };
Seen seenAt(std::string const& path);

// The operations as the file system does them.
XpjFileOps& plainFileOps();

// True when `path` lies inside `folder` (both made canonical, links resolved).
bool pathInside(std::string const& path, std::string const& folder);
// True when `path` lies inside one of the folders or a storage root.
bool pathAllowed(std::string const& path, std::initializer_list<std::string const*> folders);

}  // namespace orvl
