#pragma once
// The lists of everything built into the program: effects and instruments,
// and sample processes, each in its fixed order. Built on first use (from any
// thread) and kept until exit.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fx/EffectDef.h"
#include "fx/ProcessDef.h"

namespace orvl::fx {

std::vector<EffectDef const*> const& builtinEffects();
std::vector<ProcessDef const*> const& builtinProcesses();

// The fixed list the registries are made from: every entry by name at its
// position. Every effect entry has its function. The sample processes have
// theirs only in the programs that link src/processes; elsewhere they are null
// and left out of the registry, the others keeping their relative order.
struct EffectEntry {
    char const* name;               // "orvl_effect_" + name
    EffectDef const* (*get)();
};
struct ProcessEntry {
    char const* name;               // "orvl_process_" + name
    ProcessDef const* (*get)();     // null where src/processes is not linked
};
std::span<EffectEntry const> effectEntries();
std::span<ProcessEntry const> processEntries();

// The id an entry's description carries: "orvl_effect_band_pass" gives
// "orvelin.band-pass", "orvl_effect_stock_delay_mono" "orvelin.stock.delay-mono",
// "orvl_process_click_remove" "orvelin.process.click_remove".
std::string idForEntry(std::string const& entryName);

}  // namespace orvl::fx
