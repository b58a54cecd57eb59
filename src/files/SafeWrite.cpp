/*
 * Replaces files by way of a temporary: tempPathFor names it, openTempFor opens it unless the card
 * is away, and the data reaches the target's name only by a rename after flush, sync and close.
 * Streamed writers end with finishFile, while writeFileSafely runs the same steps itself. syncCard
 * is a separate step for a whole file system.
 */
#include "files/SafeWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "files/StorageRoots.h"

namespace orvl {

unsigned long long fnv1a64(void const* data, std::size_t size) { return fnv1a64(kFnv1a64Start, data, size); }

unsigned long long fnv1a64(unsigned long long h, void const* data, std::size_t size) {
    auto const* p = static_cast<unsigned char const*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // The xor comes before the multiply, and the product wraps modulo 2^64; swapping the two
        // would change every hashed name.
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string tempPathFor(std::string const& path, std::string const& suffix) {
    std::filesystem::path const p(path);
    std::string const name = p.filename().string();
    // With ".part", a 250-byte name is kept and a 251-byte one is hashed. The hash covers the file
    // name alone, so one target gets the same temporary each time.
    if (name.size() + suffix.size() < 256)
        return path + suffix;
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, ".orvl-%016llx", fnv1a64(name.data(), name.size()));
    return (p.parent_path() / (hashed + suffix)).string();
}

bool finishFile(std::FILE* file, bool ok, std::string const& temp, std::string const& target) {
    // The failing step's errno outlives the clean-up: a full card is told apart.
    bool const flushed = std::fflush(file) == 0;
    if (!ok || !flushed || fsync(fileno(file)) != 0) {
        int const cause = errno;
        std::fclose(file);
        std::remove(temp.c_str());
        errno = cause;
        return false;
    }
    // fclose gives up the stream even when it fails, so it must not be closed again here. A failed
    // close also skips the rename, which leaves the target alone.
    if (std::fclose(file) != 0 || std::rename(temp.c_str(), target.c_str()) != 0) {
        int const cause = errno;
        std::remove(temp.c_str());
        errno = cause;
        return false;
    }
    return true;
}

std::FILE* openTempFor(std::string const& temp, std::string const& target) {
    if (storage::cardMissingFor(target)) {
        errno = ENODEV;
        return nullptr;
    }
    if (tempOpenedHook())
        tempOpenedHook()(temp);
    return std::fopen(temp.c_str(), "wb");
}

std::function<void(std::string const& temp)>& tempOpenedHook() {
    // Each thread has its own hook, unlike the one syncCardHook returns.
    thread_local std::function<void(std::string const&)> hook;
    return hook;
}

std::string writeFailureFor(std::string const& path, std::string const& otherwise) {
    return storage::cardMissingFor(path) ? std::string(storage::kNoCardError) : otherwise;
}

bool writeFileSafely(std::string const& path, void const* data, unsigned long size) {
    std::string const temp = tempPathFor(path, ".part");
    std::FILE* f = openTempFor(temp, path);
    if (!f)
        return false;
    // Pass false once fclose has been called, whatever it returned.
    auto failed = [&](bool open) {
        if (open)
            std::fclose(f);
        std::remove(temp.c_str());
        return false;
    };
    // An empty write skips fwrite and leaves an empty file.
    if (size != 0 && std::fwrite(data, 1, size, f) != size) {
        std::fflush(f);
        return failed(true);
    }
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0)
        return failed(true);
    if (std::fclose(f) != 0)
        return failed(false);
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        return failed(false);
    return true;
}

std::function<void(std::string const& folder)>& syncCardHook() {
    static std::function<void(std::string const&)> hook;
    return hook;
}

void syncCard(std::string const& folder) {
    if (auto const& hook = syncCardHook()) {
        hook(folder);
        return;
    }
    // Any descriptor on the file system will do for syncfs; if there is none, or syncfs fails,
    // sync covers all file systems instead.
    int const fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ::sync();
        return;
    }
    if (::syncfs(fd) != 0)
        ::sync();
    ::close(fd);
}

}  // namespace orvl
