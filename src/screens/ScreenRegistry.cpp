/*
 * Maps screen kinds to the functions that open them, and keeps the makers, info and undo names of
 * base screens. Openers sit in two levels, kind and then request type, with void standing for no
 * request; set() and the add() template both store through put(), and both forms of open() look up
 * through run(). Requests travel as untyped pointers, so the type key is what makes the cast back
 * in add() valid.
 */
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
    // An emptied kind goes too, since has() only checks that the kind is present.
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
    // Opened by id alone, a kind without a void entry takes the first one that can do without its
    // request. A request that matched nothing skips this search, so it cannot reach an opener of
    // another type.
    if (it == byType.end() && !request) {
        for (it = byType.begin(); it != byType.end() && !it->second.optional; ++it) {
        }
    }
    if (it == byType.end())
        return false;
    // An opener reached by fallback gets null, because the request is not of its type.
    void const* const given = it->first == type ? request : nullptr;
    // A copy: the opener may fill or clear entries while it runs.
    Run const opener = it->second.run;
    opener(host, args, given);
    return true;
}

void ScreenRegistry::setBase(ScreenId id, BaseMaker make, BaseInfo info) {
    // Replacing in place keeps the kind's position in the order bases() reports.
    for (Base& base : bases_)
        if (base.id == id) {
            base.make = std::move(make);
            base.info = std::move(info);
            return;
        }
    bases_.push_back(Base{id, std::move(make), std::move(info)});
}

std::vector<ScreenId> ScreenRegistry::bases() const {
    std::vector<ScreenId> out;
    for (Base const& base : bases_)
        if (base.make)
            out.push_back(base.id);
    return out;
}

std::unique_ptr<IScreen> ScreenRegistry::makeBase(ScreenId id, ScreenHost& host) const {
    for (Base const& base : bases_)
        if (base.id == id && base.make)
            return base.make(host);
    return nullptr;
}

BaseInfo const& ScreenRegistry::baseInfo(ScreenId id) const {
    static BaseInfo const none;
    for (Base const& base : bases_)
        if (base.id == id && base.make)
            return base.info;
    return none;
}

void ScreenRegistry::setUndoName(ScreenId id, std::string name) { undoNames_[static_cast<int>(id)] = std::move(name); }

std::string const& ScreenRegistry::undoName(ScreenId id) const {
    static std::string const none;
    if (BaseInfo const& info = baseInfo(id); !info.undoName.empty())
        return info.undoName;
    auto const it = undoNames_.find(static_cast<int>(id));
    return it == undoNames_.end() ? none : it->second;
}

}  // namespace orvl
