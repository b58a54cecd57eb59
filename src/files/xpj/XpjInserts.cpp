/*
 * Carries a mixer strip's effects between the maker's "inserts" JSON and the program's row of
 * effect slots. Reading turns an entry into one of the program's own effects where it can, else
 * into a "stock" slot that holds only a name and the bypass state. Writing merges the slots back
 * into the strip's existing list, so what a slot does not hold is taken from the entry at its
 * position. Both directions therefore have to give an entry the same position: they skip the same
 * entries and share positionOf.
 */
#include "files/xpj/XpjInserts.h"

#include <cstring>
#include <optional>
#include <vector>

#include "files/FileKinds.h"
#include "files/xpj/XpjContainer.h"
#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// Entries with these names take no slot: reading passes them over, and writing puts them back as
// they were.
bool reservedName(std::string const& name) {
    return name == "Pad-Controlled FXs" || name == "Flex Beat Player" || name == "Colour Compressor" ||
           name == "Color Compressor";
}

// 0 to 3 for the machine emulations, -1 otherwise.
int machineOf(std::string const& name) {
    // The index is the value stored in parameter 0 of the vintage slot, so the order must stay:
    // "SP1200" is 2.
    static char const* const kMachines[] = {"MPC60", "MPC3000", "SP1200", "SP1200 ring"};
    for (int i = 0; i < 4; ++i)
        if (name == kMachines[i])
            return i;
    return -1;
}

// The slot position an entry takes: its index when in range, else the
// running position while slots remain.
std::optional<int> positionOf(std::int32_t index, int k, int n) {
    // With four slots, an entry of index 2 takes slot 2 and the running position moves to 3; a
    // next one of index 9 is out of range and takes 3; after that an entry without a usable index
    // finds no slot.
    if (index >= 0 && index < n)
        return index;
    if (k >= n)
        return std::nullopt;
    return k;
}

// A boolean counts as 0 or 1; a string or structure is a type error.
std::int32_t exportIndex(Json const& index) {
    if (index.is_boolean())
        return index.get<bool>() ? 1 : 0;
    if (index.is_number())
        return jsonInt(Json{{"i", index}}, "i", 0);
    return index.get<std::int32_t>();
}

}  // namespace

std::string stockEffectName(Json const& entry) {
    if (!entry.is_object())
        return {};
    auto plugin = entry.find("plugin");
    if (plugin == entry.end() || !plugin->is_object())
        return {};
    auto desc = plugin->find("description");
    if (desc == plugin->end())
        return {};
    return desc->value("name", std::string());
}

// A new entry for an effect the strip did not hold at this position. The state is left empty here,
// as insertsToStock fills it in and sets "enable" from the slot.
Json stockEffectEntry(stockfx::Copy const& row, int position) {
    bool const slotForm = row.kind == 0;
    Json description = Json::object();
    description["version"] = 1;
    description["name"] = row.stockName;
    description["descriptiveName"] = row.stockName;
    description["pluginFormatName"] = "MPC";
    description["category"] = "";
    description["manufacturerName"] = slotForm ? "AIR Music Technology" : "Akai Professional";
    description["fileOrIdentifier"] = slotForm ? std::string("MPC:") + row.stockName : std::string(row.stockName);
    description["uid"] = row.uid;
    description["isInstrument"] = false;
    description["numInputChannels"] = 2;
    description["numOutputChannels"] = 2;
    Json plugin = Json::object();
    plugin["version"] = 2;
    plugin["is64Bits"] = true;
    plugin["description"] = std::move(description);
    plugin["state"] = "";
    plugin["programNumber"] = 0;
    plugin["presetName"] = "";
    plugin["presetEdited"] = false;
    Json entry = Json::object();
    entry["index"] = position;
    entry["enable"] = true;
    entry["plugin"] = std::move(plugin);
    return entry;
}

// The state is base64 around a JSON text; bytes before the first "{" and after the last "}" are
// ignored. Mono is element 5 of "params" at 0.5 or more. Anything unreadable gives false, and the
// caller goes on to look the name up among the stock copies.
bool utilityMonoFromStock(Json const& plugin) {
    std::string const state = juceBase64Decode(jsonString(plugin, "state", ""));
    std::size_t const open = state.find('{');
    std::size_t const close = state.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    Json doc;
    if (!parseXpjJson(state.data() + open, state.data() + close + 1, doc, nullptr) || !doc.is_object())
        return false;
    auto params = doc.find("params");
    if (params == doc.end() || !params->is_array() || params->size() < 6)
        return false;
    Json const& p5 = (*params)[5];
    return p5.is_number() && p5.get<double>() >= 0.5;
}

// Writes only the slots that entries take; the others stay as the caller passed them. Where two
// entries claim one position, the later wins.
void insertsFromStock(Json const& strip, std::span<FxSlot> slots) {
    int const n = static_cast<int>(slots.size());
    if (!strip.is_object())
        return;
    auto inserts = strip.find("inserts");
    if (inserts == strip.end() || !inserts->is_object())
        return;
    auto effects = inserts->find("effects");
    if (effects == inserts->end() || !effects->is_array())
        return;
    int k = 0;
    for (Json const& e : *effects) {
        if (!e.is_object() || !e.contains("plugin"))
            continue;
        Json const& plugin = e["plugin"];
        std::string name;
        if (plugin.is_object() && plugin.contains("description"))
            name = jsonString(plugin["description"], "name", "");
        if (reservedName(name))
            continue;
        std::optional<int> const at = positionOf(jsonInt(e, "index", k), k, n);
        // Skips rather than stops: with the running position past the end, a later entry with an
        // index in range still gets its slot.
        if (!at)
            continue;
        FxSlot f;
        bool made = false;
        if (int const machine = machineOf(name); machine >= 0) {
            f = fxp::make("orvelin.vintage", false);
            f.set(0, machine);
            made = true;
        } else if (name == "AIR Utility" && utilityMonoFromStock(plugin)) {
            f = fxp::make("orvelin.stereo-to-mono", false);
            made = true;
        } else if (stockfx::Copy const* row = stockfx::byStockName(name)) {
            std::vector<float> values;
            if (stockfx::read(juceBase64Decode(jsonString(plugin, "state", "")), *row, values)) {
                f = stockfx::slotFor(*row, values);
                made = true;
            }
        }
        // The slot keeps only the name; insertsToStock takes the rest from the strip's entry at
        // the same position.
        if (!made) {
            f = FxSlot{};
            f.id = "stock";
            f.name = name.empty() ? "Stock" : name;
        }
        f.bypass = !jsonBool(e, "enable", true);
        slots[static_cast<std::size_t>(*at)] = std::move(f);
        k = *at + 1;
    }
}

void insertsToStock(Json& strip, std::span<FxSlot const> slots, FxCatalog const* catalog) {
    int const n = static_cast<int>(slots.size());
    bool exportable = false;
    for (FxSlot const& s : slots)
        exportable = exportable || stockfx::byId(s.id) != nullptr;
    bool const hasInserts = strip.is_object() && strip.contains("inserts") && strip["inserts"].is_object();
    if (!hasInserts) {
        // A strip without inserts is left as it is unless some slot holds a stock copy.
        if (!exportable)
            return;
        // A null strip becomes an object; any other type is a type error.
        strip["inserts"] = Json{{"insertsEnabled", true}, {"effects", Json::array()}};
    }
    Json& inserts = strip["inserts"];
    if (!inserts.contains("effects") || !inserts["effects"].is_array())
        inserts["effects"] = Json::array();
    // A copy that stays unchanged to the end, since entryAt points into it.
    Json const list = inserts["effects"];

    // -1 marks an entry that takes no slot and is written back unchanged.
    std::vector<int> positionOfEntry(list.size(), -1);
    std::vector<Json const*> entryAt(static_cast<std::size_t>(n), nullptr);
    int k = 0;
    for (std::size_t e = 0; e < list.size(); ++e) {
        Json const& x = list[e];
        if (!x.is_object() || !x.contains("plugin") || reservedName(stockEffectName(x)))
            continue;
        std::int32_t const index = x.contains("index") ? exportIndex(x["index"]) : k;
        std::optional<int> const at = positionOf(index, k, n);
        if (!at)
            continue;
        positionOfEntry[e] = *at;
        // A later entry at the same position replaces the earlier one, as in reading.
        entryAt[static_cast<std::size_t>(*at)] = &x;
        k = *at + 1;
    }

    std::vector<std::optional<Json>> out(static_cast<std::size_t>(n));
    for (int s = 0; s < n; ++s) {
        FxSlot const& slot = slots[static_cast<std::size_t>(s)];
        Json const* x = entryAt[static_cast<std::size_t>(s)];
        stockfx::Copy const* row = stockfx::byId(slot.id);
        if (!row) {
            if (!x)
                continue;
            std::string const xName = stockEffectName(*x);
            // The old entry is kept only while the slot still stands for it, with nothing but
            // "enable" changed. An emptied slot, or one now holding some other effect without a
            // stock row, removes it.
            if (slot.id == "stock" || (slot.id == "orvelin.stereo-to-mono" && xName == "AIR Utility") ||
                (slot.id == "orvelin.vintage" && machineOf(xName) >= 0)) {
                Json kept = *x;
                kept["enable"] = !slot.bypass;
                out[static_cast<std::size_t>(s)] = std::move(kept);
            }
            continue;
        }
        // Asked only for stock copies: a save of a project without them never
        // builds the catalogue on its own thread.
        FxPlugin const* own = (catalog ? *catalog : FxCatalog::get()).find(row->id);
        std::vector<float> values(row->valueCount(), 0.0f);
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto const id = static_cast<std::uint32_t>(i);
            bool set = false;
            // The slot's own value comes first, then the catalogue's default, then 0; of an id
            // listed twice the first counts.
            for (auto const& [pid, v] : slot.values)
                if (pid == id) {
                    values[i] = static_cast<float>(v);
                    set = true;
                    break;
                }
            if (!set && own)
                if (FxParam const* p = own->param(id))
                    values[i] = static_cast<float>(p->def);
        }
        // An entry of the same effect is reused, so that members not set here survive; one of
        // another effect gives way to a fresh entry.
        Json entry = x && stockEffectName(*x) == row->stockName ? *x : stockEffectEntry(*row, s);
        std::string block;
        if (auto plugin = entry.find("plugin"); plugin != entry.end() && plugin->is_object()) {
            auto state = plugin->find("state");
            if (state != plugin->end() && state->is_string())
                block = juceBase64Decode(state->get<std::string>());
        }
        // The block already in the entry is patched where that works; otherwise a whole new one is
        // made from the values.
        if (!stockfx::patch(block, *row, values))
            block = stockfx::make(*row, values);
        entry["plugin"]["state"] = juceBase64Encode(block);
        entry["enable"] = !slot.bypass;
        entry["index"] = s;
        out[static_cast<std::size_t>(s)] = std::move(entry);
    }

    // Old entries keep their order. For A at 1, a reserved entry, then B at 1, the result for slot
    // 1 goes out in A's place, the reserved entry follows, and B is passed over because its
    // position is used.
    Json result = Json::array();
    std::vector<bool> used(static_cast<std::size_t>(n), false);
    for (std::size_t e = 0; e < list.size(); ++e) {
        int const at = positionOfEntry[e];
        if (at < 0) {
            result.push_back(list[e]);
            continue;
        }
        if (used[static_cast<std::size_t>(at)])
            continue;
        used[static_cast<std::size_t>(at)] = true;
        if (out[static_cast<std::size_t>(at)])
            result.push_back(*out[static_cast<std::size_t>(at)]);
    }
    // Slots filled where the strip had no entry follow at the end, in slot order.
    for (int s = 0; s < n; ++s)
        if (out[static_cast<std::size_t>(s)] && !used[static_cast<std::size_t>(s)])
            result.push_back(*out[static_cast<std::size_t>(s)]);
    inserts["effects"] = std::move(result);
}

}  // namespace orvl
