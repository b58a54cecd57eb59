#include "files/ProjectJsonPrograms.h"

#include <algorithm>

#include "files/ProjectJsonFx.h"
#include "files/ProjectJsonLimits.h"
#include "files/ProjectJsonPads.h"
#include "files/ProjectJsonRead.h"

namespace orvl {

using namespace jsonread;

namespace {

bool anyEffect(std::array<FxSlot, 4> const& slots) {
    return std::any_of(slots.begin(), slots.end(), [](FxSlot const& s) { return !s.empty(); });
}

// A pad without layers is left out when its object equals a default pad's.
bool padIsDefault(Pad const& pad) {
    static Pad const kDefault;
    if (pad == kDefault)
        return true;
    static Json const kDefaultObject = padToJson(kDefault, 0);
    return padToJson(pad, 0) == kDefaultObject;
}

Json floats(std::array<float, 4> const& values) {
    Json a = Json::array();
    for (float v : values)
        a.push_back(static_cast<double>(v));
    return a;
}

ProgramType programType(int stored) {
    auto const type = static_cast<std::uint8_t>(stored);
    // Kinds the program does not know (the maker's 3 is kept) are read as drum programs.
    return type <= 4 ? static_cast<ProgramType>(type) : ProgramType::Drum;
}

void readPadColors(Json const& c, Program& p) {
    p.padColorsOn = true;
    p.universal = getBool(c, "universal", true);
    p.color = getU32(c, "color", 0x005AFF) & 0xFFFFFFu;
    p.hit = static_cast<std::uint8_t>(std::clamp(getInt(c, "hit", 5), 0, 5));
    p.unused = static_cast<std::uint8_t>(std::clamp(getInt(c, "unused", 0), 0, 2));
    p.follow = getBool(c, "follow", false);
    if (Json const* pads = find(c, "pads"); pads && pads->is_array()) {
        std::size_t const n = std::min<std::size_t>(pads->size(), Program::kPads);
        for (std::size_t i = 0; i < n; ++i)
            p.padColor[i] = number<std::uint32_t>((*pads)[i], 0) & 0xFFFFFFu;
    }
}

}  // namespace

Json programToJson(Program const& p) {
    Json pads = Json::array();
    for (int i = 0; i < Program::kPads; ++i) {
        Pad const& pad = p.pads[static_cast<std::size_t>(i)];
        if (pad.layers.empty() && padIsDefault(pad))
            continue;
        pads.push_back(padToJson(pad, i));
    }
    Json keygroups = Json::array();
    for (std::size_t k = 0; k < p.keygroups.size(); ++k) {
        Keygroup const& kg = p.keygroups[k];
        Json o = padToJson(kg, static_cast<int>(k));
        o["lo"] = kg.lo;
        o["hi"] = kg.hi;
        keygroups.push_back(std::move(o));
    }
    Json o{{"id", p.id},
           {"name", p.name},
           {"type", static_cast<int>(p.type)},
           {"pads", std::move(pads)},
           {"keygroups", std::move(keygroups)},
           {"midi", Json{{"port", p.port}, {"channel", p.channel}}}};
    if (anyEffect(p.fx))
        o["fx"] = fxChainToJson(p.fx);
    if (p.level != 1.0f)
        o["level"] = static_cast<double>(p.level);
    if (p.pan != 0.0f)
        o["pan"] = static_cast<double>(p.pan);
    if (std::any_of(p.sends.begin(), p.sends.end(), [](float s) { return s > 0.0f; }))
        o["sends"] = floats(p.sends);
    if (p.mute)
        o["mute"] = true;
    if (p.solo)
        o["solo"] = true;
    if (p.tune != 0)
        o["tune"] = p.tune;
    if (p.fine != 0)
        o["fine"] = p.fine;
    if (p.voices != 0)
        o["voices"] = p.voices;
    if (p.padNotes != Program::defaultPadNotes())
        o["padNotes"] = p.padNotes;
    if (!p.instrument.empty())
        o["instrument"] = fxSlotToJson(p.instrument);
    if (p.type == ProgramType::Keygroup)
        o["kg"] = Json{{"mono", p.mono},
                       {"legato", p.legato},
                       {"glide", static_cast<double>(p.glide)},
                       {"transpose", p.transpose},
                       {"bend", static_cast<double>(p.bend)}};
    if (p.padColorsOn) {
        Json c{{"universal", p.universal}, {"color", p.color}, {"hit", p.hit}, {"unused", p.unused}, {"follow", p.follow}};
        if (std::any_of(p.padColor.begin(), p.padColor.end(), [](std::uint32_t v) { return v != 0; }))
            c["pads"] = p.padColor;
        o["padColors"] = std::move(c);
    }
    return o;
}

Program programFromJson(Json const& o) {
    Program p;
    p.id = getU32(o, "id", 0);
    p.name = getString(o, "name", "");
    p.type = programType(getInt(o, "type", 0));
    p.tune = std::clamp(getInt(o, "tune", 0), -36, 36);
    p.fine = std::clamp(getInt(o, "fine", 0), -99, 99);
    p.voices = std::clamp(getInt(o, "voices", 0), 0, 32);

    if (Json const* notes = find(o, "padNotes"); notes && notes->is_array()) {
        std::size_t const n = std::min<std::size_t>(notes->size(), Program::kPads);
        for (std::size_t i = 0; i < n; ++i)
            if ((*notes)[i].is_number())
                p.padNotes[i] = static_cast<std::uint8_t>(std::clamp(number<std::int32_t>((*notes)[i], 0), 0, 127));
    }

    forEachIn(o, "pads", [&](Json const& e) {
        int const i = getInt(e, "i", -1);
        if (i >= 0 && i < Program::kPads)
            padFromJson(e, p.pads[static_cast<std::size_t>(i)]);
    });

    forEachIn(o, "keygroups", [&](Json const& e) {
        if (p.keygroups.size() >= static_cast<std::size_t>(doclimits::kKeygroupsPerProgram))
            return false;
        Keygroup kg;
        padFromJson(e, kg);
        kg.lo = static_cast<std::uint8_t>(std::clamp(getInt(e, "lo", 0), 0, 127));
        kg.hi = static_cast<std::uint8_t>(std::clamp(getInt(e, "hi", 127), 0, 127));
        p.keygroups.push_back(std::move(kg));
        return true;
    });

    if (Json const* c = find(o, "padColors"); c && c->is_object())
        readPadColors(*c, p);

    if (Json const* kg = find(o, "kg"); kg && kg->is_object()) {
        p.mono = getBool(*kg, "mono", false);
        p.legato = getBool(*kg, "legato", false);
        p.glide = std::max(getFloat(*kg, "glide", 0.0f), 0.0f);
        p.transpose = std::clamp(getInt(*kg, "transpose", 0), -36, 36);
        p.bend = std::clamp(getFloat(*kg, "bend", 1.0f / 6.0f), 0.0f, 1.0f);
    }

    if (Json const* midi = find(o, "midi")) {
        p.port = std::clamp(getInt(*midi, "port", 1), 1, 3);
        p.channel = std::clamp(getInt(*midi, "channel", 1), 1, 16);
    }

    if (Json const* fx = find(o, "fx"); fx && fx->is_array())
        fxChainFromJson(*fx, p.fx);
    p.level = getFloat(o, "level", 1.0f);
    p.pan = std::clamp(getFloat(o, "pan", 0.0f), -1.0f, 1.0f);
    p.mute = getBool(o, "mute", false);
    p.solo = getBool(o, "solo", false);

    if (Json const* sends = find(o, "sends"); sends && sends->is_array()) {
        std::size_t const n = std::min<std::size_t>(sends->size(), 4);
        for (std::size_t i = 0; i < n; ++i)
            if ((*sends)[i].is_number())
                p.sends[i] = std::clamp(number<float>((*sends)[i], 0.0f), 0.0f, 1.0f);
    }

    if (Json const* instrument = find(o, "instrument"))
        p.instrument = fxSlotFromJson(*instrument);
    return p;
}

}  // namespace orvl
