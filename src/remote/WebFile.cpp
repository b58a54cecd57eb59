/*
 * Looks up files built into the program and returns their bytes with a MIME type. webFile picks
 * the manual's bundle or the web page's, then fetch searches that bundle by file name and asks
 * mimeType for the type. No state is kept between calls; the results go straight into the caller's
 * two strings.
 */
#include "remote/WebFile.h"

#include "resources/OrvlManual.h"
#include "resources/OrvlWeb.h"

namespace orvl {

namespace {

// Each bundle is a namespace, which can't be passed as an argument, so its tables and lookup
// function travel as pointers.
struct Bundle {
    char const* const* resources;
    char const* const* files;
    int count;
    char const* (*get)(char const*, int&);
};

bool fetch(Bundle const& b, std::string const& file, std::string& body, std::string& mime) {
    for (int i = 0; i < b.count; ++i) {
        if (file != b.files[i])
            continue;
        int size = 0;
        char const* data = b.get(b.resources[i], size);
        // Returns before either output is written, which keeps the caller's strings intact on
        // failure.
        if (data == nullptr)
            return false;
        // The explicit size keeps zero bytes inside pictures, where a C string copy would stop
        // short.
        body.assign(data, static_cast<std::size_t>(size));
        mime = mimeType(file);
        return true;
    }
    return false;
}

}  // namespace

char const* mimeType(std::string const& fileName) {
    std::size_t const dot = fileName.rfind('.');
    std::string const ext = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    struct Row {
        char const* ext;
        char const* type;
    };
    static constexpr Row kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
    };
    // The match is case-sensitive: "a.png" gives image/png, "a.PNG" the fallback.
    if (dot != std::string::npos)
        for (Row const& r : kTypes)
            if (ext == r.ext)
                return r.type;
    return "application/octet-stream";
}

bool webFile(std::string const& name, std::string& body, std::string& mime) {
    // rfind from position 0 is a prefix test, so "manuals" goes to the web page's bundle.
    if (name == "manual" || name.rfind("manual/", 0) == 0) {
        std::size_t const slash = name.rfind('/');
        std::string file = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        if (file.empty())
            file = "index.html";
        return fetch({OrvlManual::namedResourceList, OrvlManual::originalFilenames, OrvlManual::namedResourceListSize,
                      OrvlManual::getNamedResource},
                     file, body, mime);
    }
    return fetch({OrvlWeb::namedResourceList, OrvlWeb::originalFilenames, OrvlWeb::namedResourceListSize,
                  OrvlWeb::getNamedResource},
                 name, body, mime);
}

}  // namespace orvl
