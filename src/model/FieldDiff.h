#pragma once
// Setters for the project's own members: one member, one element of a table
// (so that an edit of one mixer channel stores one channel, not 128), or a
// whole list.

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/UndoPatch.h"

namespace orvl::undo_detail {

// Locates one member of whatever project the setter is called with.
template <class T>
struct MemberAccess {
    T Project::*member;
    T* operator()(Project& p) const { return &(p.*member); }
};

// Locates element `index` of a table member; null when a list is too short.
template <class A>
struct ElementAccess {
    A Project::*table;
    std::uint64_t index;
    auto* operator()(Project& p) const {
        A& t = p.*table;
        return index < t.size() ? &t[index] : nullptr;
    }
};

template <class T, class Access>
struct FieldSetter {
    Access access;
    T before;
    T after;

    void operator()(Project& p, bool undo) const {
        if (T* target = access(p))
            *target = undo ? before : after;
    }
};

// Appends one setter; the caller has already found the values unequal.
template <class T, class Access>
void putField(std::vector<UndoPatch::Setter>& setters, Access access, T before, T after) {
    setters.emplace_back(FieldSetter<T, Access>{access, std::move(before), std::move(after)});
}

template <class T>
struct IsStdArray : std::false_type {};
template <class E, std::size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {};

// Compares a table element by element and stores the elements that differ.
// A list whose length changed is stored whole. Before values are moved out
// of the snapshot.
template <class A>
void diffEach(std::vector<UndoPatch::Setter>& setters, A Project::*table, Project& before, Project const& after) {
    A& b = before.*table;
    A const& a = after.*table;
    using E = typename A::value_type;
    if constexpr (!IsStdArray<A>::value) {
        if (b.size() != a.size()) {
            putField<A>(setters, MemberAccess<A>{table}, std::move(b), a);
            return;
        }
    }
    for (std::size_t i = 0; i < b.size(); ++i)
        if (!(b[i] == a[i]))
            putField<E>(setters, ElementAccess<A>{table, i}, std::move(b[i]), a[i]);
}

}  // namespace orvl::undo_detail
