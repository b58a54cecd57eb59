// The generated bundles: names made by the resource-name rule, the two
// tables in one order, and the lookup by the 31-multiplier hash.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "resources/OrvlFonts.h"
#include "resources/OrvlManual.h"
#include "resources/OrvlWeb.h"

namespace {

// Gives the generated bundles one shape, so that the same checks can run over each. The two tables
// are parallel: resources[i] and files[i] describe the same entry, and count bounds both. The
// tests go from a file name through indexOf() to its index, and from there to the resource name,
// which is what get takes; get returns the bytes and writes their size through its second
// argument. The last test leaves the tables and probes the lookup itself with names that hit and
// miss.
struct Bundle {
    char const* name;
    char const* const* resources;
    char const* const* files;
    int count;
    char const* (*get)(char const*, int&);
};
// The order matters: the rows of the first test pick their bundle by index, and the picture check
// takes kBundles[1] as the manual.
Bundle const kBundles[] = {
    {"OrvlWeb", OrvlWeb::namedResourceList, OrvlWeb::originalFilenames, OrvlWeb::namedResourceListSize,
     OrvlWeb::getNamedResource},
    {"OrvlManual", OrvlManual::namedResourceList, OrvlManual::originalFilenames, OrvlManual::namedResourceListSize,
     OrvlManual::getNamedResource},
    {"OrvlFonts", OrvlFonts::namedResourceList, OrvlFonts::originalFilenames, OrvlFonts::namedResourceListSize,
     OrvlFonts::getNamedResource},
};

int indexOf(Bundle const& b, std::string const& file) {
    for (int i = 0; i < b.count; ++i)
        if (file == b.files[i])
            return i;
    return -1;
}

TEST(Bundle, ResourceNamesFollowTheRule) {
    struct Row {
        int bundle;
        char const* file;
        char const* resource;
    };
    // Hyphens drop out, the dot becomes an underscore, and underscores, digits and capitals stay:
    // "ch01-introduction.html" gives "ch01introduction_html", while "add_pgm_1_main.png" keeps its
    // underscores.
    Row const rows[] = {
        {0, "logo-control.svg", "logocontrol_svg"},   {0, "index.html", "index_html"},
        {0, "favicon.svg", "favicon_svg"},            {1, "ch01-introduction.html", "ch01introduction_html"},
        {1, "appendix-plugins.html", "appendixplugins_html"}, {1, "search-index.js", "searchindex_js"},
        {1, "add_pgm_1_main.png", "add_pgm_1_main_png"}, {1, "index.html", "index_html"},
        {2, "ChivoMono-Light.ttf", "ChivoMonoLight_ttf"}, {2, "OrvlPixel-Mpc2500.ttf", "OrvlPixelMpc2500_ttf"},
        {2, "DejaVuSans.ttf", "DejaVuSans_ttf"},
    };
    for (Row const& r : rows) {
        Bundle const& b = kBundles[r.bundle];
        int const i = indexOf(b, r.file);
        // Stops here on -1, which would otherwise index before the start of the table.
        ASSERT_GE(i, 0) << b.name << " has no " << r.file;
        EXPECT_STREQ(b.resources[i], r.resource) << r.file;
    }
}

TEST(Bundle, TheOrderOfTheTables) {
    char const* const web[] = {"index.html", "control.css", "control.js", "logo-control.svg", "favicon.svg"};
    // Must hold before the loop, which reads five entries without checking the size again.
    ASSERT_EQ(OrvlWeb::namedResourceListSize, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(OrvlWeb::originalFilenames[i], web[i]);
    char const* const fonts[] = {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "ChivoMono-Light.ttf", "OrvlPixel-Mpc2500.ttf"};
    ASSERT_EQ(OrvlFonts::namedResourceListSize, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(OrvlFonts::originalFilenames[i], fonts[i]);
    // The manual: the pages first (appendices, then chapters 1 to 17), the pictures, then the four others.
    int const n = OrvlManual::namedResourceListSize;
    // Two appendix pages, 17 chapters and four closing files make 23, so more than 23 means at
    // least one picture, and the fixed indexes below stay inside the table.
    ASSERT_GT(n, 23);
    EXPECT_STREQ(OrvlManual::originalFilenames[0], "appendix-plugins.html");
    EXPECT_STREQ(OrvlManual::originalFilenames[1], "appendix.html");
    EXPECT_STREQ(OrvlManual::originalFilenames[2], "ch01-introduction.html");
    EXPECT_STREQ(OrvlManual::originalFilenames[18], "ch17-settings.html");
    // Chapters fill indexes 2 to 18, so the chapter number is the index less one: index 2 must
    // start with "ch01-" and index 18 with "ch17-".
    for (int i = 2; i < 19; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "ch%02d-", i - 1);
        EXPECT_EQ(std::string(OrvlManual::originalFilenames[i]).rfind(number, 0), 0u) << OrvlManual::originalFilenames[i];
    }
    for (int i = 19; i < n - 4; ++i) {
        std::string const f = OrvlManual::originalFilenames[i];
        EXPECT_EQ(f.substr(f.size() - 4), ".png") << f;
    }
    char const* const tail[] = {"index.html", "manual.css", "search-index.js", "search.js"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(OrvlManual::originalFilenames[n - 4 + i], tail[i]);
    for (char const* picture : {"ch10_chop.png", "main.png", "main_panel.png", "add_pgm_1_main.png", "add_pgm_6_program.png"})
        EXPECT_GE(indexOf(kBundles[1], picture), 0) << picture;
}

// Every entry of the tables gives its file; the fonts' tables give the very
// arrays the font installer reads.
TEST(Bundle, EveryNameLooksUpItsFile) {
    for (Bundle const& b : kBundles)
        for (int i = 0; i < b.count; ++i) {
            // Starts at -1 so that a lookup that finds data but leaves the size unwritten fails
            // the check below.
            int size = -1;
            char const* data = b.get(b.resources[i], size);
            ASSERT_NE(data, nullptr) << b.name << " " << b.files[i];
            EXPECT_GT(size, 0) << b.files[i];
        }
    int size = 0;
    EXPECT_EQ(OrvlFonts::getNamedResource("DejaVuSans_ttf", size), reinterpret_cast<char const*>(OrvlFonts::DejaVuSans_ttf));
    EXPECT_EQ(size, OrvlFonts::DejaVuSans_ttfSize);
    EXPECT_EQ(OrvlFonts::getNamedResource("OrvlPixelMpc2500_ttf", size),
              reinterpret_cast<char const*>(OrvlFonts::OrvlPixelMpc2500_ttf));
    EXPECT_EQ(size, OrvlFonts::OrvlPixelMpc2500_ttfSize);
}

// h = 31 h + b, wrapping in 32 bits, alone selects the file: a text with the
// same hash finds it too (first byte one up, second 31 down), one with any
// other hash finds nothing.
TEST(Bundle, TheHashAloneSelects) {
    std::string same = "index_html";
    // One more in the first byte adds 31 times the second byte's weight, and 31 less in the second
    // takes the same away, so the hash is unchanged: 'i' becomes 'j', and 'n' (110) becomes 'O'
    // (79).
    same[0] = static_cast<char>(same[0] + 1);
    same[1] = static_cast<char>(same[1] - 31);
    ASSERT_EQ(same, "jOdex_html");
    int size = -1;
    char const* viaSame = OrvlWeb::getNamedResource(same.c_str(), size);
    int indexSize = 0;
    EXPECT_EQ(viaSame, OrvlWeb::getNamedResource("index_html", indexSize));
    EXPECT_EQ(size, indexSize);
    // Without this, two failed lookups would also compare equal and the test would pass.
    EXPECT_NE(viaSame, nullptr);
    // A long name wraps many times; its neighbour in hash does not match.
    EXPECT_NE(OrvlManual::getNamedResource("ch01introduction_html", size), nullptr);
    struct Miss {
        char const* name;
    };
    // Near misses: one letter short, the last byte one up (which moves the hash by one), another
    // case, the file name instead of the resource name, and an empty name.
    for (Miss const m : {Miss{"index_htm"}, Miss{"index_htmm"}, Miss{"Index_html"}, Miss{"index.html"}, Miss{""}}) {
        // Set to a nonzero value before each lookup, so the check for 0 proves that a miss writes
        // the size.
        size = 7;
        EXPECT_EQ(OrvlWeb::getNamedResource(m.name, size), nullptr) << m.name;
        EXPECT_EQ(size, 0) << m.name;
    }
    size = 7;
    // A null name counts as a miss like the others: no data, and the size set to 0.
    EXPECT_EQ(OrvlWeb::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
}

}  // namespace
