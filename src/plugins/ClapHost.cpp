/*
 * Gives each CLAP instance made by createInstance its own host record, whose address goes into
 * host_data so that the C callbacks can find their way back to it. createInstance fills the
 * record, makes the instance and lists it in a mutex-guarded registry; destroyInstance takes it
 * off the list and deletes it last. Callback requests and log lines can come from other threads,
 * so they are left in an atomic flag or a ring of slots until pumpCallbacks and drainPluginLog
 * collect them. Thread questions are answered from a thread-local depth count and stored thread
 * ids.
 */
#include "plugins/ClapHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Log.h"
#include "plugins/ScreenPages.h"
#include "clap/OrvlExtensions.h"
#include "platform/SystemProbes.h"

namespace orvl {

namespace {

// A count rather than a flag, so marks may nest: with two alive it is 2, and the end of the inner
// one leaves 1, still an audio call.
thread_local int tAudioCallDepth = 0;

// The default id stands for "no catalogue thread set", which catalogueInstancesHere takes as leave
// for any thread.
std::atomic<std::thread::id> gCatalogueThread{};

// Never destroyed: records torn down at exit still reach them.
std::mutex& registryMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<ClapHost*>& registry() {
    static std::vector<ClapHost*>* hosts = new std::vector<ClapHost*>;
    return *hosts;
}

// ---- log ring: many writers, the main thread reads -------------------------
constexpr std::size_t kLogSlots = 64;
// Includes the closing NUL, so a line keeps at most 255 characters and snprintf cuts the rest.
constexpr std::size_t kLogText = 256;

// seq tells whose turn the slot is. For position p it is p when a writer may fill it, p + 1 when
// the text is ready, and p + 64 after reading, which means free for the next lap. Slot 3 goes 3,
// 4, 67, 68 and so on.
struct LogSlot {
    std::atomic<std::uint64_t> seq{0};
    char text[kLogText]{};
};

struct LogRing {
    LogSlot slots[kLogSlots];
    std::atomic<std::uint64_t> head{0};
    // Needs no atomic: pop alone touches it, and drainPluginLog calls pop with the readers mutex
    // held.
    std::uint64_t tail = 0;
    std::mutex readers;  // one consumer at a time; writers never take it

    LogRing() {
        for (std::size_t i = 0; i < kLogSlots; ++i)
            slots[i].seq.store(i, std::memory_order_relaxed);
    }

    void push(char const* text) {
        std::uint64_t pos = head.load(std::memory_order_relaxed);
        for (;;) {
            LogSlot& slot = slots[pos % kLogSlots];
            std::uint64_t const seq = slot.seq.load(std::memory_order_acquire);
            // Zero means free for this position, negative that the line from a lap ago is still
            // unread, positive that another writer already took pos. With head at 64 and slot 0
            // unread, seq is 1 and diff is -63.
            auto const diff = static_cast<std::int64_t>(seq - pos);
            if (diff == 0) {
                // A failed exchange puts the current head into pos and the loop tries again.
                // Winning gives this thread sole use of the slot until it stores seq; relaxed
                // order is enough because seq carries the synchronisation.
                if (head.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    std::snprintf(slot.text, kLogText, "%s", text);
                    // Must follow the text: the release store is what lets the reader see a
                    // complete line.
                    slot.seq.store(pos + 1, std::memory_order_release);
                    return;
                }
            } else if (diff < 0) {
                return;  // full: the line is dropped
            } else {
                pos = head.load(std::memory_order_relaxed);
            }
        }
    }

    bool pop(char* out) {
        LogSlot& slot = slots[tail % kLogSlots];
        // Also stops at a slot that is claimed but not yet filled, even when later ones are ready,
        // so lines come out in the order of their positions.
        if (slot.seq.load(std::memory_order_acquire) != tail + 1)
            return false;
        std::memcpy(out, slot.text, kLogText);
        // Frees the slot for position tail + 64. Doing this before the copy would let a writer
        // overwrite the text being read.
        slot.seq.store(tail + kLogSlots, std::memory_order_release);
        ++tail;
        return true;
    }
};

std::atomic<bool> gTestChild{false};

LogRing& logRing() {
    // Never freed, so a plug-in that logs while statics are being torn down still finds a live
    // ring.
    static LogRing* ring = new LogRing;
    return *ring;
}

char const* severityWord(std::int32_t severity) {
    switch (severity) {
    case CLAP_LOG_INFO: return "info";
    case CLAP_LOG_WARNING: return "warning";
    case CLAP_LOG_ERROR: return "error";
    case CLAP_LOG_FATAL: return "fatal";
    case CLAP_LOG_HOST_MISBEHAVING: return "host misbehaving";
    case CLAP_LOG_PLUGIN_MISBEHAVING: return "plugin misbehaving";
    default: return "?";
    }
}

ClapHost* recordOf(clap_host_t const* host) {
    return host ? static_cast<ClapHost*>(host->host_data) : nullptr;
}

// ---- host extensions --------------------------------------------------------
void hostLog(clap_host_t const* host, clap_log_severity severity, char const* msg) {
    pluginLog(host, static_cast<std::int32_t>(severity), msg);
}
clap_host_log_t const kLog{hostLog};

bool hostIsMainThread(clap_host_t const* host) { return isMainThread(recordOf(host)); }
bool hostIsAudioThread(clap_host_t const*) { return isAudioThread(); }
clap_host_thread_check_t const kThreadCheck{hostIsMainThread, hostIsAudioThread};

// These requests have no effect here, but the entries are real functions, so a plug-in can call
// them through the table.
void paramsRescan(clap_host_t const*, uint32_t) {}
void paramsClear(clap_host_t const*, clap_id, uint32_t) {}
void paramsRequestFlush(clap_host_t const*) {}
clap_host_params_t const kParams{paramsRescan, paramsClear, paramsRequestFlush};

void stateMarkDirty(clap_host_t const*) {}
clap_host_state_t const kState{stateMarkDirty};

void latencyChanged(clap_host_t const*) {}
clap_host_latency_t const kLatency{latencyChanged};

void const* hostGetExtension(clap_host_t const*, char const* id) {
    if (!id)
        return nullptr;
    if (std::strcmp(id, ORVL_EXT_SCREEN_HOST) == 0)
        return screen::hostTable();
    if (std::strcmp(id, CLAP_EXT_LOG) == 0)
        return &kLog;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
        return &kThreadCheck;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
    // Null is CLAP's way of saying that the host does not offer the extension.
    return nullptr;
}

void hostRequestRestart(clap_host_t const* host) {
    pluginLog(host, CLAP_LOG_INFO, "asked to be restarted (not done)");
}
void hostRequestProcess(clap_host_t const*) {}
// Just sets a flag, since a plug-in may ask from any thread. Several requests before the next pump
// end in one on_main_thread call.
void hostRequestCallback(clap_host_t const* host) {
    if (ClapHost* rec = recordOf(host))
        rec->callbackRequested.store(1, std::memory_order_release);
}

std::string displayName(clap_plugin_factory_t const* factory, FxPlugin const& plugin) {
    if (factory->get_plugin_count && factory->get_plugin_descriptor) {
        std::uint32_t const n = factory->get_plugin_count(factory);
        for (std::uint32_t i = 0; i < n; ++i) {
            clap_plugin_descriptor_t const* d = factory->get_plugin_descriptor(factory, i);
            if (d && d->id && plugin.id == d->id)
                return d->name && *d->name ? d->name : plugin.id;
        }
    }
    return plugin.id;
}

// ---- streams and the discarding event list ---------------------------------
int64_t readState(clap_istream_t const* stream, void* buffer, uint64_t size) {
    auto* r = static_cast<StateReader*>(stream->ctx);
    std::size_t const left = r->bytes->size() - r->pos;
    std::size_t const n = static_cast<std::size_t>(std::min<uint64_t>(size, left));
    if (n)
        std::memcpy(buffer, r->bytes->data() + r->pos, n);
    r->pos += n;
    return static_cast<int64_t>(n);
}

int64_t writeState(clap_ostream_t const* stream, void const* buffer, uint64_t size) {
    auto* w = static_cast<StateWriter*>(stream->ctx);
    w->bytes.append(static_cast<char const*>(buffer), static_cast<std::size_t>(size));
    return static_cast<int64_t>(size);
}

// True tells the plug-in that the event was taken, so it has no cause to send it again.
bool dropEvent(clap_output_events_t const*, clap_event_header_t const*) { return true; }
clap_output_events_t const kDiscard{nullptr, dropEvent};

}  // namespace

AudioCallMark::AudioCallMark() { ++tAudioCallDepth; }
AudioCallMark::~AudioCallMark() { --tAudioCallDepth; }

void setCatalogueThread(std::thread::id id) { gCatalogueThread.store(id, std::memory_order_release); }
bool onCatalogueThread() { return gCatalogueThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

bool isAudioThread() { return res::tCore >= 0 || tAudioCallDepth > 0; }

// An instance has one main thread, the one that created it: an offline
// render's instances answer there, never also on the catalogue's thread.
bool isMainThread(ClapHost const* host) {
    // The audio answer wins: the creating thread stops being the main thread while it is inside an
    // AudioCallMark, so the two checks are never both true for one thread.
    if (isAudioThread())
        return false;
    return host ? host->mainThread == std::this_thread::get_id() : onCatalogueThread();
}

bool catalogueInstancesHere() {
    std::thread::id const main = gCatalogueThread.load(std::memory_order_acquire);
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

clap_plugin_t const* createInstance(clap_plugin_factory_t const* factory, FxPlugin const& plugin) {
    if (!factory || !factory->create_plugin)
        return nullptr;
    auto* rec = new ClapHost;
    rec->host.clap_version = CLAP_VERSION_INIT;
    // Set before create_plugin, because the plug-in may already call the host from there. The name
    // and the thread id are filled in early for the same reason.
    rec->host.host_data = rec;
    rec->host.name = "Orvelin";
    rec->host.vendor = "Orvelin";
    rec->host.url = "";
    rec->host.version = "0.1";
    rec->host.get_extension = hostGetExtension;
    rec->host.request_restart = hostRequestRestart;
    rec->host.request_process = hostRequestProcess;
    rec->host.request_callback = hostRequestCallback;
    rec->name = displayName(factory, plugin);
    rec->mainThread = std::this_thread::get_id();
    clap_plugin_t const* instance = factory->create_plugin(factory, &rec->host, plugin.id.c_str());
    // The record is not listed yet, so deleting it is the whole clean-up.
    if (!instance) {
        delete rec;
        return nullptr;
    }
    rec->instance = instance;
    {
        // Listed before init runs, so hostOf already finds the record during init.
        std::lock_guard lock(registryMutex());
        registry().push_back(rec);
    }
    if (!instance->init || !instance->init(instance)) {
        // The instance exists and is listed by now, so a failed init takes the full route: off the
        // list, destroy, then the record.
        destroyInstance(instance);
        return nullptr;
    }
    return instance;
}

void destroyInstance(clap_plugin_t const* instance) {
    if (!instance)
        return;
    ClapHost* rec = nullptr;
    {
        std::lock_guard lock(registryMutex());
        auto& hosts = registry();
        auto it = std::find_if(hosts.begin(), hosts.end(), [&](ClapHost* h) { return h->instance == instance; });
        if (it != hosts.end()) {
            rec = *it;
            hosts.erase(it);
        }
    }
    // Called with the registry unlocked: destroy is plug-in code, and a path from it back into
    // hostOf would block on a mutex this thread already holds.
    if (instance->destroy)
        instance->destroy(instance);
    // Last, because the plug-in may use its host pointer until destroy returns. For an instance
    // that was never listed, rec is null and this does nothing.
    delete rec;
}

// The pointer outlives the lock, so the caller must make sure that the instance is not destroyed
// while using it.
ClapHost* hostOf(clap_plugin_t const* instance) {
    std::lock_guard lock(registryMutex());
    for (ClapHost* h : registry())
        if (h->instance == instance)
            return h;
    return nullptr;
}

void pumpCallbacks() {
    // Only this thread destroys the instances it is the main thread of, so
    // they outlive the calls made after the registry is let go.
    std::vector<clap_plugin_t const*> asked;
    std::thread::id const here = std::this_thread::get_id();
    {
        std::lock_guard lock(registryMutex());
        // The thread is compared first, so another thread's request is left for that thread.
        // Clearing the flag before the call keeps a request made inside on_main_thread for the
        // next pump.
        for (ClapHost* h : registry())
            if (h->mainThread == here && h->callbackRequested.exchange(0, std::memory_order_acq_rel))
                asked.push_back(h->instance);
    }
    for (clap_plugin_t const* instance : asked)
        if (instance->on_main_thread)
            instance->on_main_thread(instance);
}

void pluginLog(clap_host_t const* host, std::int32_t severity, char const* message) {
    if (severity <= CLAP_LOG_DEBUG || !message)
        return;
    ClapHost const* rec = recordOf(host);
    char text[kLogText];
    std::snprintf(text, sizeof text, "%s (%s): %s", rec ? rec->name.c_str() : "a plugin", severityWord(severity),
                  message);
    // Written at once here, so lines do not sit in the ring waiting for a drain.
    if (gTestChild.load(std::memory_order_relaxed)) {
        logLine("plugin says: %s", text);
        return;
    }
    logRing().push(text);
}

void setTestChild(bool child) { gTestChild.store(child, std::memory_order_relaxed); }

std::size_t drainPluginLog(std::function<void(char const* line)> const& out) {
    LogRing& ring = logRing();
    // Held while `out` runs, so `out` must not drain again. It may log, since push takes no lock,
    // and such a line is handed out by this same loop.
    std::lock_guard lock(ring.readers);
    char text[kLogText];
    std::size_t n = 0;
    while (ring.pop(text)) {
        out(text);
        ++n;
    }
    return n;
}

// Keeps a pointer to data, not a copy, so the string must outlive the reader. ctx points at this
// object, hence the deleted copies.
StateReader::StateReader(std::string const& data) : bytes(&data) {
    stream.ctx = this;
    stream.read = readState;
}

StateWriter::StateWriter() {
    stream.ctx = this;
    stream.write = writeState;
}

clap_output_events_t const* discardingOutput() { return &kDiscard; }

}  // namespace orvl
