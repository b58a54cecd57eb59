#pragma once
// The quick theme pick (SHIFT + PAD BANK held, the encoder turns through the
// themes) and the name it shows until it fades.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/ThemeFiles.h"

namespace orvl {

struct ThemePick {
    std::vector<themes::Entry> themePickList;
    int themePickIndex = 0;
    bool themePicking = false;
    bool themePicked = false;  // the encoder turned while PAD BANK was held with SHIFT
    std::string themePickName;
    std::uint32_t themePickUntil = 0;
};

}  // namespace orvl
