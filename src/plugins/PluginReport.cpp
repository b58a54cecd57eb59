/*
 * Builds a JSON report on the plug-in files in the card's four folders. pluginReport takes the
 * catalogue and the system description once, and fileObject joins three sources for each file: the
 * disk, the compatibility check, and the catalogue's records and refusals. writeOneLine then turns
 * the tree into text, and a newline ends it.
 */
#include "plugins/PluginReport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugins/Compat.h"
#include "plugins/FxCatalog.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

constexpr char const* kFolders[] = {"Plugins", "FX", "Instruments", "Processes"};

// The one-line form the remote page reads: ": " after a key, ", " between
// members and elements, strings in ASCII with \u escapes.
void writeOneLine(Json const& v, std::string& out) {
    // Invalid UTF-8, possible in file names, is replaced here; the default handler would throw.
    auto const scalar = [&](Json const& s) { out += s.dump(-1, ' ', true, Json::error_handler_t::replace); };
    if (v.is_object()) {
        out += '{';
        // Empty before the first member only, so {"a":[1,2]} comes out as {"a": [1, 2]}.
        char const* sep = "";
        for (auto const& [key, member] : v.items()) {
            out += sep;
            scalar(Json(key));
            out += ": ";
            writeOneLine(member, out);
            sep = ", ";
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        char const* sep = "";
        for (Json const& element : v) {
            out += sep;
            writeOneLine(element, out);
            sep = ", ";
        }
        out += ']';
    } else {
        scalar(v);
    }
}

Json fileObject(FxCatalog const& catalog, std::string const& dataDir, char const* folder, std::string const& path,
                compat::System const& system) {
    std::string const name = fs::path(path).filename().string();
    std::error_code ec;
    auto const size = fs::file_size(path, ec);
    compat::Report const check = compat::check(path, system);

    Json loaded = Json::array();
    for (auto const* list : {&catalog.effects, &catalog.instruments, &catalog.processes})
        for (auto const& p : *list) {
            // Matched by file name alone, since the record's path may lie in another folder than
            // the card's file.
            if (p->builtin || fs::path(p->path).filename().string() != name)
                continue;
            loaded.push_back({{"id", p->id},
                              {"name", p->name},
                              {"kind", p->process ? "process" : p->instrument ? "instrument" : "effect"}});
        }
    std::string failed;
    std::vector<std::string> notes;
    for (auto const& r : catalog.refused) {
        if (r.file != name)
            continue;
        // rfind from position 0 tests for a prefix. Such an entry is a note and does not make the
        // file count as failed.
        if (r.problem.rfind("page turned off", 0) == 0) {
            notes.push_back(r.problem);
        } else {
            if (!failed.empty())
                failed += "; ";
            failed += r.problem;
        }
    }
    // The first case that holds wins: a failed check outranks everything, and one loaded plug-in
    // outranks refusals. A file with one plug-in listed and another refused is "loaded", with the
    // refusal still under "failed". "new" means the catalogue knows nothing of it.
    char const* status = "new";
    bool remove = false;
    if (!check.problems.empty()) {
        status = "remove";
        remove = true;
    } else if (!loaded.empty()) {
        status = "loaded";
    } else if (!failed.empty()) {
        status = "failed";
        remove = true;
    }

    Json file = Json::object();
    // Relative to the data folder: /card/Orvelin/FX/a.clap under /card/Orvelin gives FX/a.clap.
    file["file"] = fs::path(path).lexically_relative(dataDir).generic_string();
    file["folder"] = folder;
    // -1 marks a size that could not be read, to tell it from an empty file.
    file["bytes"] = ec ? std::int64_t{-1} : static_cast<std::int64_t>(size);
    file["status"] = status;
    file["remove"] = remove;
    file["problems"] = check.problems;
    file["failed"] = failed;
    file["loaded"] = std::move(loaded);
    file["notes"] = notes;
    return file;
}

}  // namespace

std::string pluginReport(std::string const& cardDataDir) {
    FxCatalog const& catalog = FxCatalog::get();
    compat::System const system = compat::thisSystem();
    Json files = Json::array();
    for (char const* folder : kFolders)
        for (std::string const& path : pluginFilesIn(cardDataDir + "/" + folder))
            files.push_back(fileObject(catalog, cardDataDir, folder, path, system));
    Json report = Json::object();
    report["plugins"] = std::move(files);
    std::string out;
    writeOneLine(report, out);
    return out + "\n";
}

}  // namespace orvl
