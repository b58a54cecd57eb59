#pragma once
// A command for the audio thread stored in place: the bytes of a small,
// trivially copyable lambda and a trampoline that calls it. Commands are
// copied bytewise through the command ring and never destroyed, so the
// audio thread neither allocates nor frees for them.

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace orvl {

template <class Owner, std::size_t Size>
struct InplaceCmd {
    alignas(16) unsigned char storage[Size];
    void (*fn)(void* storage, Owner& owner) = nullptr;

    InplaceCmd() { std::memset(storage, 0, Size); }

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InplaceCmd>>>
    InplaceCmd(F const& action) {  // NOLINT: made from lambdas on purpose
        static_assert(std::is_trivially_copyable_v<F>, "a command is copied bytewise: capture plain values only");
        static_assert(sizeof(F) <= Size, "a command's captures must fit its slot");
        static_assert(alignof(F) <= 16, "a command's captures must fit the slot's alignment");
        std::memset(storage, 0, Size);
        std::memcpy(storage, static_cast<void const*>(&action), sizeof(F));
        fn = [](void* s, Owner& owner) { (*static_cast<F*>(s))(owner); };
    }

    void run(Owner& owner) {
        if (fn)
            fn(storage, owner);
    }
};

}  // namespace orvl
