#pragma once
// What a new project's first two returns hold: every parameter of the two
// effects at its default, MIX at its maximum, in parameter order.

#include <cstdint>
#include <utility>
#include <vector>

namespace orvl::test {

struct DefaultReturn {
    char const* id;
    char const* name;
    std::vector<std::pair<std::uint32_t, double>> values;
};

inline std::vector<DefaultReturn> const& defaultReturnTable() {
    static std::vector<DefaultReturn> const table = {
        {"orvelin.reverb", "Orvelin Reverb", {{0, 1}, {1, 50}, {2, 50}, {3, 100}}},
        {"orvelin.delay", "Orvelin Delay", {{0, 1}, {1, 5}, {2, 250}, {3, 35}, {4, 100}}},
    };
    return table;
}

}  // namespace orvl::test
