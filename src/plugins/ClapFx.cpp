/*
 * Runs one CLAP plug-in instance in place on stereo blocks, with a fixed-size queue carrying its
 * parameter and note events. create() builds and activates the instance and puts it on a
 * mutex-guarded list that the load and memory reports walk. Callers queue events, then process()
 * orders them, renders in pieces of at most maxFrames_ and empties the queue. A failed call,
 * non-finite output or too large a share of time on an overloaded core sets stopped, after which
 * effects pass their input and instruments stay silent.
 */
#include "plugins/ClapFx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "plugins/ClapHost.h"
#include "plugins/Notices.h"
#include "plugins/FxCatalog.h"
#include "plugins/PluginLoading.h"
#include "plugins/RunningPlugins.h"
#include "platform/SystemProbes.h"

namespace orvl {

namespace {

// Allocated once and never freed, like the list below, so an instance destroyed during program
// exit still finds both.
std::mutex& liveMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<ClapFx*>& live() {
    static auto* list = new std::vector<ClapFx*>;
    return *list;
}

// Both windows are in seconds of audio rendered, not of time passed; the share is busy time over
// that audio time.
constexpr double kShareWindow = 0.2;
constexpr double kGuardWindow = 1.0;
constexpr double kGuardShare = 0.25;

// Copies the event out of its byte slot, which avoids reading raw bytes through a pointer of
// another type.
template <class T>
T read(unsigned char const* slot) {
    T v;
    std::memcpy(&v, slot, sizeof v);
    return v;
}

// Only the first key may be the wildcard: -1 there matches every key, which is how allNotesOff()
// reaches all notes.
bool sameKey(int a, int b) { return a == -1 || a == b; }

}  // namespace

// ---- the event queue --------------------------------------------------------

ClapEvents::ClapEvents(std::size_t capacity)
    : bytes_(capacity * kSlotBytes), swap_(capacity * kSlotBytes), order_(capacity), capacity_(capacity) {
    // Both lists point back at this object, so it must stay at one address for as long as a
    // plug-in may read them.
    list_.ctx = this;
    list_.size = [](clap_input_events_t const* l) {
        return static_cast<std::uint32_t>(static_cast<ClapEvents const*>(l->ctx)->count_);
    };
    list_.get = [](clap_input_events_t const* l, std::uint32_t i) -> clap_event_header_t const* {
        auto const* self = static_cast<ClapEvents const*>(l->ctx);
        return i < self->count_ ? reinterpret_cast<clap_event_header_t const*>(self->slot(i)) : nullptr;
    };
    takenList_.ctx = this;
    takenList_.size = [](clap_input_events_t const* l) {
        return static_cast<std::uint32_t>(static_cast<ClapEvents const*>(l->ctx)->taken_);
    };
    takenList_.get = [](clap_input_events_t const* l, std::uint32_t i) -> clap_event_header_t const* {
        auto const* self = static_cast<ClapEvents const*>(l->ctx);
        return i < self->taken_ ? reinterpret_cast<clap_event_header_t const*>(self->swap_.data() + i * kSlotBytes)
                                : nullptr;
    };
}

clap_event_header_t ClapEvents::header(std::size_t i) const { return read<clap_event_header_t>(slot(i)); }

// A parameter already queued gets the new value in its old slot, so each id takes at most one slot
// however often it is set before a block.
void ClapEvents::setValue(std::uint32_t paramId, double value) {
    for (std::size_t i = 0; i < count_; ++i) {
        clap_event_header_t const h = header(i);
        if (h.space_id == CLAP_CORE_EVENT_SPACE_ID && h.type == CLAP_EVENT_PARAM_VALUE) {
            auto ev = read<clap_event_param_value_t>(slot(i));
            if (ev.param_id == paramId) {
                ev.value = value;
                std::memcpy(slot(i), &ev, sizeof ev);
                return;
            }
        }
    }
    // Values and note-ons stop short of the reserve: with 1024 slots they are dropped once 896 are
    // in use, leaving the last 128 for note-offs.
    if (free() <= kReserve)
        return;
    clap_event_param_value_t ev{};
    ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    ev.param_id = paramId;
    ev.cookie = nullptr;
    ev.note_id = -1;
    ev.port_index = -1;
    ev.channel = -1;
    ev.key = -1;
    ev.value = value;
    std::memcpy(slot(count_++), &ev, sizeof ev);
}

void ClapEvents::noteOn(int key, float velocity, std::uint32_t frame) {
    if (free() <= kReserve)
        return;
    clap_event_note_t ev{};
    ev.header = {sizeof ev, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    ev.note_id = -1;
    ev.key = static_cast<std::int16_t>(key);
    ev.velocity = velocity;
    std::memcpy(slot(count_++), &ev, sizeof ev);
}

void ClapEvents::noteOff(int key, std::uint32_t frame) {
    if (free() == 0) {
        // Full: the newest note-on gives its place, so no note hangs.
        std::size_t i = count_;
        while (i > 0 && header(i - 1).type != CLAP_EVENT_NOTE_ON)
            --i;
        if (i == 0)
            return;
        // Slot i - 1 holds the note-on that was found; the later events move down one slot, which
        // keeps their order and frees the last place.
        std::memmove(slot(i - 1), slot(i), (count_ - i) * kSlotBytes);
        --count_;
    }
    clap_event_note_t ev{};
    ev.header = {sizeof ev, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_OFF, 0};
    ev.note_id = -1;
    ev.key = static_cast<std::int16_t>(key);
    ev.velocity = 0.0;
    std::memcpy(slot(count_++), &ev, sizeof ev);
}

// Queue order tells which strike a note-off belongs to. An off at 100 queued before a re-strike of
// the same key at 60 would, once sorted, cut the new note, so it moves to 60 and the stable sort
// keeps it ahead of the re-strike.
void ClapEvents::prepare(std::uint32_t frames) {
    auto isNote = [&](std::size_t i, std::uint16_t type) {
        clap_event_header_t const h = header(i);
        return h.space_id == CLAP_CORE_EVENT_SPACE_ID && h.type == type;
    };
    for (std::size_t i = 0; i < count_; ++i) {
        if (!isNote(i, CLAP_EVENT_NOTE_OFF))
            continue;
        auto off = read<clap_event_note_t>(slot(i));
        // The latest matching note-on queued before the off; the off is never pulled ahead of it,
        // so it can't precede the note it ends.
        std::uint32_t u = 0;
        for (std::size_t j = 0; j < i; ++j)
            if (isNote(j, CLAP_EVENT_NOTE_ON) && sameKey(off.key, read<clap_event_note_t>(slot(j)).key))
                u = std::max(u, header(j).time);
        for (std::size_t j = i + 1; j < count_; ++j) {
            if (!isNote(j, CLAP_EVENT_NOTE_ON))
                continue;
            auto const on = read<clap_event_note_t>(slot(j));
            if (sameKey(off.key, on.key) && on.header.time < off.header.time && on.header.time >= u)
                off.header.time = on.header.time;
        }
        std::memcpy(slot(i), &off, sizeof off);
    }
    // Stable by time: sort (time, queue position) keys, then move the slots.
    bool sorted = true;
    for (std::size_t i = 1; i < count_ && sorted; ++i)
        sorted = header(i - 1).time <= header(i).time;
    if (!sorted) {
        // The time fills the high half of the key and the queue position the low half, so no two
        // keys are equal and a plain sort gives a stable order in preallocated memory. Two events
        // at time 60 in positions 1 and 2 stay in that order.
        for (std::size_t i = 0; i < count_; ++i)
            order_[i] = (std::uint64_t{header(i).time} << 32) | i;
        std::sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(count_));
        for (std::size_t i = 0; i < count_; ++i)
            std::memcpy(swap_.data() + i * kSlotBytes, slot(order_[i] & 0xFFFFFFFFu), kSlotBytes);
        std::memcpy(bytes_.data(), swap_.data(), count_ * kSlotBytes);
    }
    // Clamping comes after the sort and can't upset it, since late events all land on the same
    // last frame: with 64 frames, a time of 70 becomes 63.
    std::uint32_t const last = frames > 0 ? frames - 1 : 0;
    for (std::size_t i = 0; i < count_; ++i) {
        clap_event_header_t h = header(i);
        if (h.time >= frames) {
            h.time = last;
            std::memcpy(slot(i), &h, sizeof h);
        }
    }
}

bool ClapEvents::holdsValues() const {
    for (std::size_t i = 0; i < count_; ++i) {
        clap_event_header_t const h = header(i);
        if (h.space_id == CLAP_CORE_EVENT_SPACE_ID && h.type == CLAP_EVENT_PARAM_VALUE)
            return true;
    }
    return false;
}

// Values are copied to swap_ while the other events close up within bytes_. kept never passes i,
// so a move can't overwrite an event that hasn't been looked at yet.
clap_input_events_t const* ClapEvents::takeValues() {
    taken_ = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        clap_event_header_t const h = header(i);
        if (h.space_id == CLAP_CORE_EVENT_SPACE_ID && h.type == CLAP_EVENT_PARAM_VALUE) {
            std::memcpy(swap_.data() + taken_++ * kSlotBytes, slot(i), kSlotBytes);
        } else {
            if (kept != i)
                std::memmove(slot(kept), slot(i), kSlotBytes);
            ++kept;
        }
    }
    count_ = kept;
    return &takenList_;
}

void ClapEvents::toMidi() { notesToMidi(bytes_.data(), count_, kSlotBytes); }

// ---- the running instance ---------------------------------------------------

std::unique_ptr<ClapFx> ClapFx::create(FxPlugin const& plugin, double sampleRate, int maxFrames) {
    if (maxFrames < 1)
        return nullptr;
    // Counted as a user before the factory is loaded. The early failure below gives the count back
    // by hand; once fx holds the plug-in, its destructor does.
    plugin.users.fetch_add(1, std::memory_order_acq_rel);
    plugin.inst();
    clap_plugin_factory_t const* factory = plugin.loadFactory();
    // Read after the factory is loaded, so memory taken by that load isn't charged to this
    // instance.
    std::uint64_t const before = hostResidentBytes();
    bool const notify = !plugin.builtin && onCatalogueThread();
    std::function<void(std::string const&, bool)> notice;
    if (notify) {
        // The callback is copied under the lock and called outside it. It gets false before the
        // instance is made and true once that has succeeded or failed, so each start has its end.
        std::lock_guard lock(loadLock());
        notice = loadNotice();
    }
    if (notice)
        notice(plugin.name, false);
    clap_plugin_t const* instance = factory ? createInstance(factory, plugin) : nullptr;
    if (!instance) {
        if (notice)
            notice(plugin.name, true);
        plugin.lastUse = hostMillis();
        plugin.users.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    std::unique_ptr<ClapFx> fx(new ClapFx);
    fx->plugin = &plugin;
    fx->instance = instance;
    fx->sampleRate = sampleRate;
    fx->maxFrames_ = maxFrames;
    auto const frames = static_cast<std::size_t>(maxFrames);
    // One slot for each parameter plus 512, and at least 1024. A plug-in with 600 parameters gets
    // 1112 slots, of which 984 can hold values and note-ons.
    fx->events = std::make_unique<ClapEvents>(std::max<std::size_t>(plugin.params.size() + 512, 1024));
    fx->inL.assign(frames, 0.0f);
    fx->inR.assign(frames, 0.0f);
    // Whether these optional buffers are empty is what process() later tests to choose the mono
    // mix and the side input, so their size doubles as a flag.
    if (!plugin.instrument && plugin.inChannels == 1)
        fx->monoIn.assign(frames, 0.0f);
    if (!plugin.instrument && plugin.sidechainChannels != 0) {
        fx->sideL.assign(frames, 0.0f);
        fx->sideR.assign(frames, 0.0f);
    }
    fx->ports = std::make_unique<PortScratch>();
    PortScratch::setup(*fx->ports, instance, static_cast<unsigned>(maxFrames));
    fx->notesAsMidi = plugin.instrument && wantsMidi(instance);
    fx->params_ = pluginExtension<clap_plugin_params_t>(instance, CLAP_EXT_PARAMS);
    bool const ok = instance->activate && instance->activate(instance, sampleRate, 1, static_cast<std::uint32_t>(maxFrames));
    if (notice)
        notice(plugin.name, true);
    if (!ok)
        return nullptr;  // the destructor gives back the plug-in's count
    fx->active = true;
    std::uint64_t const after = hostResidentBytes();
    // The difference is of the whole process's memory, which may also shrink meanwhile; the test
    // keeps the unsigned subtraction from wrapping.
    fx->memBytes = after > before ? after - before : 0;
    // Listed last, when memBytes is set and activation has succeeded, so the reports never meet a
    // half-built instance.
    std::lock_guard lock(liveMutex());
    live().push_back(fx.get());
    return fx;
}

ClapFx::~ClapFx() {
    {
        // Leaves the list before anything is torn down; a report holds the same lock while it
        // reads, so it can't be using this instance afterwards.
        std::lock_guard lock(liveMutex());
        std::erase(live(), this);
    }
    if (instance) {
        if (processing) {
            AudioCallMark mark;  // stop belongs to the audio side
            if (instance->stop_processing)
                instance->stop_processing(instance);
            processing = false;
        }
        // CLAP asks for this order: stop processing, deactivate, destroy.
        if (active && instance->deactivate)
            instance->deactivate(instance);
        destroyInstance(instance);
    }
    // The count drops only after the instance is gone, and the time of last use is stored before
    // it, so a thread that sees the lower count through an acquire sees that time too.
    if (plugin) {
        plugin->lastUse = hostMillis();
        plugin->users.fetch_sub(1, std::memory_order_acq_rel);
    }
}

// An effect's buffers are left as they are, since they already hold its input; an instrument has
// no input to pass and is silenced.
void ClapFx::passBlock(float* left, float* right, int frames) const {
    if (plugin->instrument) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    }
}

void ClapFx::process(float* left, float* right, int frames, SongPos const& pos, float const* sideLeft,
                     float const* sideRight) {
    if (frames <= 0)
        return;
    AudioCallMark mark;
    if (stopped) {
        passBlock(left, right, frames);
        return;
    }
    // The values a new instance starts with go ahead of its first block: a value in a block
    // whose transport plays reads as automation, which a parameter may not allow.
    bool const stoppedFirst = !valuesSent && sendFirstValues();
    // A refused start doesn't set stopped or valuesSent: this block passes through, and the next
    // call tries again with whatever is still queued.
    if (!processing) {
        processing = instance->start_processing && instance->start_processing(instance);
        if (!processing) {
            passBlock(left, right, frames);
            return;
        }
    }
    valuesSent = true;
    auto const start = std::chrono::steady_clock::now();
    // The first piece receives the whole queue, so times are clamped to that piece and not to the
    // block. With 1024 frames in pieces of 256, an event at 700 arrives at 255.
    events->prepare(static_cast<std::uint32_t>(std::min(frames, maxFrames_)));
    if (notesAsMidi)
        events->toMidi();

    bool failed = false;
    bool const instrument = plugin->instrument;
    for (int o = 0; o < frames; o += maxFrames_) {
        int const n = std::min(maxFrames_, frames - o);
        auto const un = static_cast<std::size_t>(n);
        float* l = left + o;
        float* r = right + o;
        // After a failed piece the plug-in isn't called again in this block; an effect's remaining
        // frames still hold their input.
        if (failed) {
            if (instrument) {
                std::fill_n(l, n, 0.0f);
                std::fill_n(r, n, 0.0f);
            }
            continue;
        }
        // Each piece gets its own song position. At tempo 120 and 48000 Hz, a piece that starts
        // 480 frames in is 0.02 beats further on.
        SongPos piece = pos;
        if (pos.playing)
            piece.beats += static_cast<double>(o) * pos.tempo / 60.0 / sampleRate;
        if (stoppedFirst && o == 0)
            piece.playing = false;  // no flush: the values ride in a first block that says stopped
        clap_event_transport_t const transport = transportFor(piece);
        bool ok;
        if (instrument) {
            ok = processPlugin(instance, nullptr, nullptr, l, r, static_cast<std::uint32_t>(n), events->list(),
                               transport, -1, true, nullptr, nullptr, 0, 0, plugin->outChannels, ports.get());
            if (!ok || ports->outputPorts == 0) {  // one without outputs plays nothing
                std::fill_n(l, n, 0.0f);
                std::fill_n(r, n, 0.0f);
            }
        } else {
            // The output is written over l and r, so the input is set aside first; the same copy
            // restores the dry signal if the call fails.
            std::copy_n(l, un, inL.data());
            std::copy_n(r, un, inR.data());
            float* mainL = inL.data();
            float* mainR = inR.data();
            std::uint32_t mainChannels = plugin->inChannels;
            // A one-channel input gets the average of both sides, so 0.5 and 0.3 give 0.4. The
            // stereo copy stays intact for the failure path.
            if (plugin->inChannels == 1 && !monoIn.empty()) {
                for (std::size_t i = 0; i < un; ++i)
                    monoIn[i] = (inL[i] + inR[i]) * 0.5f;
                mainL = mainR = monoIn.data();
                mainChannels = 1;
            }
            float* sl = nullptr;
            float* sr = nullptr;
            // A plug-in with a side input is handed its buffers even when the caller has no side
            // signal; the missing side is filled with silence, not left with the last block's
            // samples.
            if (!sideL.empty()) {
                if (sideLeft)
                    std::copy_n(sideLeft + o, un, sideL.data());
                else
                    std::fill_n(sideL.data(), un, 0.0f);
                if (sideRight)
                    std::copy_n(sideRight + o, un, sideR.data());
                else
                    std::fill_n(sideR.data(), un, 0.0f);
                sl = sideL.data();
                sr = sideR.data();
            }
            ok = processPlugin(instance, mainL, mainR, l, r, static_cast<std::uint32_t>(n), events->list(), transport,
                               -1, false, sl, sr, sl ? plugin->sidechainChannels : 0, mainChannels,
                               plugin->outChannels, ports.get());
            if (!ok) {
                std::copy_n(inL.data(), un, l);
                std::copy_n(inR.data(), un, r);
            }
        }
        // A one-channel output lands on the left and is doubled to the right, but only on success,
        // so a restored stereo input keeps its two sides.
        if (!ok)
            failed = true;
        else if (plugin->outChannels == 1)
            std::copy_n(l, un, r);
        // Cleared after the first piece, so later pieces of the same block don't play the events
        // again.
        events->clear();
    }
    if (failed) {
        stopped = true;
        notice::post(plugin, notice::kFailed);
    }
    // One NaN or infinity anywhere carries through to the sum, so a single test covers the block.
    // The comparison is negated because a NaN makes every ordered comparison false.
    float sum = 0.0f;
    for (int i = 0; i < frames; ++i)
        sum += left[i] + right[i];
    if (!(std::fabs(sum) <= std::numeric_limits<float>::max())) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        if (!stopped) {
            stopped = true;
            notice::post(plugin, notice::kNaN);
        }
    }
    account(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), frames);
}

// With a flush, the values leave the queue and go ahead of the block while notes stay queued.
// Without one, nothing is moved, and true tells process() to mark its first piece as stopped if
// there are values in it.
bool ClapFx::sendFirstValues() {
    if (!params_ || !params_->flush)
        return events->holdsValues();
    clap_input_events_t const* values = events->takeValues();
    if (events->taken() > 0)
        params_->flush(instance, values, discardingOutput());  // active: on the rendering thread
    return false;
}

// Keeps two running sums: a short one for the load report and a longer one for the overload guard.
// A thread without a core number in the audio range publishes no share and is never stopped for
// load.
void ClapFx::account(double t, int frames) {
    double const d = static_cast<double>(frames) / sampleRate;
    guardBusy += t;
    int const core = res::tCore;
    bool const timed = core >= 0 && core < res::kAudioCores;
    if (timed) {
        if (!plugin->instrument)
            res::coreShare(core).fxSeconds.fetch_add(t, std::memory_order_relaxed);
        shareBusy += t;
        shareSpan += d;
        // 0.05 s of work over a 0.2 s window gives a share of 0.25. The valid flag is stored last
        // with release, so a report that sees it also sees a share and its stamp.
        if (shareSpan >= kShareWindow) {
            cpuShare.store(static_cast<float>(shareBusy / shareSpan), std::memory_order_relaxed);
            cpuEpoch.store(res::loadWindows().load(std::memory_order_relaxed), std::memory_order_relaxed);
            cpuValid.store(true, std::memory_order_release);
            shareBusy = shareSpan = 0.0;
        }
    }
    guardSpan += d;
    if (guardSpan >= kGuardWindow) {
        double const share = guardBusy / guardSpan;
        if (timed && share >= kGuardShare) {
            int expected = 1;
            // The exchange takes the core's flag from 1 to 0, so one raising of it stops at most
            // one instance. The share is tested first, so a light plug-in leaves the flag for a
            // heavier one.
            if (res::coreShare(core).overloaded.compare_exchange_strong(expected, 0, std::memory_order_acq_rel) &&
                !stopped) {
                stopped = true;
                notice::post(plugin, static_cast<std::int32_t>(std::lround(share * 100.0)));
            }
        }
        // Starts a fresh window whatever the outcome, so old load doesn't count towards the next
        // decision.
        guardBusy = guardSpan = 0.0;
    }
}

// Returns false both when there is nothing to load and when the plug-in rejects the state, but
// only a rejection sets stateLoadFailed. A later load that succeeds clears it.
bool ClapFx::loadState(std::string const& blob) {
    auto const* state = pluginExtension<clap_plugin_state_t>(instance, CLAP_EXT_STATE);
    if (!state || !state->load || blob.empty())
        return false;
    StateReader reader(blob);
    stateLoadFailed = !state->load(instance, &reader.stream);
    if (stateLoadFailed)
        std::fprintf(stderr, "[clap] %s: couldn't read its saved state (kept for saving)\n", plugin->name.c_str());
    return !stateLoadFailed;
}

bool ClapFx::saveState(std::string& out) const {
    auto const* state = pluginExtension<clap_plugin_state_t>(instance, CLAP_EXT_STATE);
    // After a rejected load the plug-in holds other settings than the saved ones, so saving is
    // refused and a caller can keep the state it has. out changes only on success.
    if (!state || !state->save || stateLoadFailed)
        return false;
    StateWriter writer;
    bool const ok = state->save(instance, &writer.stream);
    if (ok)
        out = std::move(writer.bytes);
    return ok;
}

std::uint32_t ClapFx::tailFrames() const {
    AudioCallMark mark;  // asked by the thread that renders the instance
    auto const* tail = pluginExtension<clap_plugin_tail_t>(instance, CLAP_EXT_TAIL);
    if (tail && tail->get)
        return tail->get(instance);
    // A plug-in that doesn't report a tail is given three seconds, which is 144000 frames at 48000
    // Hz.
    return static_cast<std::uint32_t>(3.0 * sampleRate);
}

// Does nothing when already stopped. The instance stays active, and the next process() starts it
// again unless stopped is set.
void ClapFx::stopProcessing() {
    if (!processing)
        return;
    AudioCallMark mark;  // stop belongs to the audio side
    if (instance->stop_processing)
        instance->stop_processing(instance);
    processing = false;
}

// ---- the running plug-ins report ------------------------------------------

std::vector<PluginLoad> runningPlugins() {
    auto const epoch = static_cast<std::uint32_t>(res::loadWindows().load(std::memory_order_acquire));
    std::vector<PluginLoad> rows;
    {
        std::lock_guard lock(liveMutex());
        for (ClapFx const* fx : live()) {
            // An instance that hasn't filled its first share window has no figure yet and is left
            // out.
            if (!fx->cpuValid.load(std::memory_order_acquire))
                continue;
            PluginLoad row;
            row.name = fx->plugin->name;
            auto const stamp = static_cast<std::uint32_t>(fx->cpuEpoch.load(std::memory_order_relaxed));
            // A share more than two load windows old shows as 0, so an instance no longer rendered
            // doesn't keep its last load. The unsigned subtraction holds across a wrap: epoch 1
            // with stamp 4294967295 is 2 apart.
            row.load = epoch - stamp <= 2 ? fx->cpuShare.load(std::memory_order_relaxed) : 0.0f;
            row.instrument = fx->plugin->instrument;
            rows.push_back(std::move(row));
        }
    }
    // Heaviest first, with equal loads in order of creation. The rows are copies, so the sort runs
    // after the lock is released.
    std::stable_sort(rows.begin(), rows.end(), [](PluginLoad const& a, PluginLoad const& b) { return a.load > b.load; });
    return rows;
}

// Adds what is recorded for each catalogue entry to what each live instance added when it was
// created; the lock covers only the walk over instances.
std::int64_t pluginMemBytes() {
    std::uint64_t sum = 0;
    FxCatalog const& catalog = FxCatalog::get();
    for (auto const* list : {&catalog.effects, &catalog.instruments, &catalog.processes})
        for (auto const& p : *list)
            sum += p->memBytes.load(std::memory_order_relaxed);
    std::lock_guard lock(liveMutex());
    for (ClapFx const* fx : live())
        sum += fx->memBytes;
    return static_cast<std::int64_t>(sum);
}

}  // namespace orvl
