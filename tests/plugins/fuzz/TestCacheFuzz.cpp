// The test cache file lives on internal storage and outlives crashes and
// power cuts: whatever it holds, reading keeps what is sound, and what was
// read is written back and read again the same.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugins/TestCache.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const path = "/tmp/orvl-cache-fuzz-" + std::to_string(::getpid()) + ".cache";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    orvl::setPluginTestCache(path);
    orvl::testcache::load();
    auto first = orvl::testcache::gEntries;
    if (orvl::testcache::save()) {
        orvl::setPluginTestCache(path);
        orvl::testcache::load();
        // Only entries of other tags are dropped on the way.
        for (auto const& [key, texts] : orvl::testcache::gEntries)
            if (first.count(key) == 0 || first[key] != texts) std::abort();
    }
    orvl::setPluginTestCache("");
    std::remove(path.c_str());
    return 0;
}
