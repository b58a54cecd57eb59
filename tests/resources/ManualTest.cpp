// The manual as it is built into the program: every link and picture a page
// names is in the bundle (anchors included), every picture is shown at its
// own size by the chapter it is named after, and no page still tells the
// reader that a screen is missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "resources/OrvlManual.h"

namespace {

// The bundle by file name, read once through its own tables.
struct Manual {
    std::map<std::string, std::string> files;

    Manual() {
        for (int i = 0; i < OrvlManual::namedResourceListSize; ++i) {
            int size = 0;
            char const* data = OrvlManual::getNamedResource(OrvlManual::namedResourceList[i], size);
            files[OrvlManual::originalFilenames[i]] = data ? std::string(data, static_cast<std::size_t>(size)) : "";
        }
    }

    static bool endsWith(std::string const& s, char const* tail) {
        std::string const t = tail;
        return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
    }

    std::map<std::string, std::string> pages() const {
        std::map<std::string, std::string> out;
        for (auto const& [name, body] : files)
            if (endsWith(name, ".html"))
                out[name] = body;
        return out;
    }
};

std::string attribute(std::string const& tag, char const* name) {
    std::regex const re(std::string("\\b") + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(tag, m, re) ? m[1].str() : std::string();
}

std::set<std::string> idsOf(std::string const& page) {
    std::set<std::string> ids;
    std::regex const re(R"re(\bid="([^"]+)")re");
    for (std::sregex_iterator m(page.begin(), page.end(), re), end; m != end; ++m)
        ids.insert((*m)[1].str());
    return ids;
}

// Width and height from a PNG's IHDR chunk; false when the bytes are no PNG.
bool pngSize(std::string const& png, int& width, int& height) {
    static char const kSignature[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&png](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return static_cast<int>(v);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

TEST(Manual, EveryLinkAndPictureLandsInTheBundle) {
    Manual const manual;
    auto const pages = manual.pages();
    ASSERT_EQ(pages.size(), 20u);  // 17 chapters, 2 appendices and the contents
    std::regex const ref(R"re((?:href|src)="([^"]*)")re");
    int anchors = 0;
    for (auto const& [file, page] : pages) {
        SCOPED_TRACE(file);
        for (std::sregex_iterator m(page.begin(), page.end(), ref), end; m != end; ++m) {
            std::string const target = (*m)[1].str();
            std::size_t const hash = target.find('#');
            std::string const name = target.substr(0, std::min(hash, target.find('?')));
            std::string const anchor = hash == std::string::npos ? std::string() : target.substr(hash + 1);
            std::string const landing = name.empty() ? file : name;
            auto const found = manual.files.find(landing);
            ASSERT_NE(found, manual.files.end()) << target << " is not in the manual";
            EXPECT_FALSE(found->second.empty()) << target;
            if (!anchor.empty()) {
                ++anchors;
                EXPECT_TRUE(idsOf(found->second).count(anchor)) << target << ": no such place on " << landing;
            }
        }
    }
    EXPECT_GT(anchors, 0);
}

TEST(Manual, EveryPictureIsShownAtItsSizeByItsChapter) {
    Manual const manual;
    std::map<std::string, std::set<std::string>> shownOn;
    std::regex const img(R"re(<img\b[^>]*>)re");
    for (auto const& [file, page] : manual.pages())
        for (std::sregex_iterator m(page.begin(), page.end(), img), end; m != end; ++m) {
            std::string const tag = m->str();
            std::string const src = attribute(tag, "src");
            SCOPED_TRACE(file + ": " + src);
            shownOn[src].insert(file);
            EXPECT_FALSE(attribute(tag, "alt").empty()) << "a picture without its words";
            auto const png = manual.files.find(src);
            ASSERT_NE(png, manual.files.end()) << "not in the manual";
            int width = 0, height = 0;
            ASSERT_TRUE(pngSize(png->second, width, height)) << "not a PNG";
            EXPECT_EQ(attribute(tag, "width"), std::to_string(width));
            EXPECT_EQ(attribute(tag, "height"), std::to_string(height));
        }
    int pictures = 0;
    for (auto const& [file, body] : manual.files) {
        if (!Manual::endsWith(file, ".png"))
            continue;
        ++pictures;
        SCOPED_TRACE(file);
        auto const shown = shownOn.find(file);
        ASSERT_NE(shown, shownOn.end()) << "no page shows it";
        // "ch09_trim.png" belongs to "ch09-samples.html".
        if (file.size() > 5 && file.compare(0, 2, "ch") == 0 && file[4] == '_') {
            std::string const chapter = file.substr(0, 4) + "-";
            bool onItsChapter = false;
            for (std::string const& page : shown->second)
                onItsChapter = onItsChapter || page.compare(0, chapter.size(), chapter) == 0;
            EXPECT_TRUE(onItsChapter) << "not shown in its chapter";
        }
    }
    EXPECT_GT(pictures, 0);
}

TEST(Manual, NoPageSaysAScreenIsMissing) {
    Manual const manual;
    for (auto const& [file, page] : manual.pages())
        for (char const* phrase : {"not yet", "still being built", "are not there"})
            EXPECT_EQ(page.find(phrase), std::string::npos) << file << " says \"" << phrase << "\"";
}

}  // namespace
