#include "files/xpj/XpjImport.h"

#include <filesystem>
#include <system_error>

#include "files/ProjectJson.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjSamples.h"

namespace orvl {

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string sampleFolderOf(std::string const& path) {
    fs::path const file(path);
    fs::path const data = file.parent_path() / (file.stem().string() + "_[ProjectData]");
    std::error_code ec;
    if (fs::is_directory(data, ec))
        return data.string();
    fs::path const folder = file.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

XpjImport importXpj(std::string const& path) {
    return isGzipFile(path) ? importXpjJson(path) : importXpjXml(path);
}

XpjImport importXpjXml(std::string const& path) {
    XpjImport r;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        r.error = "cannot open " + path;
    else
        r.error = "older XML project files are not read yet";
    return r;
}

XpjImport importXpjJson(std::string const& path, std::size_t limit) {
    XpjImport r;
    std::string error;
    std::string text = readXpjText(path, &error, limit);
    if (text.empty()) {
        r.error = error.empty() ? "empty payload" : error;
        return r;
    }
    std::size_t const brace = text.find('{');
    if (brace == std::string::npos) {
        r.error = "no JSON object found";
        return r;
    }
    r.header.assign(text, 0, brace);
    Json root;
    if (!parseXpjJson(text.data() + brace, text.data() + text.size(), root, &error)) {
        r.error = "json parse: " + error;
        return r;
    }
    Json const* pobj = &root;
    if (root.is_object()) {
        auto it = root.find("data");
        if (it != root.end())
            pobj = &*it;
    }
    Json const& projectObject = *pobj;
    r.sampleFolder = sampleFolderOf(path);
    r.version = jsonInt(projectObject, "version", 0);

    auto own = projectObject.is_object() ? projectObject.find("orvlProject") : projectObject.end();
    if (projectObject.is_object() && own != projectObject.end() && own->is_object()) {
        // The member is already parsed: read it as the document reader
        // would read its text, without printing and parsing it again.
        try {
            projectFromJson(*own, r.project);
        } catch (std::exception const& e) {
            r.error = std::string("damaged project data: ") + e.what();
            return r;
        }
        // A document without "mainComp" takes the main compressor from the
        // maker's first output: filled with the main compressor mapping.
        r.project.xpjSource = std::move(text);
    } else {
        r.project.xpjSource = std::move(text);
        // Project-level fields, tracks, mixer, sequences and songs are filled
        // by their mapping steps; the samples come first.
        r.project.name = "Imported";
        importXpjSamples(projectObject, r.project);
    }
    r.samples = r.project.samples.size();
    r.programs = r.project.programs.size();
    r.sequences = r.project.sequences.size();
    r.ok = true;
    return r;
}

}  // namespace orvl
