#pragma once
// A notice the display shows over the screen until its deadline.

#include <cstdint>
#include <string>

namespace orvl {

struct Notice {
    std::string title;
    std::string text;
    std::uint32_t deadlineMs = 0;
};

}  // namespace orvl
