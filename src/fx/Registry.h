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
// position. An entry not yet part of the program has no function and is left
// out of the registry; the others keep their relative order. The sample
// processes have their functions in the programs that link src/processes.
struct EffectEntry {
    char const* name;               // "orvl_effect_" + name
    EffectDef const* (*get)();      // null while the entry is not built in
};
struct ProcessEntry {
    char const* name;               // "orvl_process_" + name
    ProcessDef const* (*get)();
};
std::span<EffectEntry const> effectEntries();
std::span<ProcessEntry const> processEntries();

// The id an entry's description carries: "orvl_effect_band_pass" gives
// "orvelin.band-pass", "orvl_effect_stock_delay_mono" "orvelin.stock.delay-mono",
// "orvl_process_click_remove" "orvelin.process.click_remove".
std::string idForEntry(std::string const& entryName);

}  // namespace orvl::fx
