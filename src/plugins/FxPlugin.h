#pragma once
// One plug-in the host can run, as the catalogue lists it.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/FxParam.h"
#include "model/FxSlot.h"
#include "clap/ClapAbi.h"

namespace orvl {

struct FxPage {
    std::string name;
    std::vector<std::uint32_t> params;  // at most 8 parameter ids
};

struct FxPlugin {
    struct OwnPreset {
        std::string name;
        std::string category;
        std::string location;  // the file of a file preset; empty inside the plug-in
        std::string loadKey;
        std::uint32_t locationKind = 0;  // 0 file, 1 inside the plug-in
    };

    std::string id;
    std::string name;
    std::string vendor;
    std::string version;
    std::string path;
    std::string description;
    std::string category;
    bool builtin = false;
    bool instrument = false;
    bool process = false;
    mutable std::atomic<std::uint64_t> memBytes{0};
    std::uint32_t sidechainSend = 0;
    std::int32_t busParam = -1;
    std::uint32_t sidechainChannels = 0;
    std::uint32_t inChannels = 2;
    std::uint32_t outChannels = 2;
    std::vector<FxParam> params;
    std::vector<FxPage> pages;
    bool hasScreen = false;
    std::int32_t slowDraws = 0;
    bool pageOff = false;
    std::vector<OwnPreset> presets;
    bool unloadable = false;
    mutable std::atomic<std::int32_t> users{0};
    // Milliseconds, kept to 32 bits: ages are taken as unsigned differences.
    // Atomic because the UI thread and loading threads both stamp it.
    mutable std::atomic<std::uint32_t> lastUse{0};
    mutable clap_plugin_factory_t const* factory = nullptr;
    mutable clap_plugin_t const* instance = nullptr;
    mutable std::atomic<bool> loaded{false};  // the file is open (or failed to open)
    // The catalogue's instance was tried since the file opened; written on the
    // catalogue's thread only, like `instance`.
    mutable std::atomic<bool> made{false};

    FxPlugin() = default;
    // Records are built by value and then handed to the catalogue, which owns
    // them for good; they are never copied.
    FxPlugin(FxPlugin&& other) noexcept;
    FxPlugin(FxPlugin const&) = delete;
    FxPlugin& operator=(FxPlugin const&) = delete;
    FxPlugin& operator=(FxPlugin&&) = delete;
    ~FxPlugin();

    // The catalogue-owned instance, loaded on first use; null when it cannot be
    // had. It has one main thread, the catalogue's: asked elsewhere, only the
    // file is loaded and the answer is null.
    clap_plugin_t const* inst() const;
    // The file's plug-in factory, the file loaded on first use; any thread.
    // Null when the file cannot be opened. All a new instance needs.
    clap_plugin_factory_t const* loadFactory() const;

    FxParam const* param(std::uint32_t paramId) const {
        for (FxParam const& p : params)
            if (p.id == paramId)
                return &p;
        return nullptr;
    }
    // The listed parameter at `index` when it may be automated, else null.
    FxParam const* automationTarget(std::size_t index) const {
        return index < params.size() && params[index].automatable ? &params[index] : nullptr;
    }

    // The slot's value for the id, else the listed default, else 0.
    double value(FxSlot const& slot, std::uint32_t paramId) const;
    // Every listed parameter in order, with its value for the slot.
    void slotValues(FxSlot const& slot, std::vector<std::uint32_t>& ids, std::vector<double>& values) const;
    std::string text(std::uint32_t paramId, double value) const;
    std::string text(std::uint32_t paramId, double value, FxSlot const& slot) const;
    std::string summary(FxSlot const& slot) const;
};

// Fills the side-chain, port, parameter and page fields from a live instance.
void readPluginInfo(FxPlugin& plugin, clap_plugin_t const* instance);

}  // namespace orvl
