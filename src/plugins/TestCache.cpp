/*
 * Keeps pairs of texts under string keys in memory and in one file, and computes the content
 * fingerprint of a file. load fills gEntries once per path, and save writes the entries to a
 * neighbouring temporary file that then replaces the old one. A record is the key line, a line
 * with two byte lengths, the two texts and a line feed, so the texts may hold any bytes. save
 * writes just what gEntries holds, so load has to come first or the records on disk are lost.
 */
#include "plugins/TestCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace orvl {

namespace testcache {

std::string gPath;
std::map<std::string, std::pair<std::string, std::string>> gEntries;
bool gLoaded = false;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One line without its line feed; false when the file ends first or the line
// passes the limit.
bool readLine(std::FILE* f, std::string& line, std::size_t limit) {
    line.clear();
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) return false;
        // Tested before the limit, so a line of exactly `limit` bytes is still accepted, matching
        // what storable() lets through.
        if (c == '\n') return true;
        if (line.size() >= limit) return false;
        line.push_back(static_cast<char>(c));
    }
}

bool readExactly(std::FILE* f, std::string& out, std::size_t n) {
    out.resize(n);
    return n == 0 || std::fread(out.data(), 1, n, f) == n;
}

// Mirrors the reader's limits. A line feed inside the key would split the key line and shift all
// that follows.
bool storable(std::string const& key, std::pair<std::string, std::string> const& texts) {
    std::size_t tag = std::strlen(kTestTag);
    if (key.size() < tag || key.compare(key.size() - tag, tag, kTestTag) != 0) return false;
    if (key.size() > kKeyLimit || key.find('\n') != std::string::npos) return false;
    // The subtraction can't wrap, as the first comparison has already shown the first text to be
    // within the limit.
    return texts.first.size() <= kRecordLimit && texts.second.size() <= kRecordLimit - texts.first.size();
}

}  // namespace

void load() {
    if (gLoaded) return;
    // Set before the file is opened, so a missing or damaged file isn't read again on every call.
    gLoaded = true;
    if (gPath.empty()) return;
    File f(std::fopen(gPath.c_str(), "rb"));
    if (!f) return;
    std::string key, lengths, first, second;
    for (;;) {
        if (!readLine(f.get(), key, kKeyLimit) || !readLine(f.get(), lengths, 64)) return;
        std::size_t a = 0, b = 0;
        if (std::sscanf(lengths.c_str(), "%zu %zu", &a, &b) != 2) return;
        // Each on its own first, so that two huge lengths can't wrap their sum.
        if (a > kRecordLimit || b > kRecordLimit || a + b > kRecordLimit) return;
        if (!readExactly(f.get(), first, a) || !readExactly(f.get(), second, b)) return;
        // Takes the line feed that ends the record, so the next key starts clean.
        std::fgetc(f.get());
        // A key that occurs twice keeps its later record. The moved-from strings are resized and
        // filled anew for the next one.
        gEntries[key] = {std::move(first), std::move(second)};
    }
}

bool save() {
    if (gPath.empty()) return false;
    // In the same folder as the target, so the rename stays within one file system and swaps the
    // file in one step.
    std::string temp = gPath + ".new";
    std::error_code ec;
    auto folder = std::filesystem::path(gPath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = true;
    for (auto const& [key, texts] : gEntries) {
        // An entry the reader would refuse would cost every record after it.
        if (!storable(key, texts)) continue;
        // The key's bytes as read, NULs included (a %s would cut it short).
        ok = ok && std::fwrite(key.data(), 1, key.size(), f) == key.size();
        ok = ok && std::fprintf(f, "\n%zu %zu\n", texts.first.size(), texts.second.size()) > 0;
        ok = ok && std::fwrite(texts.first.data(), 1, texts.first.size(), f) == texts.first.size();
        ok = ok && std::fwrite(texts.second.data(), 1, texts.second.size(), f) == texts.second.size();
        ok = ok && std::fputc('\n', f) != EOF;
    }
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // an incomplete file.
    ok = ok && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    // fclose stands first so that it runs even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), gPath.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

// Feeding the returned hash back in continues it: "ab" in one call gives the same as "a" and then
// "b". The product wraps at 64 bits.
std::uint64_t hashBytes(std::uint64_t hash, void const* data, std::size_t size) {
    auto const* p = static_cast<unsigned char const*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

std::string fingerprint(std::string const& file) {
    // Regular files only: a FIFO or device must not stall or feed the scan.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the file tested is the one read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    // From here the stream owns the descriptor and closes it; if fdopen fails, it must still be
    // closed by hand.
    File f(::fdopen(fd, "rb"));
    if (!f) {
        ::close(fd);
        return {};
    }
    std::vector<unsigned char> chunk(65536);
    std::uint64_t hash = kHashStart;
    unsigned long long size = 0;
    for (;;) {
        std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
        if (n == 0) break;
        hash = hashBytes(hash, chunk.data(), n);
        size += n;
    }
    // A read error partway would fingerprint a different file.
    if (std::ferror(f.get())) return {};
    // Enough for 20 digits, the dash, 16 hex digits and the final zero, 38 bytes in all.
    char text[48];
    std::snprintf(text, sizeof text, "%llu-%016llx", size, static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace testcache

// Entries not saved yet are lost here; clearing gLoaded lets the next load() read the new path.
void setPluginTestCache(std::string const& path) {
    testcache::gPath = path;
    testcache::gEntries.clear();
    testcache::gLoaded = false;
}

}  // namespace orvl
