#include "plugins/FxCatalog.h"

namespace orvl {

namespace {

FxPlugin const* findIn(std::vector<std::unique_ptr<FxPlugin>> const& list, std::string const& id) {
    for (auto const& p : list)
        if (p->id == id)
            return p.get();
    return nullptr;
}

std::uint32_t positionIn(std::vector<std::unique_ptr<FxPlugin>> const& list, std::string const& id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == id)
            return static_cast<std::uint32_t>(i);
    return FxCatalog::kNotListed;
}

}  // namespace

FxCatalog& FxCatalog::get() {
    static FxCatalog catalog;
    return catalog;
}

FxPlugin const* FxCatalog::find(std::string const& id) const {
    if (auto* p = findIn(effects, id))
        return p;
    if (auto* p = findIn(instruments, id))
        return p;
    return findIn(processes, id);
}

std::uint32_t FxCatalog::indexOf(std::string const& id) const { return positionIn(effects, id); }
std::uint32_t FxCatalog::instrumentIndex(std::string const& id) const { return positionIn(instruments, id); }

}  // namespace orvl
