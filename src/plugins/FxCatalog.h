#pragma once
// The one list of everything the host can run: effects, instruments and
// sample processes. Read-only after start-up, so lookups need no lock.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/FxPlugin.h"

namespace orvl {

class FxCatalog {
public:
    static constexpr std::uint32_t kNotListed = 0xFFFFFFFFu;

    // Which test a plug-in file gets in a child process; the numbers are part
    // of the test cache's keys and never change.
    enum Kind : int { Effect = 0, Instrument = 1, Process = 2, PageTest = 3, PresetList = 4, AnyKind = 5, UnloadTest = 6 };

    // A plug-in file or plug-in a scan refused or restricted.
    struct ScanResult {
        std::string file;
        std::string id;
        std::string problem;  // empty: listed
    };

    // Built on the first call, with the built-ins; the same object afterwards.
    static FxCatalog& get();

    // An empty catalogue for tests that list records of their own.
    struct Empty {};
    explicit FxCatalog(Empty) {}
    ~FxCatalog();
    FxCatalog(FxCatalog const&) = delete;
    FxCatalog& operator=(FxCatalog const&) = delete;

    // Effects, then instruments, then processes; null when nothing has the id.
    FxPlugin const* find(std::string const& id) const;
    std::uint32_t indexOf(std::string const& id) const;          // position in effects only
    std::uint32_t instrumentIndex(std::string const& id) const;  // position in instruments only

    // Tests and lists the plug-in files of a folder and its subfolders: every
    // result in file order. A file tested before and unchanged is listed from
    // its kept list without a test or a load.
    std::vector<ScanResult> scan(std::string const& folder, Kind kind);
    // The same, each plug-in's kind found by its test.
    std::vector<ScanResult> scanPluginFolder(std::string const& folder);
    // Tests one file and lists its plug-ins into `listed`; true when the
    // outcome may be kept for the unchanged file.
    bool scanFile(std::string const& file, std::string const& name, std::string const& fingerprint, Kind kind,
                  std::vector<std::unique_ptr<FxPlugin>>& listed, std::vector<ScanResult>& results);

    // Lets go of card plug-ins idle for ten seconds, closing files none of
    // whose plug-ins is loaded.
    void unloadIdle();
    // Deletes RAM copies of plug-in files that nothing uses and the card holds.
    void dropUnusedFiles();

    std::vector<std::unique_ptr<FxPlugin>> effects;
    std::vector<std::unique_ptr<FxPlugin>> instruments;
    std::vector<std::unique_ptr<FxPlugin>> processes;
    std::vector<ScanResult> refused;  // every scan result with a problem, for the plug-in report

private:
    FxCatalog();  // lists the built-ins; records the calling thread as the host's main thread
    // The ids listed here or in `scanned` from the same file as `file` (one
    // file reached through two paths is one file).
    std::vector<std::string> listedFrom(std::string const& file,
                                        std::vector<std::unique_ptr<FxPlugin>> const& scanned) const;
};

// The ".clap" files (any letter case) in a folder and its subfolders, links
// to files taken and links to folders not followed, sorted by path. The walk
// ends at its first error.
std::vector<std::string> pluginFilesIn(std::string const& folder);

// Descriptions in ascending order of their sort key, equal keys in list order.
template <class Def, class Key>
std::vector<Def const*> inSortOrder(std::vector<Def const*> list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](Def const* a, Def const* b) { return key(*a) < key(*b); });
    return list;
}

}  // namespace orvl
