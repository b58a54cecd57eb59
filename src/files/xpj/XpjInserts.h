#pragma once
// A maker strip's insert-effect list ("mixable"."inserts"."effects") and the
// strip's own effect slots: stock effects become their own copies, the
// machine emulations the vintage effect, anything else a "stock" slot that
// keeps the maker's entry on the next save.

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "fx/stock/StockFx.h"
#include "model/FxSlot.h"

namespace orvl {

class FxCatalog;

void insertsFromStock(nlohmann::json const& strip, std::span<FxSlot> slots);
// Throws the JSON library's type error on a malformed strip. The catalogue
// gives the defaults of unset parameters (the process one when null).
void insertsToStock(nlohmann::json& strip, std::span<FxSlot const> slots, FxCatalog const* catalog = nullptr);

// The name in an entry's plug-in description; throws on a mistyped one.
std::string stockEffectName(nlohmann::json const& entry);
nlohmann::json stockEffectEntry(stockfx::Copy const& row, int position);
bool utilityMonoFromStock(nlohmann::json const& plugin);

}  // namespace orvl
