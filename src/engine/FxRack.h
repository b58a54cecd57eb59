#pragma once
// A strip's chain of insert slots: follows the project's slots on each
// publish, runs the instances block by block, skips a quiet chain once its
// tails have rung out, and feeds and reads the four side-chain buses.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FxCache.h"
#include "model/FxSlot.h"
#include "plugins/ClapFx.h"

namespace orvl {

struct SidechainBuses {
    static constexpr int kFrames = 1024;
    static constexpr float kAudible = 1e-5f;

    float left[4][kFrames] = {};
    float right[4][kFrames] = {};
    bool written[4] = {};
    bool held[4] = {};
    bool audible[4] = {};

    // First send of a block replaces, later ones add.
    void send(int bus, float const* l, float const* r, int frames) noexcept {
        if (bus < 0 || bus > 3)
            return;
        int const n = std::clamp(frames, 0, kFrames);
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max(peak, std::max(std::fabs(l[i]), std::fabs(r[i])));
        auto const b = static_cast<std::size_t>(bus);
        if (written[b]) {
            for (int i = 0; i < n; ++i) {
                left[b][i] += l[i];
                right[b][i] += r[i];
            }
            audible[b] = audible[b] || peak >= kAudible;
        } else {
            std::copy(l, l + n, left[b]);
            std::copy(r, r + n, right[b]);
            written[b] = true;
            audible[b] = peak >= kAudible;
        }
    }
    // A bus keeps the last block sent to it until a whole block passes without a send.
    void startBlock() noexcept {
        for (std::size_t b = 0; b < 4; ++b) {
            if (written[b]) {
                held[b] = true;
            } else if (held[b]) {
                std::fill(std::begin(left[b]), std::end(left[b]), 0.0f);
                std::fill(std::begin(right[b]), std::end(right[b]), 0.0f);
                held[b] = false;
                audible[b] = false;
            }
            written[b] = false;
        }
    }
};

struct FxCtx {
    float rate = 44100.0f;
    double tempo = 120.0;
    SidechainBuses* buses = nullptr;
    FxCache* cache = nullptr;
    bool playing = false;
    double beats = 0.0;
    std::int32_t tsNum = 4, tsDen = 4;
    double barStart = -1.0;
    std::int32_t bar = -1;
};

template <std::size_t N>
class FxRack {
public:
    static constexpr std::size_t kKnownMax = 64;
    static constexpr std::uint64_t kEndless = ~std::uint64_t{0};
    using Slots = std::array<FxSlot, N>;

    FxRack() = default;
    FxRack(FxRack const&) = delete;
    FxRack& operator=(FxRack const&) = delete;
    FxRack(FxRack&&) = default;
    FxRack& operator=(FxRack&&) = default;

    // UI thread, outside the engine lock: instances the coming sync will need.
    void prepare(Slots const& slots, FxCache& cache, float rate) const {
        for (std::size_t i = 0; i < N; ++i)
            if (!keeps(i, slots[i], rate))
                cache.prepare(slots[i], rate, 1024);
    }

    // UI thread, under the engine lock.
    void sync(Slots const& slots, FxCtx const& ctx) {
        bool changed = false;
        std::array<bool, N> const before = active;
        for (std::size_t i = 0; i < N; ++i) {
            FxSlot const& slot = slots[i];
            if (keeps(i, slot, ctx.rate)) {
                if (!inst[i]) {
                    active[i] = false;
                    continue;
                }
            } else {
                if (inst[i] && ctx.cache)
                    ctx.cache->retired.push_back(std::move(inst[i]));
                inst[i].reset();  // only without a cache, i.e. never in the engine
                sent[i].clear();
                ids[i] = slot.id;
                known[i].clear();
                rates[i] = ctx.rate;
                states[i] = slot.state;
                addKnown(i, slot.state);
                changed = true;
                if (!obtain(i, slot, ctx)) {
                    active[i] = false;
                    continue;
                }
            }
            changed = configure(i, slot) || changed;
        }
        anyActive = std::find(active.begin(), active.end(), true) != active.end();
        buses = ctx.buses;
        if (changed || active != before)
            silence = 0;
    }

    // Audio or worker thread: the block in place. `hot`: the strip received audio.
    void process(float* l, float* r, int frames, FxCtx const& ctx, bool hot) noexcept {
        buses = ctx.buses;
        if (!anyActive)
            return;
        bool run = hot;
        if (!hot) {
            bool const woken = hearsAudible();
            if (silence > 0 && silence >= tail) {
                if (!woken)
                    return;
                run = true;
            } else {
                run = woken;
            }
        }
        SongPos pos;
        pos.tempo = ctx.tempo;
        pos.playing = ctx.playing;
        pos.beats = ctx.beats;
        pos.tsNum = ctx.tsNum;
        pos.tsDen = ctx.tsDen;
        pos.barStart = ctx.barStart;
        pos.bar = ctx.bar;
        for (std::size_t i = 0; i < N; ++i) {
            if (!active[i])
                continue;
            float const* sl = nullptr;
            float const* sr = nullptr;
            if (buses && inputBus[i] >= 0 && inputBus[i] <= 3) {
                sl = buses->left[inputBus[i]];
                sr = buses->right[inputBus[i]];
            }
            inst[i]->process(l, r, frames, pos, sl, sr);
            if (buses && sendBus[i] >= 0 && sendBus[i] <= 3)
                buses->send(sendBus[i], l, r, frames);
        }
        if (run) {
            silence = 0;
            return;
        }
        if (silence == 0) {
            tail = 0;
            for (std::size_t i = 0; i < N; ++i) {
                if (!active[i])
                    continue;
                std::uint32_t const t = inst[i]->tailFrames();
                if (t == 0xFFFFFFFFu) {
                    tail = kEndless;
                    break;
                }
                tail = std::max<std::uint64_t>(tail, t);
            }
        }
        if (frames > 0) {
            float peak = 0.0f;
            for (int k = 0; k < frames; ++k)
                peak = std::max(peak, std::max(std::fabs(l[k]), std::fabs(r[k])));
            if (peak < SidechainBuses::kAudible)
                silence += static_cast<std::uint64_t>(frames);
            else
                silence = 0;
        }
    }

    // The rack would leave a silent block alone: nothing active, or the tail has rung out
    // and no side-chain bus it hears has sound.
    bool idle() const noexcept { return !anyActive || (silence > 0 && silence >= tail && !hearsAudible()); }

    // 0 sends to a side-chain bus, 1 neither, 2 hears one: the engine runs them in that order.
    int sidechainRank() const {
        bool sends = false;
        for (std::size_t i = 0; i < N; ++i) {
            if (!active[i])
                continue;
            if (inputBus[i] >= 0)
                return 2;
            sends = sends || sendBus[i] >= 0;
        }
        return sends ? 0 : 1;
    }

    // Rendering thread, between blocks (automation).
    void setNow(std::size_t i, std::uint32_t paramId, double value) noexcept {
        if (i >= N || !inst[i])
            return;
        inst[i]->setValue(paramId, value);
        for (auto& p : sent[i])
            if (p.first == paramId) {
                p.second = value;
                break;
            }
        silence = 0;
    }

    // UI thread, before a save, without the engine lock (states and known are
    // never read on the audio side): mask of the slots written.
    unsigned captureState(Slots& slots) const {
        unsigned mask = 0;
        for (std::size_t i = 0; i < N; ++i) {
            FxSlot& slot = slots[i];
            if (!inst[i] || slot.id != ids[i] || isBuiltin(i))
                continue;
            if (!slot.state.empty() && slot.state != states[i] && !isKnown(i, slot.state))
                continue;
            std::string text;
            if (!inst[i]->saveState(text))
                continue;
            slot.state = text;
            own(i, text);
            mask |= 1u << i;
        }
        return mask;
    }
    void knowState(Slots const& slots, unsigned mask) const {
        for (std::size_t i = 0; i < N; ++i)
            if ((mask >> i & 1u) && inst[i] && slots[i].id == ids[i] && !isBuiltin(i)) {
                states[i] = slots[i].state;
                addKnown(i, slots[i].state);
            }
    }
    void own(std::size_t i, std::string const& text) const {
        if (i >= N)
            return;
        states[i] = text;
        addKnown(i, text);
    }
    bool newPreset(std::size_t i, FxSlot const& slot) const {
        return i < N && inst[i] && slot.id == ids[i] && !slot.state.empty() && !isBuiltin(i) &&
               slot.state != states[i] && !isKnown(i, slot.state);
    }

    // UI thread, under the engine lock: every instance leaves for the retire path.
    void retireAll(std::vector<std::unique_ptr<ClapFx>>& list) {
        for (std::size_t i = 0; i < N; ++i) {
            if (inst[i])
                list.push_back(std::move(inst[i]));
            active[i] = false;
            ids[i].clear();
            sent[i].clear();
            states[i].clear();
            known[i].clear();
        }
        anyActive = false;
        silence = 0;
    }

    std::array<std::unique_ptr<ClapFx>, N> inst{};
    std::array<std::string, N> ids{};
    std::array<float, N> rates{};
    mutable std::array<std::string, N> states{};
    mutable std::array<std::deque<std::uint64_t>, N> known{};
    std::array<std::vector<std::pair<std::uint32_t, double>>, N> sent{};
    std::array<bool, N> active{};
    std::array<std::int32_t, N> sendBus = filled(-1);
    std::array<std::int32_t, N> inputBus = filled(-1);
    std::array<bool, N> hasSidechainIn{};

    SidechainBuses* buses = nullptr;
    bool anyActive = false;
    std::uint64_t silence = 0;
    std::uint64_t tail = 0;

private:
    static std::array<std::int32_t, N> filled(std::int32_t v) {
        std::array<std::int32_t, N> a;
        a.fill(v);
        return a;
    }
    bool isBuiltin(std::size_t i) const { return inst[i] && inst[i]->plugin && inst[i]->plugin->builtin; }
    bool isKnown(std::size_t i, std::string const& text) const {
        std::uint64_t const h = stateHash(text);
        return std::find(known[i].begin(), known[i].end(), h) != known[i].end();
    }
    void addKnown(std::size_t i, std::string const& text) const {
        if (text.empty())
            return;
        std::uint64_t const h = stateHash(text);
        if (std::find(known[i].begin(), known[i].end(), h) != known[i].end())
            return;
        if (known[i].size() >= kKnownMax)
            known[i].pop_front();
        known[i].push_back(h);
    }
    bool keeps(std::size_t i, FxSlot const& slot, float rate) const {
        if (slot.id != ids[i] || rate != rates[i])
            return false;
        return !inst[i] || slot.state.empty() || isBuiltin(i) || slot.state == states[i] || isKnown(i, slot.state);
    }
    bool hearsAudible() const {
        if (!buses)
            return false;
        for (std::size_t i = 0; i < N; ++i)
            if (active[i] && inputBus[i] >= 0 && inputBus[i] <= 3 && buses->audible[inputBus[i]])
                return true;
        return false;
    }
    // The new instance for a replaced slot; false leaves the slot empty.
    bool obtain(std::size_t i, FxSlot const& slot, FxCtx const& ctx) {
        if (slot.id.empty() || slot.id == "stock")
            return false;
        if (ctx.cache) {
            bool failed = false;
            inst[i] = ctx.cache->take(slot, ctx.rate, &failed);
            if (inst[i])
                return true;
            if (failed)
                return false;  // creation already failed outside the lock: no second try under it
        }
        FxPlugin const* plugin = ctx.cache ? ctx.cache->lookup().find(slot.id) : FxCatalog::get().find(slot.id);
        if (!plugin)
            return false;
        inst[i] = ClapFx::create(*plugin, ctx.rate, 1024);
        if (!inst[i])
            return false;
        if (!slot.state.empty())
            inst[i]->loadState(slot.state);
        return true;
    }
    // Flags, buses and parameter values of a kept or new instance; true when a value was sent.
    bool configure(std::size_t i, FxSlot const& slot) {
        FxPlugin const& plugin = *inst[i]->plugin;
        active[i] = !slot.bypass;
        if (states[i] != slot.state)
            states[i] = slot.state;
        sendBus[i] = -1;
        if (plugin.sidechainSend == 1 && plugin.busParam >= 0)
            sendBus[i] = static_cast<std::int32_t>(
                             std::lround(plugin.value(slot, static_cast<std::uint32_t>(plugin.busParam)))) - 1;
        hasSidechainIn[i] = plugin.sidechainChannels != 0;
        inputBus[i] = hasSidechainIn[i] ? slot.scBus - 1 : -1;
        bool changed = false;
        auto& list = sent[i];
        for (auto const& [id, value] : slot.values) {
            auto it = std::find_if(list.begin(), list.end(), [id = id](auto const& p) { return p.first == id; });
            if (it == list.end()) {
                inst[i]->setValue(id, value);
                list.emplace_back(id, value);
                changed = true;
            } else if (it->second != value) {
                inst[i]->setValue(id, value);
                it->second = value;
                changed = true;
            }
        }
        // A value the slot no longer holds (an undo back to the default) must reach the
        // plug-in too, or it keeps the old value while the screen shows the default.
        for (auto& p : list) {
            bool const inSlot = std::any_of(slot.values.begin(), slot.values.end(),
                                            [&](auto const& v) { return v.first == p.first; });
            if (inSlot)
                continue;
            double const def = plugin.value(slot, p.first);
            if (def != p.second) {
                inst[i]->setValue(p.first, def);
                p.second = def;
                changed = true;
            }
        }
        return changed;
    }
};

}  // namespace orvl
