#pragma once
// The one list of everything the host can run: effects, instruments and
// sample processes. Read-only after start-up, so lookups need no lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/FxPlugin.h"

namespace orvl {

class FxCatalog {
public:
    static constexpr std::uint32_t kNotListed = 0xFFFFFFFFu;

    // Built on the first call; the same object afterwards.
    static FxCatalog& get();

    // Effects, then instruments, then processes; null when nothing has the id.
    FxPlugin const* find(std::string const& id) const;
    std::uint32_t indexOf(std::string const& id) const;          // position in effects only
    std::uint32_t instrumentIndex(std::string const& id) const;  // position in instruments only

    std::vector<std::unique_ptr<FxPlugin>> effects;
    std::vector<std::unique_ptr<FxPlugin>> instruments;
    std::vector<std::unique_ptr<FxPlugin>> processes;

private:
    FxCatalog() = default;
};

}  // namespace orvl
