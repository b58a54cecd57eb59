#pragma once
// One read-only table per size for every user alive: the first to ask makes
// it, the others share it (sixteen stretchers then keep one copy in cache
// instead of sixteen), and it goes with its last user. It locks and may
// allocate: for set-up, not for the audio thread.

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace orvl {

// make(size) gives a std::shared_ptr<T> for a size not yet shared.
template <class T, class Make>
std::shared_ptr<T const> sharedTable(int size, Make make) {
    static std::mutex lock;
    static std::vector<std::pair<int, std::weak_ptr<T const>>> made;
    std::lock_guard<std::mutex> const hold(lock);
    made.erase(std::remove_if(made.begin(), made.end(), [](auto const& e) { return e.second.expired(); }),
               made.end());
    for (auto const& [s, w] : made)
        if (auto t = w.lock(); t && s == size)
            return t;
    std::shared_ptr<T const> t = make(size);
    made.emplace_back(size, t);
    return t;
}

}  // namespace orvl
