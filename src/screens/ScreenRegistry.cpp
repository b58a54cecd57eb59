#include "screens/ScreenRegistry.h"

#include <utility>

namespace orvl {

void ScreenRegistry::set(ScreenId id, Opener opener) {
    if (!opener) {
        openers_.erase(static_cast<int>(id));
        return;
    }
    put(id, typeid(void), true, [fn = std::move(opener)](ScreenHost& host, OpenArgs const& args, void const*) {
        fn(host, args);
    });
}

void ScreenRegistry::put(ScreenId id, std::type_index type, bool optional, Run run) {
    openers_[static_cast<int>(id)].insert_or_assign(type, Entry{optional, std::move(run)});
}

void ScreenRegistry::erase(ScreenId id, std::type_index type) {
    auto const it = openers_.find(static_cast<int>(id));
    if (it == openers_.end())
        return;
    it->second.erase(type);
    if (it->second.empty())
        openers_.erase(it);
}

bool ScreenRegistry::has(ScreenId id) const { return openers_.count(static_cast<int>(id)) != 0; }

bool ScreenRegistry::open(ScreenId id, ScreenHost& host, OpenArgs const& args) const {
    return run(id, typeid(void), nullptr, host, args);
}

bool ScreenRegistry::run(ScreenId id, std::type_index type, void const* request, ScreenHost& host,
                         OpenArgs const& args) const {
    auto const kind = openers_.find(static_cast<int>(id));
    if (kind == openers_.end())
        return false;
    auto const& byType = kind->second;
    auto it = byType.find(type);
    if (it == byType.end())
        it = byType.find(typeid(void));
    if (it == byType.end() && !request) {
        for (it = byType.begin(); it != byType.end() && !it->second.optional; ++it) {
        }
    }
    if (it == byType.end())
        return false;
    void const* const given = it->first == type ? request : nullptr;
    // A copy: the opener may fill or clear entries while it runs.
    Run const opener = it->second.run;
    opener(host, args, given);
    return true;
}

void ScreenRegistry::setBase(ScreenId id, BaseMaker make) {
    for (auto& [kind, maker] : bases_)
        if (kind == id) {
            maker = std::move(make);
            return;
        }
    bases_.emplace_back(id, std::move(make));
}

std::vector<ScreenId> ScreenRegistry::bases() const {
    std::vector<ScreenId> out;
    for (auto const& [kind, maker] : bases_)
        if (maker)
            out.push_back(kind);
    return out;
}

std::unique_ptr<IScreen> ScreenRegistry::makeBase(ScreenId id, ScreenHost& host) const {
    for (auto const& [kind, maker] : bases_)
        if (kind == id && maker)
            return maker(host);
    return nullptr;
}

}  // namespace orvl
