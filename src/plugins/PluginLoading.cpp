/*
 * Opens plug-in files on demand, makes the catalogue's instances, and lets both go when idle.
 * FxPlugin::inst and loadFactory go through loadLocked, which gets the factory from
 * openPluginFile; a missing RAM copy is first brought back from the card. unloadIdle undoes this
 * in reverse: the instance, then the file and its RAM copy once no loaded record needs them. Open
 * files, path aliases, folder pairs and the notice share one LoadState, guarded by loadLock. The
 * records' loaded and made flags are atomics, so inst can return a ready instance without the
 * lock.
 */
#include "plugins/PluginLoading.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "plugins/ClapHost.h"
#include "plugins/FxCatalog.h"
#include "plugins/ScreenPages.h"

namespace orvl {

namespace {

struct LoadState {
    std::vector<std::pair<std::string, std::string>> sources;
    std::function<void(std::string const&, bool)> notice;
    std::map<std::string, OpenPluginFile> files;  // by the file's canonical path
    // Kept from opening to closing, so a path still finds its record when the file on disk is gone
    // and can no longer be resolved.
    std::map<std::string, std::string> keys;      // each path it was opened by, to that key
};

// Never destroyed: records torn down at exit still reach it.
LoadState& state() {
    static LoadState* s = new LoadState;
    return *s;
}

std::atomic<Clock const*> gClock{nullptr};

std::string fileName(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One file reached through two paths (a link) is one file: opened, initialised
// and closed once.
std::string canonicalPath(std::string const& path) {
    // This fails for a missing file, and the path then stands for itself. That is why
    // openPluginFile copies the file back before it asks for the key.
    std::error_code ec;
    std::filesystem::path const real = std::filesystem::canonical(path, ec);
    return ec ? path : real.string();
}

std::string const* openKey(std::string const& path) {
    auto const& keys = state().keys;
    auto it = keys.find(path);
    return it == keys.end() ? nullptr : &it->second;
}

bool isRegularFile(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr std::uint32_t kIdleMs = 10000;

// Last used at 5000, a record is recent at 14999 (9999 ms) and idle at 15000.
bool usedRecently(FxPlugin const& p) { return hostMillis() - p.lastUse < kIdleMs; }

template <class F>
void forEachRecord(FxCatalog& catalog, F&& f) {
    for (auto* list : {&catalog.effects, &catalog.instruments, &catalog.processes})
        for (auto& p : *list)
            f(*p);
}

bool anyLoadedWithPath(FxCatalog& catalog, std::string const& path) {
    std::string const file = canonicalPath(path);
    bool found = false;
    forEachRecord(catalog, [&](FxPlugin const& p) {
        // The plain comparison also matches when the file is missing; the canonical one catches a
        // record that reaches it through a link.
        if (!p.builtin && p.loaded.load(std::memory_order_acquire) && (p.path == path || canonicalPath(p.path) == file))
            found = true;
    });
    return found;
}

// Deletes a RAM copy that its card copy can replace; never the card's own file.
bool deleteLocalCopy(std::string const& path) {
    // Without a card copy the RAM file could not be brought back, so it stays. sameFile covers a
    // RAM folder that leads to the card itself, where unlink would delete the original.
    std::string const card = cardCopyOf(path);
    if (card.empty() || sameFile(card, path))
        return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace

std::mutex& loadLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Folders come without a trailing slash, as cardCopyOf expects the slash right after the folder's
// name. If several pairs match a path, the first one added decides.
void setPluginSource(std::string const& localFolder, std::string const& cardFolder) {
    std::lock_guard lock(loadLock());
    state().sources.emplace_back(localFolder, cardFolder);
}

void setPluginLoadNotice(std::function<void(std::string const&, bool)> notice) {
    std::lock_guard lock(loadLock());
    state().notice = std::move(notice);
}

std::function<void(std::string const&, bool)> loadNotice() { return state().notice; }

// With the pair /ram/FX and /card/FX, /ram/FX/a.clap becomes /card/FX/a.clap. The test for the
// slash keeps /ram/FX2/a.clap from matching /ram/FX.
std::string cardCopyOf(std::string const& localPath) {
    for (auto const& [local, card] : state().sources) {
        if (localPath.size() > local.size() + 1 && localPath.compare(0, local.size(), local) == 0 &&
            localPath[local.size()] == '/') {
            std::string candidate = card + localPath.substr(local.size());
            return isRegularFile(candidate) ? candidate : std::string();
        }
    }
    return {};
}

void copyBack(std::string const& ramPath) {
    struct stat st {};
    if (::lstat(ramPath.c_str(), &st) == 0)
        return;
    std::string const source = cardCopyOf(ramPath);
    if (source.empty())
        return;
    // Copying under another name and then renaming keeps a half-written file from ever appearing
    // under the real name, even when the copy breaks off.
    std::string const temp = ramPath + ".new";
    std::error_code ec;
    bool ok = std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, ec);
    if (ok)
        ok = ::rename(temp.c_str(), ramPath.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    std::fprintf(stderr, "[clap] %s: copied back from the card%s\n", fileName(ramPath).c_str(), ok ? "" : " (failed)");
}

OpenPluginFile const& openPluginFile(std::string const& ramPath) {
    auto& files = state().files;
    if (std::string const* key = openKey(ramPath))
        if (auto it = files.find(*key); it != files.end())
            return it->second;
    copyBack(ramPath);
    std::string const key = canonicalPath(ramPath);
    state().keys[ramPath] = key;
    // The path is a new alias of a file already open: it shares the record, and init does not run
    // twice.
    if (auto it = files.find(key); it != files.end())
        return it->second;
    OpenPluginFile rec;
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // one plug-in's symbols from serving another's.
    if (void* handle = ::dlopen(ramPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        auto const* entry = static_cast<clap_plugin_entry_t const*>(::dlsym(handle, "clap_entry"));
        // An entry built for CLAP 0.x has another layout: never call into it.
        if (!entry || !clap_version_is_compatible(entry->clap_version) || !entry->init || !entry->init(ramPath.c_str())) {
            ::dlclose(handle);
        } else {
            auto const* factory = entry->get_factory
                                      ? static_cast<clap_plugin_factory_t const*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID))
                                      : nullptr;
            if (!factory) {
                // init has succeeded by now, so deinit must answer it before the library goes.
                if (entry->deinit)
                    entry->deinit();
                ::dlclose(handle);
            } else {
                rec = {handle, entry, factory};
            }
        }
    }
    // A failure is stored too, as an all-null record. The reference stays valid while other files
    // are added, until closePluginFile erases this entry.
    return files.emplace(key, rec).first->second;
}

bool isPluginFileOpen(std::string const& ramPath) {
    std::string const* key = openKey(ramPath);
    return state().files.count(key ? *key : canonicalPath(ramPath)) != 0;
}

void closePluginFile(std::string const& ramPath) {
    std::string const* known = openKey(ramPath);
    // A copy, not a reference: known points into keys, and the last step erases that entry while
    // still comparing against key.
    std::string const key = known ? *known : canonicalPath(ramPath);
    auto& files = state().files;
    auto it = files.find(key);
    if (it == files.end())
        return;
    // deinit is code inside the library, so it runs before dlclose. A failed record has neither
    // and is just forgotten, which allows a new try.
    if (it->second.entry && it->second.entry->deinit)
        it->second.entry->deinit();
    if (it->second.handle)
        ::dlclose(it->second.handle);
    files.erase(it);
    std::erase_if(state().keys, [&](auto const& alias) { return alias.second == key; });
}

std::uint32_t hostMillis() {
    Clock const* clock = gClock.load(std::memory_order_acquire);
    return static_cast<std::uint32_t>((clock ? *clock : steadyClock()).nowMillis());
}
void setHostClock(Clock const* clock) { gClock.store(clock, std::memory_order_release); }

std::uint64_t hostResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    // The second field counts pages, not bytes: 2560 pages of 4096 bytes are 10485760.
    unsigned long long total = 0, resident = 0;
    int const n = std::fscanf(f, "%llu %llu", &total, &resident);
    std::fclose(f);
    if (n != 2)
        return 0;
    return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool sameFile(std::string const& a, std::string const& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::unique_ptr<FxPlugin> listCardPlugin(std::string const& path, clap_plugin_factory_t const* factory,
                                         clap_plugin_descriptor_t const& desc, int kind) {
    if (!factory || !desc.id)
        return nullptr;
    auto rec = std::make_unique<FxPlugin>();
    rec->id = desc.id;
    rec->name = desc.name && *desc.name ? desc.name : desc.id;
    rec->vendor = desc.vendor ? desc.vendor : "";
    rec->version = desc.version ? desc.version : "";
    rec->description = desc.description ? desc.description : "";
    rec->path = path;
    rec->instrument = kind == 1;
    rec->process = kind == 2;
    rec->factory = factory;
    rec->instance = createInstance(factory, *rec);
    if (!rec->instance)
        return nullptr;
    // A listed record starts with its file open and its instance live, so both flags are set here
    // without going through loadLocked.
    rec->made.store(true, std::memory_order_release);
    rec->loaded.store(true, std::memory_order_release);
    readPluginInfo(*rec, rec->instance);
    return rec;
}

namespace {

// Under the load lock: opens the record's file and, when asked, makes the
// catalogue's instance, telling the load notice and the log what happened.
void loadLocked(FxPlugin const& p, bool makeInstance) {
    // Two separate needs: loadFactory wants only the file, and a later inst adds the instance to a
    // record already loaded.
    bool const opening = !p.loaded.load(std::memory_order_acquire);
    bool const making = makeInstance && !p.made.load(std::memory_order_acquire);
    if (!opening && !making)
        return;
    // The notice runs with the load lock held, so it must not call anything that takes that lock,
    // such as inst or loadFactory.
    bool const notify = state().notice && onCatalogueThread();
    if (notify)
        state().notice(p.name, false);
    auto const started = std::chrono::steady_clock::now();
    std::uint64_t const residentBefore = hostResidentBytes();
    if (!p.factory) {
        OpenPluginFile const& file = openPluginFile(p.path);
        p.factory = file.factory;
    }
    if (making) {
        if (p.factory && !p.instance)
            p.instance = createInstance(p.factory, p);
        // Set even when createInstance gave null, so a failing plug-in is not tried again on each
        // call; unloadIdle clears it. The instance must be written first, because inst reads it
        // without the lock once both flags are set.
        p.made.store(true, std::memory_order_release);
    }
    if (notify)
        state().notice(p.name, true);
    std::uint64_t const residentAfter = hostResidentBytes();
    // Resident memory can shrink meanwhile, and the unsigned difference would then wrap.
    std::uint64_t const grown = residentAfter > residentBefore ? residentAfter - residentBefore : 0;
    // Opening starts the count afresh and a later instance adds to it: 3 MB for the file, then 2
    // MB, give 5 MB.
    if (opening)
        p.memBytes.store(grown, std::memory_order_relaxed);
    else
        p.memBytes.fetch_add(grown, std::memory_order_relaxed);
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    bool const ok = p.factory && (!making || p.instance);
    if (!ok)
        std::fprintf(stderr, "[clap] %s: failed to load\n", p.name.c_str());
    else if (opening)
        std::fprintf(stderr, "[clap] %s: loaded (%.2f s)\n", p.name.c_str(), seconds);
    p.loaded.store(true, std::memory_order_release);
}

}  // namespace

clap_plugin_t const* FxPlugin::inst() const {
    // Stamped before waiting for the lock, so that unloadIdle, which looks at the time again under
    // the lock, passes over this record.
    lastUse = hostMillis();
    // A thread that may not use the catalogue's instances still gets the file loaded, but the
    // caller must handle the null.
    if (!catalogueInstancesHere()) {
        loadFactory();
        return nullptr;
    }
    if (loaded.load(std::memory_order_acquire) && made.load(std::memory_order_acquire))
        return instance;
    std::lock_guard lock(loadLock());
    loadLocked(*this, true);
    return instance;
}

clap_plugin_factory_t const* FxPlugin::loadFactory() const {
    lastUse = hostMillis();
    std::lock_guard lock(loadLock());
    loadLocked(*this, false);
    return factory;
}

void FxCatalog::unloadIdle() {
    for (auto* list : {&effects, &instruments, &processes}) {
        for (auto& rec : *list) {
            FxPlugin& p = *rec;
            if (p.builtin || !p.unloadable || !p.loaded.load(std::memory_order_acquire) ||
                p.users.load(std::memory_order_acquire) > 0 || usedRecently(p))
                continue;
            if (p.instance && screen::isOpen(p.instance))
                continue;
            std::lock_guard lock(loadLock());
            // Asked again because the record may have come into use while this thread waited for
            // the lock.
            if (p.users.load(std::memory_order_acquire) > 0 || usedRecently(p))
                continue;
            // The flag is cleared before the last look at users; a count that rose in between puts
            // it back, with nothing yet destroyed.
            p.loaded.store(false, std::memory_order_release);
            if (p.users.load(std::memory_order_acquire) > 0) {
                p.loaded.store(true, std::memory_order_release);
                continue;
            }
            if (p.instance)
                destroyInstance(p.instance);
            p.instance = nullptr;
            p.made.store(false, std::memory_order_release);
            p.factory = nullptr;
            p.memBytes.store(0, std::memory_order_relaxed);
            std::fprintf(stderr, "[clap] %s: let go of (not in use)\n", p.name.c_str());
            // One file can hold several plug-ins. If A goes idle while B is loaded, the file stays
            // open, and it closes when B goes too. This record's own flag is already false, so it
            // does not count itself. Its instance is destroyed by now, as that needs the library's
            // code.
            if (!anyLoadedWithPath(*this, p.path)) {
                closePluginFile(p.path);
                deleteLocalCopy(p.path);
                std::fprintf(stderr, "[clap] %s: file unloaded\n", fileName(p.path).c_str());
            }
        }
    }
}

void FxCatalog::dropUnusedFiles() {
    std::lock_guard lock(loadLock());
    std::vector<std::string> paths;
    forEachRecord(*this, [&](FxPlugin const& p) {
        if (!p.builtin && std::find(paths.begin(), paths.end(), p.path) == paths.end())
            paths.push_back(p.path);
    });
    for (std::string const& path : paths) {
        // A file still open keeps its copy even if no record is loaded from it.
        if (isPluginFileOpen(path) || anyLoadedWithPath(*this, path))
            continue;
        if (deleteLocalCopy(path))
            std::fprintf(stderr, "[clap] %s: not in use, its copy in RAM deleted (back from the card when used)\n",
                         fileName(path).c_str());
    }
}

}  // namespace orvl
