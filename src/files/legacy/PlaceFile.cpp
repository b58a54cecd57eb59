/*
 * Puts new content into a folder under the first candidate name that is free or already holds the
 * same bytes. The content goes to a temporary file first, which is then either renamed to the
 * target or compared with the file in the way and removed. The exits after a write attempt drop
 * the temporary file, unless the rename has consumed it.
 */
#include "files/legacy/PlaceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "files/FileNames.h"
#include "platform/RegularFile.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Sizes are compared first, so files of different length are never read.
bool sameFileBytes(std::string const& a, std::string const& b) {
    std::error_code ec;
    std::uintmax_t const sizeA = fs::file_size(a, ec);
    if (ec)
        return false;
    std::uintmax_t const sizeB = fs::file_size(b, ec);
    if (ec || sizeA != sizeB)
        return false;
    File fa(openRegularStream(a.c_str()));
    File fb(openRegularStream(b.c_str()));
    if (!fa || !fb)
        return false;
    constexpr std::size_t kBlock = 32768;
    auto bufA = std::make_unique<char[]>(kBlock);
    auto bufB = std::make_unique<char[]>(kBlock);
    for (;;) {
        std::size_t const na = std::fread(bufA.get(), 1, kBlock, fa.get());
        std::size_t const nb = std::fread(bufB.get(), 1, kBlock, fb.get());
        if (na != nb || std::memcmp(bufA.get(), bufB.get(), na) != 0)
            return false;
        // A short block marks the end. If the size is an exact multiple of 32768, one more round
        // reads 0 bytes and ends here.
        if (na < kBlock)
            return true;
    }
}

std::string placeFile(fs::path const& dir, std::function<std::string(int)> const& nameFor, std::string const& ext,
                      std::function<bool(std::string const&)> const& skip,
                      std::function<bool(std::string const&, std::string const&)> const& write, bool rewriteEach) {
    std::string const temp = (dir / kPlaceTempName).string();
    auto dropTemp = [&] {
        std::error_code ec;
        fs::remove(temp, ec);
    };
    bool written = false;
    for (int n = 1; n <= kPlaceAttempts; ++n) {
        std::string const name = nameFor(n);
        if (skip && skip(name))
            continue;
        // Without `rewriteEach`, the temporary file from the first candidate not skipped serves
        // the later ones.
        if (!written || rewriteEach) {
            if (!write(temp, name)) {
                dropTemp();
                return {};
            }
            written = true;
        }
        std::string const target = name + ext;
        std::string const existing = findNoCase(dir.string(), target);
        if (existing.empty()) {
            std::error_code ec;
            fs::rename(temp, dir / target, ec);
            if (ec) {
                dropTemp();
                return {};
            }
            return name;
        }
        if (sameFileBytes(temp, (dir / existing).string())) {
            dropTemp();
            // Returns the spelling found on disk: for "kick" and ".wav", an identical "KICK.WAV"
            // gives "KICK".
            return existing.substr(0, existing.size() - std::min(existing.size(), ext.size()));
        }
    }
    dropTemp();
    return {};
}

}  // namespace orvl
