#pragma once
// What the process screen's picture tests share: the name case held off, the
// screen drawn into a picture, and a process chosen by its name.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/sample/ProcessScreen.h"
#include "ui/Dialog.h"

namespace orvl::test {

struct CapsOff {
    bool const was = nameCaps();
    CapsOff() { nameCaps() = false; }
    ~CapsOff() { nameCaps() = was; }
};

inline juce::Image picture(ProcessScreenA& screen, bool edit = false) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    screen.draw(g, 320, 240, false, edit);
    return image;
}

inline void choose(ProcessScreenA& screen, std::string const& name) {
    for (std::size_t i = 0; i < screen.nav.entries.size(); ++i)
        if (screen.nav.entries[i].name == name)
            screen.nav.row = int(i);
    ASSERT_EQ(screen.nav.entry().name, name);
    screen.refreshName();
}

}  // namespace orvl::test
