// The embedded web page and manual as the server hands them out: the lookup
// by name, the MIME table, and every manual page's links resolving inside
// the bundle. Sizes come from the bundles themselves.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "ServerRig.h"
#include "remote/WebFile.h"
#include "resources/OrvlManual.h"
#include "resources/OrvlWeb.h"

namespace orvl {
namespace {

// The bytes of a bundle file by its file name, read through the bundle's own tables.
template <typename Get>
std::string bundled(char const* const* names, char const* const* files, int count, Get get, std::string const& file) {
    // The two tables run in parallel: files[i] is the file name and names[i] the key that get()
    // takes for the same entry. An unknown file gives an empty string, as does a key without data.
    for (int i = 0; i < count; ++i)
        if (file == files[i]) {
            int size = 0;
            char const* data = get(names[i], size);
            return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
        }
    return {};
}
std::string manualFile(std::string const& file) {
    return bundled(OrvlManual::namedResourceList, OrvlManual::originalFilenames, OrvlManual::namedResourceListSize,
                   OrvlManual::getNamedResource, file);
}
std::string webBundleFile(std::string const& file) {
    return bundled(OrvlWeb::namedResourceList, OrvlWeb::originalFilenames, OrvlWeb::namedResourceListSize,
                   OrvlWeb::getNamedResource, file);
}

// Both bundles have an index.html, so manual picks the one that bundleFile is read from. In rows
// with a null bundleFile neither manual nor mime is read.
struct Case {
    char const* name;
    char const* bundleFile;  // nullptr: not found
    bool manual;
    char const* mime;
};

// Below "manual/" only the part after the last slash counts. "manual/some/folder/ch10_chop.png"
// therefore finds the picture, while "manual/ch10_chop.png/" leaves an empty name and gets the
// contents page, just as "manual/" does.
TEST(WebFile, NamesTheirBytesAndTypes) {
    Case const cases[] = {
        {"index.html", "index.html", false, "text/html; charset=utf-8"},
        {"control.css", "control.css", false, "text/css; charset=utf-8"},
        {"control.js", "control.js", false, "text/javascript; charset=utf-8"},
        {"logo-control.svg", "logo-control.svg", false, "image/svg+xml"},
        {"favicon.svg", "favicon.svg", false, "image/svg+xml"},
        {"manual", "index.html", true, "text/html; charset=utf-8"},
        {"manual/", "index.html", true, "text/html; charset=utf-8"},
        {"manual/ch10_chop.png", "ch10_chop.png", true, "image/png"},
        {"manual/some/folder/ch10_chop.png", "ch10_chop.png", true, "image/png"},
        {"manual/search-index.js", "search-index.js", true, "text/javascript; charset=utf-8"},
        {"manual/manual.css", "manual.css", true, "text/css; charset=utf-8"},
        {"manual/ch01-introduction.html", "ch01-introduction.html", true, "text/html; charset=utf-8"},
        {"manual/appendix-plugins.html", "appendix-plugins.html", true, "text/html; charset=utf-8"},
        // Exact, case-sensitive names; the web page has no folders.
        {"Index.html", nullptr, false, nullptr},
        {"folder/index.html", nullptr, false, nullptr},
        {"/index.html", nullptr, false, nullptr},
        {"manual/Ch10_chop.png", nullptr, true, nullptr},
        {"manual/ch10_chop.png/", "index.html", true, "text/html; charset=utf-8"},
        {"manuals/index.html", nullptr, false, nullptr},
        {"ch10_chop.png", nullptr, false, nullptr},
        {"manual/control.js", nullptr, true, nullptr},
        {"", nullptr, false, nullptr},
        {"index_html", nullptr, false, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker texts show that a failed lookup leaves both outputs untouched; empty strings
        // could not tell that from clearing them.
        std::string body = "kept", mime = "kept too";
        bool const found = webFile(c.name, body, mime);
        if (c.bundleFile == nullptr) {
            EXPECT_FALSE(found);
            EXPECT_EQ(body, "kept");
            EXPECT_EQ(mime, "kept too");
            continue;
        }
        // Ends the whole test at the first row not found, since body would still hold the marker
        // and the checks below would mean nothing.
        ASSERT_TRUE(found);
        std::string const expected = c.manual ? manualFile(c.bundleFile) : webBundleFile(c.bundleFile);
        // Guards the comparison below: a file missing from the bundle reads as "", which would
        // match an empty body.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(body, expected);
        EXPECT_EQ(mime, c.mime);
    }
}

TEST(WebFile, MimeTypesByTheLastDot) {
    struct Row {
        char const* file;
        char const* mime;
    };
    // The last dot decides: "a.png.html" is HTML, while "a.html.gz" ends in an unknown type and
    // falls back to octet-stream. Case matters, so "A.PNG" falls back too, and a leading dot
    // counts, so ".png" is a picture.
    Row const rows[] = {
        {"a.html", "text/html; charset=utf-8"},  {"a.css", "text/css; charset=utf-8"},
        {"a.js", "text/javascript; charset=utf-8"}, {"a.svg", "image/svg+xml"},
        {"a.png", "image/png"},                  {"a.jpg", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},                {"a.png.html", "text/html; charset=utf-8"},
        {"a.html.gz", "application/octet-stream"}, {"A.PNG", "application/octet-stream"},
        {"README", "application/octet-stream"},  {"a.", "application/octet-stream"},
        {".png", "image/png"},                   {"", "application/octet-stream"},
    };
    for (Row const& r : rows)
        EXPECT_STREQ(mimeType(r.file), r.mime) << r.file;
}

// The manual stands alone: what a page links to or shows is in the bundle,
// and the search index has every page.
TEST(WebFile, EveryManualLinkAndPictureResolvesInsideTheBundle) {
    std::set<std::string> files;
    for (int i = 0; i < OrvlManual::namedResourceListSize; ++i)
        files.insert(OrvlManual::originalFilenames[i]);
    std::string const index = manualFile("search-index.js");
    // Group 1 is the value between the double quotes; single-quoted or unquoted attributes are not
    // seen.
    std::regex const ref(R"re((?:href|src)="([^"]*)")re");
    int pages = 0;
    for (std::string const& file : files) {
        // The size test must come first: for a four-letter name, size() - 5 would wrap to a huge
        // position and compare would throw.
        if (file.size() < 5 || file.compare(file.size() - 5, 5, ".html") != 0)
            continue;
        ++pages;
        SCOPED_TRACE(file);
        std::string const page = manualFile(file);
        // The contents page is the one page that need not be in the search index. The others must
        // appear there exactly as "page":"name", without a space after the colon.
        if (file != "index.html") {
            EXPECT_NE(index.find("\"page\":\"" + file + "\""), std::string::npos) << "not in the search index";
        }
        int refs = 0;
        for (std::sregex_iterator m(page.begin(), page.end(), ref), end; m != end; ++m) {
            std::string target = (*m)[1].str();
            ++refs;
            EXPECT_EQ(target.find("//"), std::string::npos) << target << " leaves the unit";
            EXPECT_EQ(target.find(':'), std::string::npos) << target << " names a scheme";
            // Leaves the bare file name: "a.html?x#y" becomes "a.html?x" and then "a.html". With
            // neither mark find gives npos, and substr keeps the whole string.
            target = target.substr(0, target.find('#'));
            target = target.substr(0, target.find('?'));
            // A pure fragment such as "#top" points into the same page, so there is no file to
            // look up.
            if (target.empty())
                continue;
            // The set is the stricter check: webFile drops folders, so a link "x/main.png" would
            // pass the lookup below but fails here.
            EXPECT_TRUE(files.count(target)) << target << " is not in the manual";
            std::string body, mime;
            EXPECT_TRUE(webFile("manual/" + target, body, mime)) << target;
        }
        // A page without a single match would pass the loop unchecked, so an empty page or markup
        // the pattern misses fails here.
        EXPECT_GT(refs, 0);
    }
    // Adding or removing a manual page means changing this number.
    EXPECT_EQ(pages, 20);  // 19 pages and the contents
}

// The web page asks only for its own files, by relative URL.
TEST(WebFile, ThePageRefersOnlyToItsOwnFiles) {
    std::string const page = webBundleFile("index.html");
    std::regex const ref(R"re((?:href|src)="([^"]*)")re");
    // A set, so a file referred to several times is checked once.
    std::set<std::string> seen;
    for (std::sregex_iterator m(page.begin(), page.end(), ref), end; m != end; ++m)
        seen.insert((*m)[1].str());
    for (std::string const& target : seen) {
        EXPECT_EQ(target.find("//"), std::string::npos) << target;
        EXPECT_NE(target.front(), '/') << target;
    }
    // The reverse check: the page has to refer to each of these four, and the server's lookup has
    // to find them.
    for (char const* own : {"control.css", "control.js", "favicon.svg", "logo-control.svg"}) {
        EXPECT_TRUE(seen.count(own)) << own;
        std::string body, mime;
        EXPECT_TRUE(webFile(own, body, mime)) << own;
    }
    std::string const script = webBundleFile("control.js");
    // Both schemes are listed because "http:" is not contained in "https:". The other names parse
    // a string as markup; even a mention in a comment of the script would fail the test.
    for (char const* outside : {"http:", "https:", "innerHTML", "outerHTML", "insertAdjacentHTML", "document.write"})
        EXPECT_EQ(script.find(outside), std::string::npos) << outside;
}

// Installed in a server, the page and the manual are served with remote control off, and
// what is not embedded still gets the switch's answer.
TEST(WebFile, ServedByTheServerWithRemoteControlOff) {
    test::ServerRig rig;
    // ServerRig starts its server without a webFile, so it is put in here before the first
    // request.
    rig.change([](RemoteServer::Settings& s) { s.webFile = webFile; });
    rig.server->setSwitches(false, true);
    struct Row {
        char const* path;
        int status;
        char const* type;  // nullptr: text/plain
        char const* file;  // the bundle file of the body, nullptr: not compared
        bool manual;
    };
    // "/" stands for index.html, and the folder in "/manual/pictures/main.png" is dropped as in
    // the direct lookup. "/Index.html" differs in case and so is not embedded; it gets 403 like
    // "/screen", not 404.
    Row const rows[] = {
        {"/", 200, "text/html; charset=utf-8", "index.html", false},
        {"/control.js", 200, "text/javascript; charset=utf-8", "control.js", false},
        {"/favicon.svg", 200, "image/svg+xml", "favicon.svg", false},
        {"/manual", 200, "text/html; charset=utf-8", "index.html", true},
        {"/manual/ch10-chop.html", 200, "text/html; charset=utf-8", "ch10-chop.html", true},
        {"/manual/pictures/main.png", 200, "image/png", "main.png", true},
        {"/Index.html", 403, nullptr, nullptr, false},
        {"/screen", 403, nullptr, nullptr, false},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.path);
        std::string const reply = rig.request(std::string("GET ") + r.path + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ(test::statusOf(reply), r.status) << reply.substr(0, 200);
        // The line breaks on both sides make this match a whole header line, so a longer type that
        // merely starts the same does not pass.
        std::string const type = std::string("\r\nContent-Type: ") + (r.type ? r.type : "text/plain") + "\r\n";
        EXPECT_NE(reply.find(type), std::string::npos) << reply.substr(0, 200);
        if (r.file != nullptr) {
            // no-cache lets a browser store the file but makes it ask again before reusing it.
            EXPECT_NE(reply.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
            EXPECT_EQ(test::bodyOf(reply), r.manual ? manualFile(r.file) : webBundleFile(r.file));
        }
    }
}

}  // namespace
}  // namespace orvl
