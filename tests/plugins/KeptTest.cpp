/*
 * Checks the text in which a plug-in file's scan is kept, so that it can be listed again from the
 * text alone. kept::write puts out tab-separated lines and kept::read rebuilds the records from
 * them: a P line starts a plug-in, the Q and G lines after it add its parameters and pages, and X
 * lines hold problems. The tests cover the round trip, the escapes, damaged lines, and the refusal
 * and key helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Kept.h"

using namespace orvl;

namespace {

using Plugins = std::vector<std::unique_ptr<FxPlugin>>;
using Results = std::vector<FxCatalog::ScanResult>;

struct Read {
    Plugins plugins;
    Results results;
};

// The path is the caller's and isn't in the text. The instrument flag counts for P lines without a
// kind field; a kind in the text wins over it.
Read readBack(std::string const& text, bool instrument = false, bool process = false) {
    Read r;
    kept::read(text, "/card/Plugins/a.clap", instrument, process, r.plugins, r.results);
    return r;
}

TEST(KeptList, WriteAndReadBackEveryField) {
    FxPlugin p;
    // Tab and line feed separate fields and lines, and the backslash starts an escape, so all
    // three must be escaped to survive.
    p.id = "com.x.tab\tslash\\line\nend";
    // A real backslash followed by the letter t: it must come back as these two characters and not
    // turn into a tab.
    p.name = "Name\\t not a tab";
    p.vendor = "V", p.version = "1.2", p.description = "two\nlines", p.category = "Delay";
    p.sidechainSend = 1, p.busParam = -1, p.sidechainChannels = 2, p.inChannels = 1, p.outChannels = 2;
    p.hasScreen = true, p.instrument = true;
    // The default is a sum with no short decimal form, so rounding in the text would show up as an
    // unequal value.
    p.params.push_back({7, "Cut\toff", "Filter\\", 20.0, 20000.0, 0.1 + 0.2 + 999.0, false, true, 0.5});
    // The last value turns automation off; the parameter above leaves it at its default, which is
    // on.
    p.params.push_back({9, "Mode", "", 0.0, 3.0, 1.0, true, false, 1.0, false});
    p.pages.push_back({"Main page", {9, 7}});
    p.presets.push_back({"Warm\tpad", "Pads", "", "key\\1", 1});
    FxPlugin q;
    q.id = "com.x.fx";
    q.process = true;
    Results results = {{"/card/Plugins/a.clap", "com.x.bad", "failed while being tested"}};

    std::string text = kept::write({&p, &q}, results);
    Read r = readBack(text);
    ASSERT_EQ(r.plugins.size(), 2u);
    FxPlugin const& a = *r.plugins[0];
    EXPECT_EQ(a.id, p.id);
    EXPECT_EQ(a.name, p.name);
    EXPECT_EQ(a.description, p.description);
    EXPECT_EQ(a.busParam, -1);
    EXPECT_EQ(a.sidechainSend, 1u);
    EXPECT_EQ(a.sidechainChannels, 2u);
    EXPECT_EQ(a.inChannels, 1u);
    EXPECT_TRUE(a.hasScreen);
    EXPECT_TRUE(a.instrument);
    EXPECT_FALSE(a.process);
    EXPECT_EQ(a.path, "/card/Plugins/a.clap");
    ASSERT_EQ(a.params.size(), 2u);
    EXPECT_EQ(a.params[0].name, "Cut\toff");
    EXPECT_EQ(a.params[0].module, "Filter\\");
    EXPECT_EQ(a.params[0].def, p.params[0].def);  // exact through "%.17g"
    EXPECT_TRUE(a.params[0].logScale);
    EXPECT_EQ(a.params[0].step, 0.5);
    EXPECT_TRUE(a.params[1].stepped);
    EXPECT_TRUE(a.params[0].automatable);
    EXPECT_FALSE(a.params[1].automatable);  // not offered for automation once listed again
    ASSERT_EQ(a.pages.size(), 1u);
    EXPECT_EQ(a.pages[0].params, (std::vector<std::uint32_t>{9, 7}));
    ASSERT_EQ(a.presets.size(), 1u);
    EXPECT_EQ(a.presets[0].name, "Warm\tpad");
    EXPECT_EQ(a.presets[0].loadKey, "key\\1");
    EXPECT_EQ(a.presets[0].locationKind, 1u);
    // The kind is kept per plug-in: the first is an instrument, the second runs as a process.
    EXPECT_TRUE(r.plugins[1]->process);
    EXPECT_FALSE(r.plugins[1]->instrument);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].problem, "failed while being tested");
    // Writing what was read gives the same text, which also covers written fields that have no
    // check of their own above.
    EXPECT_EQ(kept::write({r.plugins[0].get(), r.plugins[1].get()}, r.results), text);
}

// An empty line is one empty field, and a tab at the end opens another. In the last case the
// unknown escape loses its backslash and keeps the q, while a lone backslash at the end stays.
TEST(KeptList, FieldSplitting) {
    struct Case {
        char const* line;
        std::vector<std::string> fields;
    } const cases[] = {
        {"", {""}},
        {"P\t", {"P", ""}},
        {"a\\tb\tc\\nd\\\\", {"a\tb", "c\nd\\"}},
        {"x\\q\\", {"xq\\"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(kept::fields(c.line), c.fields);
    }
}

// A 13-field "P" line (no kind field) with the given tail of "Q", "G" lines.
std::string const kP13 = "P\tid\tn\tv\t1\td\tc\t0\t-1\t9\t0\t7\t0\n";

// Damage costs only the line it is in: a Q line before any P, an unknown kind and a line with too
// few fields are skipped, and reading goes on.
TEST(KeptList, DamagedLinesAndImpossibleValues) {
    Read r = readBack("Q\t1\tbefore any P\t\t0\t1\t0\t0\t0\t0\n"
                      "PX\tnot a kind\n" +
                          kP13 +
                          "Q\t1\tequal\t\t1\t1\t1\t0\t0\t0\n"
                          "Q\t2\tnan\t\tnan\t1\t0\t0\t0\t0\n"
                          "Q\t3\toutside\t\t-1\t1\t5\t0\t1\t-2\n"
                          "Q\t4\ttoo few\n"
                          "G\tp\t1  3 \n"
                          "G\tbig\t1 2 3 4 5 6 7 8 9 10\n"
                          "X\tf\t\tno id\n"
                          "X\tlast line without a feed\tid\tproblem",
                      true, false);
    ASSERT_EQ(r.plugins.size(), 1u);
    FxPlugin const& p = *r.plugins[0];
    EXPECT_TRUE(p.instrument);  // from the caller
    // The P line says 9, 0 and 7 channels for side chain, input and output; they are brought to 2,
    // 1 and 2.
    EXPECT_EQ(p.sidechainChannels, 2u);
    EXPECT_EQ(p.inChannels, 1u);
    EXPECT_EQ(p.outChannels, 2u);
    EXPECT_EQ(p.busParam, -1);
    // Of the Q lines, an empty range, a NaN minimum and missing fields each drop the parameter;
    // only id 3 is left.
    ASSERT_EQ(p.params.size(), 1u);
    EXPECT_EQ(p.params[0].name, "outside");
    // The default of 5 lies outside -1 to 1 and is replaced by the minimum, not by the nearer end.
    EXPECT_EQ(p.params[0].def, -1.0);
    EXPECT_FALSE(p.params[0].logScale);  // min not above 0
    EXPECT_EQ(p.params[0].step, 0.0);
    ASSERT_EQ(p.pages.size(), 2u);
    // Extra spaces are skipped, and ids aren't checked against the parameters: 1 stays although
    // its Q line was dropped.
    EXPECT_EQ(p.pages[0].params, (std::vector<std::uint32_t>{1, 3}));
    // Ten ids are cut to the eight a page holds.
    EXPECT_EQ(p.pages[1].params.size(), 8u);
    ASSERT_EQ(r.results.size(), 2u);
    EXPECT_EQ(r.results[1].problem, "problem");
}

// A file counts as refusing a plug-in when an X line names an id that no P line lists. Problems
// with an empty id or a listed one don't count.
TEST(KeptList, RefusalsAndKeys) {
    struct Case {
        char const* name;
        std::string text;
        bool refused;
    } const cases[] = {
        {"empty", "", false},
        {"only listed", kP13, false},
        {"note about a listed one", kP13 + "X\tf\tid\tslow to draw\n", false},
        {"about the file", "X\tf\t\tnot a CLAP plugin\n", false},
        {"another id refused", kP13 + "X\tf\tother\tcrashed\n", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kept::refusedAny(c.text), c.refused);
    }
    EXPECT_TRUE(readBack("").plugins.empty());
    // The number follows "kept" directly, so -3 gives "kept-3" and 1 gives "kept1".
    EXPECT_EQ(kept::key("12-ab", -3), "12-ab|kept-3|tests 2026-11-24");
    EXPECT_EQ(kept::key("12-ab", 1), "12-ab|kept1|tests 2026-11-24");
    // Seventeen significant digits bring any double back exactly.
    EXPECT_EQ(kept::num(0.1), "0.10000000000000001");
}

}  // namespace
