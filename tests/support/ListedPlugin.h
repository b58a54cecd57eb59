#pragma once
// Lists a plug-in in the program's one catalogue for the life of the object,
// so a test leaves the catalogue as it found it whichever tests run before or
// after it, and in whatever order several of these end.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "plugins/FxCatalog.h"

namespace orvl::test {

class ListedPlugin {
public:
    enum class List { Effects, Instruments, Processes };

    explicit ListedPlugin(FxPlugin plugin, List list = List::Effects) : list_(listOf(list)) {
        list_.push_back(std::make_unique<FxPlugin>(std::move(plugin)));
        listed_ = list_.back().get();
    }
    ~ListedPlugin() {
        std::erase_if(list_, [this](std::unique_ptr<FxPlugin> const& p) { return p.get() == listed_; });
    }
    ListedPlugin(ListedPlugin const&) = delete;
    ListedPlugin& operator=(ListedPlugin const&) = delete;

    FxPlugin const& plugin() const { return *listed_; }

private:
    static std::vector<std::unique_ptr<FxPlugin>>& listOf(List list) {
        FxCatalog& catalog = FxCatalog::get();
        switch (list) {
        case List::Instruments: return catalog.instruments;
        case List::Processes: return catalog.processes;
        case List::Effects: break;
        }
        return catalog.effects;
    }

    std::vector<std::unique_ptr<FxPlugin>>& list_;
    FxPlugin const* listed_ = nullptr;
};

}  // namespace orvl::test
