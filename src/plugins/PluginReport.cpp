#include "plugins/PluginReport.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <system_error>

#include "plugins/Compat.h"
#include "plugins/FxCatalog.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr char const* kFolders[] = {"Plugins", "FX", "Instruments", "Processes"};

juce::String text(std::string const& s) { return juce::String::fromUTF8(s.c_str(), static_cast<int>(s.size())); }

juce::var strings(std::vector<std::string> const& list) {
    juce::Array<juce::var> out;
    for (auto const& s : list)
        out.add(text(s));
    return out;
}

juce::var fileObject(FxCatalog const& catalog, std::string const& dataDir, char const* folder, std::string const& path,
                     compat::System const& system) {
    std::string const name = fs::path(path).filename().string();
    std::error_code ec;
    auto const size = fs::file_size(path, ec);
    compat::Report const check = compat::check(path, system);

    juce::Array<juce::var> loaded;
    for (auto const* list : {&catalog.effects, &catalog.instruments, &catalog.processes})
        for (auto const& p : *list) {
            if (p->builtin || fs::path(p->path).filename().string() != name)
                continue;
            auto* plugin = new juce::DynamicObject;
            plugin->setProperty("id", text(p->id));
            plugin->setProperty("name", text(p->name));
            plugin->setProperty("kind", p->process ? "process" : p->instrument ? "instrument" : "effect");
            loaded.add(juce::var(plugin));
        }
    std::string failed;
    std::vector<std::string> notes;
    for (auto const& r : catalog.refused) {
        if (r.file != name)
            continue;
        if (r.problem.rfind("page turned off", 0) == 0) {
            notes.push_back(r.problem);
        } else {
            if (!failed.empty())
                failed += "; ";
            failed += r.problem;
        }
    }
    char const* status = "new";
    bool remove = false;
    if (!check.problems.empty()) {
        status = "remove";
        remove = true;
    } else if (!loaded.isEmpty()) {
        status = "loaded";
    } else if (!failed.empty()) {
        status = "failed";
        remove = true;
    }

    auto* file = new juce::DynamicObject;
    file->setProperty("file", text(fs::path(path).lexically_relative(dataDir).generic_string()));
    file->setProperty("folder", folder);
    file->setProperty("bytes", ec ? juce::int64{-1} : static_cast<juce::int64>(size));
    file->setProperty("status", status);
    file->setProperty("remove", remove);
    file->setProperty("problems", strings(check.problems));
    file->setProperty("failed", text(failed));
    file->setProperty("loaded", loaded);
    file->setProperty("notes", strings(notes));
    return juce::var(file);
}

}  // namespace

std::string pluginReport(std::string const& cardDataDir) {
    FxCatalog const& catalog = FxCatalog::get();
    compat::System const system = compat::thisSystem();
    juce::Array<juce::var> files;
    for (char const* folder : kFolders)
        for (std::string const& path : pluginFilesIn(cardDataDir + "/" + folder))
            files.add(fileObject(catalog, cardDataDir, folder, path, system));
    auto* report = new juce::DynamicObject;
    report->setProperty("plugins", files);
    return juce::JSON::toString(juce::var(report), true, 15).toStdString() + "\n";
}

}  // namespace orvl
