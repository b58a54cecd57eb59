#pragma once
// A description as text, compared with its golden file (goldens/<id>.txt):
// what projects, knobs and pages depend on, one line per item, so a moved
// parameter or a changed id, text, step or page shows as a diff. Remake the
// goldens, then read every changed one before committing:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/fx/orvl_test_fx --gtest_filter='*Description*'

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fx/EffectDef.h"
#include "fx/ValueText.h"

namespace orvl::fx::test {

namespace golden_detail {

inline std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

inline std::string indices(std::vector<std::uint32_t> const& list) {
    std::ostringstream s;
    for (std::uint32_t i : list)
        s << ' ' << i;
    return s.str();
}

inline std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace golden_detail

// The description as the golden holds it. Texts are the parameter's at its
// minimum, default and maximum; the summary is that of the defaults.
inline std::string describe(EffectDef const& def) {
    using golden_detail::num;
    std::ostringstream out;
    out << "id " << def.id << "\n";
    out << "name " << def.name << "\n";
    out << "feature " << def.feature << "\n";
    out << "order " << def.order << "\n";
    if (def.instrument)
        out << "instrument\n";
    if (def.sidechain != kSidechainNone || def.busParam != -1)
        out << "sidechain " << def.sidechain << " bus parameter " << def.busParam << "\n";
    std::vector<float> defaults;
    for (std::size_t i = 0; i < def.params.size(); ++i) {
        ParamDef const& p = def.params[i];
        defaults.push_back(p.def);
        out << "param " << i << " " << p.name << ": default " << num(p.def) << ", step " << num(p.step) << ", "
            << (glides(p) ? "glides" : "jumps");
        if (p.lo != 0.0f || p.hi != 1.0f || p.kind != kCustom)
            out << ", range " << num(p.lo) << " .. " << num(p.hi) << " kind " << int{p.kind};
        if (p.curve != kCurveLinear)
            out << ", curve " << int{p.curve};
        if (!p.module.empty())
            out << ", module " << p.module;
        if (!p.choices.empty())
            out << ", " << p.choices.size() << " choices";
        out << "; " << text(p, p.lo) << " | " << text(p, p.def) << " | " << text(p, p.hi) << "\n";
    }
    for (PageDef const& page : def.pages)
        out << "page " << page.name << ":" << golden_detail::indices(page.params) << "\n";
    out << "cursor" << golden_detail::indices(def.cursor) << "\n";
    if (def.summary)
        out << "summary " << def.summary(defaults.data()) << "\n";
    for (PresetDef const& preset : def.presets) {
        out << "preset " << preset.name << " (" << preset.feature << "):";
        for (auto const& [index, value] : preset.values)
            out << " " << index << "=" << num(value);
        out << "\n";
    }
    return out.str();
}

// `def` against a golden's text; a mismatch lists the lines that differ.
inline ::testing::AssertionResult sameDescription(EffectDef const& def, std::string const& golden) {
    std::string const now = describe(def);
    if (golden == now)
        return ::testing::AssertionSuccess();
    std::vector<std::string> const a = golden_detail::lines(golden), b = golden_detail::lines(now);
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << def.id << " differs from its golden:";
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::string const x = i < a.size() ? a[i] : "", y = i < b.size() ? b[i] : "";
        if (x != y)
            r << "\n  line " << i + 1 << "\n  - " << x << "\n  + " << y;
    }
    return r;
}

inline std::string goldenPath(std::string const& id, std::string const& dir = ORVL_STOCK_GOLDEN_DIR) {
    return dir + "/" + id + ".txt";
}

// The golden's text; empty when there is none.
inline std::string readGolden(std::string const& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Matches `def` against goldens/<id>.txt in `dir`; ORVL_REMAKE_GOLDENS=1
// writes the golden instead.
inline ::testing::AssertionResult matchesDescription(EffectDef const& def, std::string const& dir = ORVL_STOCK_GOLDEN_DIR) {
    std::string const path = goldenPath(def.id, dir);
    char const* remake = std::getenv("ORVL_REMAKE_GOLDENS");
    if (remake && *remake == '1') {
        std::ofstream file(path, std::ios::binary);
        file << describe(def);
        return file ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write " << path;
    }
    std::string const golden = readGolden(path);
    if (golden.empty())
        return ::testing::AssertionFailure() << "no golden " << path;
    return sameDescription(def, golden);
}

}  // namespace orvl::fx::test
