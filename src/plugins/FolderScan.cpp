/*
 * Turns a folder of plug-in files into catalogue records plus a list of result rows that say what
 * became of each one. Each file passes a header check and a look for the same file under another
 * path, then takes one of two ways: its records are rebuilt from kept test results, or scanFile
 * probes it and then opens it in this process. Both ways add to one list local to the scan, and id
 * checks must look there as well as in the catalogue, because records reach the effects,
 * instruments and processes lists only after the last file.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "plugins/Compat.h"
#include "plugins/FxCatalog.h"
#include "plugins/Kept.h"
#include "plugins/PluginLoading.h"
#include "plugins/PresetDiscovery.h"
#include "plugins/ScreenPages.h"
#include "plugins/TestCache.h"
#include "plugins/TestRunner.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// Also compared by text when refusals are gathered for keeping, so the rows and that comparison
// must share this one constant.
constexpr char kDuplicate[] = "has the same id as a plugin already listed";

bool contains(std::string const& text, char const* part) { return text.find(part) != std::string::npos; }

// A final newline adds no empty entry, but a blank line in the middle does: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives no entries.
std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// Gives one more part than there are separators, so empty fields keep their place: "a\t\tb" gives
// three parts, and empty text gives one empty part.
std::vector<std::string> split(std::string const& text, char sep) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

bool startsWith(std::string const& text, char const* head) { return text.rfind(head, 0) == 0; }

// The first feature that says more than the kind or the channel layout.
std::string categoryOf(clap_plugin_descriptor_t const& desc) {
    static char const* const kPlain[] = {"audio-effect", "instrument", "note-effect", "mono",
                                         "stereo",       "surround",   "ambisonic"};
    if (desc.features == nullptr)
        return {};
    // CLAP ends the feature list with a null pointer. For "audio-effect", "stereo", "reverb" the
    // first two are plain and the result is "reverb"; a list of plain words only gives an empty
    // category.
    for (char const* const* f = desc.features; *f != nullptr; ++f) {
        bool plain = false;
        for (char const* p : kPlain)
            plain = plain || std::strcmp(*f, p) == 0;
        if (!plain)
            return *f;
    }
    return {};
}

bool listedIn(std::vector<std::unique_ptr<FxPlugin>> const& list, std::string const& id) {
    return std::any_of(list.begin(), list.end(), [&](auto const& p) { return p->id == id; });
}

// Takes lines of exactly seven tab-separated fields: PRESET, location kind, location, load key,
// name, category and the space-separated ids of the plug-ins it belongs to. Other lines are passed
// over.
void givePresetLines(std::string const& report, std::vector<FxPlugin*> const& added) {
    for (std::string const& line : lines(report)) {
        std::vector<std::string> f = split(line, '\t');
        if (f.size() != 7 || f[0] != "PRESET")
            continue;
        FxPlugin::OwnPreset preset;
        preset.locationKind = static_cast<std::uint32_t>(std::strtoul(f[1].c_str(), nullptr, 10));
        preset.location = f[2];
        preset.loadKey = f[3];
        preset.name = f[4];
        preset.category = f[5];
        std::set<std::string> ids;
        // Splitting an empty field still gives one empty part. Leaving it out keeps the set empty,
        // which the test below reads as "no plug-in named".
        for (std::string const& id : split(f[6], ' '))
            if (!id.empty())
                ids.insert(id);
        for (FxPlugin* p : added)
            if (ids.count(p->id) != 0 || (ids.empty() && added.size() == 1))
                p->presets.push_back(preset);
    }
}

}  // namespace

// Sorted by path, so the scan order doesn't depend on the file system. That order matters: of two
// files with the same plug-in id, the first one scanned gets listed.
std::vector<std::string> pluginFilesIn(std::string const& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return {};
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    // The error code form keeps a folder that can't be read from throwing; the walk then ends and
    // what was found so far is returned.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string ext = it->path().extension().string();
        // tolower is undefined for negative values, which plain char can hold for non-ASCII bytes,
        // hence the unsigned parameter.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        std::error_code fileEc;
        if (ext == ".clap" && it->is_regular_file(fileEc))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto const& p : found)
        out.push_back(p.string());
    return out;
}

// Looks through the records of the running scan too, as they are not in the catalogue's own lists
// yet. Built-in records have no file and are skipped.
std::vector<std::string> FxCatalog::listedFrom(std::string const& file,
                                               std::vector<std::unique_ptr<FxPlugin>> const& scanned) const {
    std::vector<std::string> ids;
    for (auto const* list : {&effects, &instruments, &processes, &scanned})
        for (auto const& p : *list)
            if (!p->builtin && !p->path.empty() && sameFile(p->path, file))
                ids.push_back(p->id);
    return ids;
}

std::vector<FxCatalog::ScanResult> FxCatalog::scanPluginFolder(std::string const& folder) {
    return scan(folder, AnyKind);
}

std::vector<FxCatalog::ScanResult> FxCatalog::scan(std::string const& folder, Kind kind) {
    std::vector<ScanResult> results;
    std::vector<std::unique_ptr<FxPlugin>> plugins;
    compat::System const system = compat::thisSystem();
    for (std::string const& file : pluginFilesIn(folder)) {
        std::string const name = fs::path(file).filename().string();
        compat::Report const report = compat::check(file, system);
        if (!report.problems.empty()) {
            results.push_back({name, "", "can't run here: " + report.summary()});
            continue;
        }
        // The same file under another path, listed already: its plug-ins are
        // duplicates, and a test child would start with the file loaded.
        std::vector<std::string> const twins = listedFrom(file, plugins);
        if (!twins.empty()) {
            for (std::string const& id : twins)
                results.push_back({name, id, kDuplicate});
            continue;
        }
        std::string const fingerprint = testcache::fingerprint(file);
        // Without a fingerprint or a cache path the file is tested in full, and nothing is looked
        // up or stored here.
        bool const cached = !fingerprint.empty() && !testcache::gPath.empty();

        std::string const* keptText = nullptr;
        int keptKind = kind;
        if (cached) {
            testcache::load();
            auto const& entries = testcache::gEntries;
            // Results are kept per fingerprint and kind. A scan for any kind first wants an entry
            // made by such a scan, then accepts one made for a single kind, but only if that entry
            // holds no refusal; otherwise the file is tested again.
            if (auto it = entries.find(kept::key(fingerprint, kind)); it != entries.end()) {
                keptText = &it->second.second;
            } else if (kind == AnyKind) {
                for (int k : {Effect, Instrument, Process}) {
                    auto other = entries.find(kept::key(fingerprint, k));
                    if (other != entries.end() && !kept::refusedAny(other->second.second)) {
                        keptText = &other->second.second;
                        // The entry must be read back with the kind it was made for, since that
                        // decides the instrument and process flags passed to kept::read.
                        keptKind = k;
                        break;
                    }
                }
            }
        }

        if (keptText != nullptr) {
            std::fprintf(stderr, "[clap] %s: tested before and unchanged: listed, loaded when first used\n",
                         name.c_str());
            std::vector<std::unique_ptr<FxPlugin>> rebuilt;
            // Copied: the unload test below may store into the cache it points into.
            std::string const text = *keptText;
            // Rows from here on come from the kept text; rows of earlier files must keep their
            // names.
            std::size_t const firstKept = results.size();
            kept::read(text, file, keptKind == Instrument, keptKind == Process, rebuilt, results);
            // The list is found by content: a renamed or copied file reports under its own name.
            for (std::size_t i = firstKept; i < results.size(); ++i)
                results[i].file = name;
            if (!rebuilt.empty()) {
                // One answer serves every record of the file, and it isn't asked for when the kept
                // text gave only refusals.
                bool const unloadable = passesUnloadTest(file, fingerprint, name);
                for (auto& p : rebuilt)
                    p->unloadable = unloadable;
            }
            for (auto& p : rebuilt) {
                // Ids are checked against what is listed now. Each accepted record joins the list
                // before the next is checked, so an id repeated within the file is caught as well.
                if (find(p->id) != nullptr || listedIn(plugins, p->id)) {
                    results.push_back({name, p->id, kDuplicate});
                    continue;
                }
                // An empty problem text marks a plug-in that was listed.
                results.push_back({name, p->id, ""});
                plugins.push_back(std::move(p));
            }
            continue;
        }

        // Both lists already hold entries of earlier files; these sizes mark where this file's
        // begin.
        std::size_t const firstPlugin = plugins.size(), firstResult = results.size();
        bool const keep = scanFile(file, name, fingerprint, kind, plugins, results);
        if (keep && cached) {
            std::vector<FxPlugin const*> added;
            for (std::size_t i = firstPlugin; i < plugins.size(); ++i)
                added.push_back(plugins[i].get());
            std::vector<ScanResult> refusals;
            for (std::size_t i = firstResult; i < results.size(); ++i)
                if (!results[i].problem.empty() && results[i].problem != kDuplicate)
                    refusals.push_back(results[i]);
            testcache::gEntries[kept::key(fingerprint, kind)] = {"", kept::write(added, refusals)};
            testcache::save();
        }
    }

    // Only this scan's records are sorted, and they go after those already listed, so positions
    // handed out earlier stay valid. Equal names keep their scan order.
    std::stable_sort(plugins.begin(), plugins.end(), [](auto const& a, auto const& b) { return a->name < b->name; });
    for (auto& p : plugins) {
        // The process flag is looked at first, so a record with both flags set goes to processes.
        auto& list = p->process ? processes : p->instrument ? instruments : effects;
        list.push_back(std::move(p));
    }
    // Refusals add up over scans, while the returned rows cover this scan alone, successes
    // included.
    for (ScanResult const& r : results)
        if (!r.problem.empty())
            refused.push_back(r);
    return results;
}

// Returns whether the outcome may be kept for later scans. A test that took too long gives false,
// so the file is tried again next time; other failures count as a lasting answer. New records go
// into listed, and rows into results.
bool FxCatalog::scanFile(std::string const& file, std::string const& name, std::string const& fingerprint,
                         Kind kind, std::vector<std::unique_ptr<FxPlugin>>& listed, std::vector<ScanResult>& results) {
    std::string problem;
    std::string const report = cachedProbe(file, fingerprint, kind, problem);
    std::set<std::string> passed;
    std::map<std::string, int> kinds;
    for (std::string const& line : lines(report)) {
        if (startsWith(line, "OK ")) {
            passed.insert(line.substr(3));
        } else if (startsWith(line, "KIND ") && line.size() >= 8) {
            // In "KIND 1 abc" the digit is at index 5 and the id starts at index 7, so 8
            // characters is the shortest line that has an id.
            kinds[line.substr(7)] = line[5] - '0';
        } else if (startsWith(line, "BAD ")) {
            // "BAD abc no output" splits at the first space after the id into "abc" and "no
            // output"; without a reason the row says "failed".
            std::string const rest = line.substr(4);
            std::size_t const space = rest.find(' ');
            if (space == std::string::npos)
                results.push_back({name, rest, "failed"});
            else
                results.push_back({name, rest.substr(0, space), rest.substr(space + 1)});
        } else if (startsWith(line, "FILE ")) {
            results.push_back({name, "", line.substr(5)});
        }
    }
    // A problem with the probe as a whole outweighs any OK lines: nothing from the file is listed,
    // though rows already added stay.
    if (!problem.empty()) {
        results.push_back({name, "", problem});
        return !contains(problem, "took too long");
    }
    if (passed.empty())
        return true;
    // Plug-ins another file or scan already listed are not loaded for.
    std::vector<std::string> duplicates;
    for (std::string const& line : lines(report))
        if (startsWith(line, "OK ")) {
            std::string const id = line.substr(3);
            if (find(id) != nullptr || listedIn(listed, id))
                duplicates.push_back(id);
        }
    // Only when all passed ids are taken is the file left unopened. With two passed and one taken,
    // the file is opened and the loop below reports the taken one.
    if (duplicates.size() >= passed.size()) {
        for (std::string const& id : duplicates)
            results.push_back({name, id, kDuplicate});
        return true;
    }

    // Every child test runs before this process opens the file: a child must
    // start from a process that has not loaded it, or it would initialise the
    // inherited library a second time and could never truly unload it.
    std::string presetProblem, pageProblem, unloadProblem;
    // All three are asked for up front, even though presets or a page may turn out not to exist:
    // that is known only once the file is open, which is too late for a child test.
    std::string const presetReport = cachedProbe(file, fingerprint, PresetList, presetProblem);
    std::string const unloadReport = cachedProbe(file, fingerprint, UnloadTest, unloadProblem);
    std::string const pageReport = cachedProbe(file, fingerprint, PageTest, pageProblem);

    // Read before opening, so the later difference covers the library as well as its instances.
    std::uint64_t const residentBefore = hostResidentBytes();
    OpenPluginFile file0;
    {
        std::lock_guard lock(loadLock());
        file0 = openPluginFile(file);
    }
    if (file0.factory == nullptr) {
        results.push_back({name, "", "can't be loaded"});
        return true;
    }
    clap_plugin_factory_t const* factory = file0.factory;
    std::vector<FxPlugin*> added;
    std::uint32_t const count = factory->get_plugin_count != nullptr ? factory->get_plugin_count(factory) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_plugin_descriptor_t const* desc =
            factory->get_plugin_descriptor != nullptr ? factory->get_plugin_descriptor(factory, i) : nullptr;
        // The factory may offer more than passed the probe; only ids with an OK line go on.
        if (desc == nullptr || desc->id == nullptr || passed.count(desc->id) == 0)
            continue;
        std::string const id = desc->id;
        if (find(id) != nullptr || listedIn(listed, id)) {
            results.push_back({name, id, kDuplicate});
            continue;
        }
        int pluginKind = kind;
        if (kind == AnyKind) {
            auto k = kinds.find(id);
            // Without a KIND line the plug-in is listed as an effect.
            pluginKind = k != kinds.end() ? k->second : Effect;
        }
        std::unique_ptr<FxPlugin> rec = listCardPlugin(file, factory, *desc, pluginKind);
        if (!rec) {
            results.push_back({name, id, "failed to start"});
            continue;
        }
        rec->category = categoryOf(*desc);
        rec->hasScreen = false;
        results.push_back({name, id, ""});
        // The record lives on the heap, so this pointer stays good when ownership moves into
        // listed and when that vector grows.
        added.push_back(rec.get());
        listed.push_back(std::move(rec));
    }
    if (!added.empty()) {
        std::uint64_t const after = hostResidentBytes();
        // The growth is booked on the file's first plug-in only, so a sum over records doesn't
        // count it twice. From 100 to 130 gives 30; a fall from 100 to 90 gives 0, where the
        // unsigned subtraction would wrap.
        added.front()->memBytes.store(after > residentBefore ? after - residentBefore : 0, std::memory_order_relaxed);
    }

    bool keep = true;
    clap_plugin_entry_t const* entry = file0.entry;
    bool const presetFactory = entry != nullptr && entry->get_factory != nullptr &&
                               (entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID) != nullptr ||
                                entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) != nullptr);
    if (presetFactory && !added.empty()) {
        givePresetLines(presetReport, added);
        for (FxPlugin* p : added)
            rebasePresetPaths(*p);
        // A failed preset list doesn't cost the plug-ins their listing and adds no result row;
        // only a time-out matters further, as it stops the outcome from being kept.
        if (!presetProblem.empty()) {
            std::fprintf(stderr, "[clap] %s: its preset list %s; no presets listed\n", name.c_str(),
                         presetProblem.c_str());
            keep = keep && !contains(presetProblem, "took too long");
        }
    }

    if (!added.empty()) {
        bool const unloadable = unloadTestPassed(unloadReport, unloadProblem, name);
        for (FxPlugin* p : added)
            p->unloadable = unloadable;
    }

    std::vector<FxPlugin*> paged;
    // Whether a page is offered is asked of the live instance; plug-ins without one get no row
    // about the page test.
    for (FxPlugin* p : added)
        if (screen::offers(p->instance))
            paged.push_back(p);
    if (!paged.empty()) {
        std::vector<std::string> const pageLines = lines(pageReport);
        keep = keep && !contains(pageProblem, "took too long");
        for (FxPlugin* p : paged) {
            // The page test failed for the file as a whole, so each plug-in with a page stays
            // listed but keeps hasScreen false.
            if (!pageProblem.empty()) {
                results.push_back({name, p->id, "page turned off: " + pageProblem});
                continue;
            }
            if (std::find(pageLines.begin(), pageLines.end(), "OK " + p->id) != pageLines.end()) {
                p->hasScreen = true;
                continue;
            }
            std::string reason = "failed";
            // The closing space makes the id match whole: "BAD eq " doesn't match a line for
            // "eq2".
            std::string const bad = "BAD " + p->id + " ";
            for (std::string const& line : pageLines)
                if (startsWith(line, bad.c_str())) {
                    reason = line.substr(bad.size());
                    break;
                }
            results.push_back({name, p->id, "page turned off: " + reason});
        }
    }
    return keep;
}

}  // namespace orvl
