#pragma once
// The maker's stock effects: which own effect stands in for each, and the
// two binary state forms the maker saves them in ("ACVS" slot and map
// states), read into own parameter values and written back.

#include <cstdint>
#include <string>
#include <vector>

#include "model/FxSlot.h"

namespace orvl::stockfx {

struct Copy {
    char const* stockName = "";
    char const* id = "";
    std::int32_t kind = 0;  // 0 slot state, 1 map state
    std::int32_t version = 0;
    std::uint32_t count = 0;
    std::vector<char const*> names;
    std::vector<std::int32_t> slotMap;  // empty: slot i holds value i
    std::uint32_t uid = 0;
    bool emptyEntry = true;

    // How many own values the row carries.
    std::size_t valueCount() const;
};

struct MapEntry {
    std::string name;
    std::uint64_t offset = 0;  // of the entry's 4 value bytes
};

std::vector<Copy> const& copies();
Copy const* byStockName(std::string const& name);
Copy const* byId(std::string const& id);

std::string trailer();
std::string make(Copy const& copy, std::vector<float> const& values);
bool parseMap(std::string const& state, std::vector<MapEntry>& entries);

// Values in 0..1; a value the state does not give is NaN.
bool read(std::string const& state, Copy const& copy, std::vector<float>& values);
// A slot of the own effect with the finite values set.
FxSlot slotFor(Copy const& copy, std::vector<float> const& values);
// Writes the values over an existing state in place; false leaves it as it was.
bool patch(std::string& state, Copy const& copy, std::vector<float> const& values);

}  // namespace orvl::stockfx
