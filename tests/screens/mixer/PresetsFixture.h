#pragma once
// Scratch roots, a listed plug-in with two parameters, two edited slots (the
// second of another plug-in) and a fake host with the preset screen's opener.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "ListedPlugin.h"
#include "TempRoots.h"
#include "files/EffectPreset.h"
#include "files/FileKinds.h"
#include "screens/mixer/FxPresets.h"

namespace orvl::test {

namespace fs = std::filesystem;

inline FxPlugin warmth() {
    FxPlugin p;
    p.id = "test.warmth";
    p.name = "Warmth";
    for (std::uint32_t i = 1; i <= 2; ++i) {
        FxParam q;
        q.id = i;
        q.max = 100;
        q.def = 50;
        p.params.push_back(q);
    }
    return p;
}

// Scratch roots, a listed plug-in, two edited slots (the second of another plug-in unless said) and a host.
struct PresetsFixture {
    TempRoots roots;
    ListedPlugin listed{warmth()};
    std::vector<FxSlot> slots = std::vector<FxSlot>(2);
    FxSlotNav slotNav;
    FakeScreenHost host;

    PresetsFixture() {
        slots[0].id = "test.warmth";
        slots[0].set(2, 5);
        slots[1].id = "test.other";
        slots[1].set(1, 1);
        slotNav.slots = [this] { return std::vector<FxSlot*>{&slots[0], &slots[1]}; };
        addFxPresets(host.screens());
    }
    FxPlugin const& plugin() const { return listed.plugin(); }
    std::string dir() const {
        return presets::readDirs({roots.internal().string()}, presets::identityOf(plugin()))[0];
    }
    // A preset file of the plug-in whose own text sets these pairs.
    std::string file(std::string const& name, std::string const& pairs) {
        std::string const text = "<pluginstate><version file=\"1\"/><PLUGIN name=\"Warmth\" file=\"test.warmth\" uid=\"0\"/>"
                                 "<state>" +
                                 juceBase64Encode("ORVLV1\n" + pairs) + "</state></pluginstate>";
        fs::create_directories(dir());
        std::string const path = dir() + "/" + name + ".xpl";
        std::ofstream(path) << text;
        return path;
    }
    FxPresetsScreenA* open() {
        host.screens().open(kOpenFxPresets, host, &slotNav);
        return screen();
    }
    FxPresetsScreenA* screen() const { return dynamic_cast<FxPresetsScreenA*>(host.topScreen()); }
    void focusOn(std::string const& name) {
        FxPresetsScreenA* s = screen();
        for (std::size_t r = 0; r < s->nav.rows.size(); ++r)
            if (!s->nav.rows[r].isFolder &&
                s->nav.presets[static_cast<std::size_t>(s->nav.rows[r].presetIndex)].name == name) {
                s->encoder(static_cast<int>(r) - s->nav.focus);
                return;
            }
        FAIL() << name;
    }
    double value(std::uint32_t id) const { return plugin().value(slots[0], id); }
    bool logged(std::string const& line) const {
        return std::find(host.log.begin(), host.log.end(), line) != host.log.end();
    }
};

}  // namespace orvl::test
