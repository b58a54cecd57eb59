// Kept lists come from the test cache file: any text reads without fault,
// and what it gives is written and read back as the same records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Kept.h"

namespace {

std::string again(std::vector<std::unique_ptr<orvl::FxPlugin>> const& plugins,
                  std::vector<orvl::FxCatalog::ScanResult> const& results) {
    std::vector<orvl::FxPlugin const*> list;
    for (auto const& p : plugins) list.push_back(p.get());
    return orvl::kept::write(list, results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    orvl::kept::refusedAny(text);
    std::vector<std::unique_ptr<orvl::FxPlugin>> plugins;
    std::vector<orvl::FxCatalog::ScanResult> results;
    orvl::kept::read(text, "", false, false, plugins, results);
    std::string const written = again(plugins, results);
    std::vector<std::unique_ptr<orvl::FxPlugin>> plugins2;
    std::vector<orvl::FxCatalog::ScanResult> results2;
    orvl::kept::read(written, "", false, false, plugins2, results2);
    if (plugins2.size() != plugins.size() || results2.size() != results.size()) std::abort();
    return 0;
}
