#include "files/ProjectJsonPrograms.h"

#include <algorithm>

#include "files/ProjectJsonFx.h"
#include "files/ProjectJsonLimits.h"
#include "files/ProjectJsonPads.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"

namespace orvl {

using namespace jsonread;

namespace {

// A pad without layers is left out when it prints as a default pad does.
bool padIsDefault(Pad const& pad) {
    static Pad const kDefault;
    if (pad == kDefault)
        return true;
    static std::string const kDefaultText = [] {
        std::string text;
        JsonText w(text, JsonText::NonFinite::Null);
        writePad(w, kDefault, 0, nullptr);
        return text;
    }();
    std::string text;
    JsonText w(text, JsonText::NonFinite::Null);
    writePad(w, pad, 0, nullptr);
    // Equal texts are equal values; a NaN prints as null, which no default holds.
    return text == kDefaultText;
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

void writeProgram(JsonText& w, Program const& p) {
    w.beginObject();
    if (p.fine != 0)
        w.member("fine", p.fine);
    if (anyEffect(p.fx)) {
        w.key("fx");
        writeFxChain(w, p.fx);
    }
    w.member("id", p.id);
    if (!p.instrument.empty()) {
        w.key("instrument");
        writeFxSlot(w, p.instrument);
    }
    w.key("keygroups").beginArray();
    for (std::size_t k = 0; k < p.keygroups.size(); ++k)
        writePad(w, p.keygroups[k], static_cast<int>(k), &p.keygroups[k]);
    w.endArray();
    if (p.type == ProgramType::Keygroup) {
        w.key("kg").beginObject();
        w.member("bend", p.bend).member("glide", p.glide).member("legato", p.legato).member("mono", p.mono);
        w.member("transpose", p.transpose).endObject();
    }
    if (p.level != 1.0f)
        w.member("level", p.level);
    w.key("midi").beginObject().member("channel", p.channel).member("port", p.port).endObject();
    if (p.mute)
        w.member("mute", true);
    w.member("name", p.name);
    if (p.padColorsOn) {
        w.key("padColors").beginObject().member("color", p.color).member("follow", p.follow).member("hit", p.hit);
        if (std::any_of(p.padColor.begin(), p.padColor.end(), [](std::uint32_t v) { return v != 0; }))
            w.key("pads").array(p.padColor);
        w.member("universal", p.universal).member("unused", p.unused).endObject();
    }
    if (p.padNotes != Program::defaultPadNotes())
        w.key("padNotes").array(p.padNotes);
    w.key("pads").beginArray();
    for (int i = 0; i < Program::kPads; ++i) {
        Pad const& pad = p.pads[static_cast<std::size_t>(i)];
        if (!pad.layers.empty() || !padIsDefault(pad))
            writePad(w, pad, i, nullptr);
    }
    w.endArray();
    if (p.pan != 0.0f)
        w.member("pan", p.pan);
    if (std::any_of(p.sends.begin(), p.sends.end(), [](float s) { return s > 0.0f; }))
        w.key("sends").array(p.sends);
    if (p.solo)
        w.member("solo", true);
    if (p.tune != 0)
        w.member("tune", p.tune);
    w.member("type", static_cast<int>(p.type));
    if (p.voices != 0)
        w.member("voices", p.voices);
    w.endObject();
}

Json programToJson(Program const& p) {
    return jsonOf([&](JsonText& w) { writeProgram(w, p); });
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
