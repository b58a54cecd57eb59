/*
 * Saves a project as gzip-compressed text, a short header followed by JSON, and loads it back.
 * Saving builds the whole text in memory, compresses it into a temporary file and renames that
 * over the target only once it is complete and synced. Loading unpacks everything under a size
 * limit, checks the header and hands the JSON part to the project parser. Failures return false,
 * with a message if the caller gave a string for it.
 */
#include "files/OrvlFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "files/ProjectJson.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "platform/RegularFile.h"

namespace orvl {

namespace {

constexpr char kMagic[] = "ORVL";
constexpr unsigned kChunk = 65536;

bool fail(std::string* error, char const* text) {
    if (error)
        *error = text;
    return false;
}

bool syncFile(std::string const& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool const synced = ::fsync(fd) == 0;
    // Close comes first in the test so that the descriptor is released even when fsync failed.
    return ::close(fd) == 0 && synced;
}

// gzwrite takes an unsigned length; content past 1 GiB goes in several calls.
bool writeAll(gzFile file, std::string const& content) {
    // Keeps each count within int, the type gzwrite returns: 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    constexpr std::size_t kMaxWrite = std::size_t(1) << 30;
    std::size_t done = 0;
    while (done < content.size()) {
        auto const n = static_cast<unsigned>(std::min(kMaxWrite, content.size() - done));
        if (gzwrite(file, content.data() + done, n) != static_cast<int>(n))
            return false;
        done += n;
    }
    return true;
}

}  // namespace

bool saveProject(std::string const& path, Project const& project, std::string* error) {
    std::string content = "ORVL\n1\n";
    content += projectToJsonText(project);

    if (storage::cardMissingFor(path))
        return fail(error, storage::kNoCardError);
    std::string const temp = tempPathFor(path, ".tmp");
    gzFile file = gzopen(temp.c_str(), "wb");
    if (!file)
        return fail(error, "cannot open for write");
    bool ok = writeAll(file, content);
    // gzclose writes out the last compressed data, so its result decides success too.
    if (!ok)
        gzclose(file);
    else
        ok = gzclose(file) == Z_OK;
    // Syncing before the rename keeps the old project in place until the new bytes are on storage.
    ok = ok && syncFile(temp) && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        return fail(error, "gz write failed");
    }
    return true;
}

bool readGzipText(char const* path, std::string& text, std::string* error, std::size_t limit) {
    text.clear();
    int const fd = openRegularFile(path);
    if (fd < 0)
        return fail(error, "cannot open");
    gzFile file = gzdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return fail(error, "cannot open");
    }
    auto const damaged = [&](char const* reason) {
        text.clear();
        text.shrink_to_fit();
        return fail(error, reason);
    };
    std::string chunk(kChunk, '\0');
    for (;;) {
        int const n = gzread(file, chunk.data(), kChunk);
        if (n < 0) {
            gzclose(file);
            return damaged("damaged file");
        }
        if (n == 0)
            break;
        // Tested before appending, so text never exceeds the limit; exactly limit bytes still
        // pass.
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            gzclose(file);
            return damaged("file too large");
        }
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    // A stream cut short reads as an end of file; zlib keeps the fault for its error state and close.
    int state = Z_OK;
    // Must be read before gzclose, which frees the handle.
    gzerror(file, &state);
    int const closed = gzclose(file);
    if ((state != Z_OK && state != Z_STREAM_END) || closed != Z_OK)
        return damaged("damaged file");
    return true;
}

bool loadProject(std::string const& path, Project& target, std::string* error) {
    std::string text;
    if (!readGzipText(path.c_str(), text, error))
        return false;
    // Whatever stands between the magic and the first brace, such as the "1" line, is skipped
    // unread.
    std::size_t const brace = text.find('{');
    if (text.size() < 4 || std::memcmp(text.data(), kMagic, 4) != 0 || brace == std::string::npos)
        return fail(error, "bad magic");
    return projectFromJsonRange(text.data() + brace, text.data() + text.size(), target, error);
}

}  // namespace orvl
