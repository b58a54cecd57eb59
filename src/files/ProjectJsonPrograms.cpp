/*
 * Writes a program as one JSON object and builds a program from such an object, leaving the pad
 * records to writePad and padFromJson. Pads are stored sparsely, so the reader places them by
 * their "i"; keygroups are all stored and take their order from the array. The reader starts from
 * a new Program, so a group that is absent leaves the initial values in place. Members are written
 * in ascending byte order.
 */
#include "files/ProjectJsonPrograms.h"

#include <algorithm>

#include "files/ProjectJsonFields.h"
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
    // Values are compared first, and only a pad that differs is printed for the comparison of
    // texts.
    static Pad const kDefault;
    if (pad == kDefault)
        return true;
    // Printed once and kept for later calls. Both texts use index 0, so a pad's own number cannot
    // make them differ.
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
    // Only the low eight bits count: -1 becomes 255, which is above 4 and reads as Drum.
    auto const type = static_cast<std::uint8_t>(stored);
    // Kinds the program does not know (the maker's 3 is kept) are read as drum programs.
    return type <= 4 ? static_cast<ProgramType>(type) : ProgramType::Drum;
}

void readPadColors(Json const& c, Program& p) {
    // The object's presence is what turns the colours on, as writeProgram leaves it out when they
    // are off.
    p.padColorsOn = true;
    p.universal = read(c, "universal", Program::kUniversal);
    // The mask keeps the low 24 bits, so 0xFF102030 becomes 0x102030.
    p.color = read(c, "color", Program::kColor) & 0xFFFFFFu;
    p.hit = read(c, "hit", Program::kHit);
    p.unused = read(c, "unused", Program::kUnused);
    p.follow = read(c, "follow", Program::kFollow);
    if (Json const* pads = find(c, "pads"); pads && pads->isArray()) {
        std::size_t const n = std::min<std::size_t>(pads->size(), Program::kPads);
        for (std::size_t i = 0; i < n; ++i)
            p.padColor[i] = number<std::uint32_t>((*pads)[i], 0) & 0xFFFFFFu;
    }
}

}  // namespace

// Capitals come before small letters in byte order, which puts "padColors" and "padNotes" ahead of
// "pads".
void writeProgram(JsonText& w, Program const& p) {
    w.beginObject();
    memberUnlessDefault(w, "fine", p.fine, Program::kFine);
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
    // The keygroup is passed twice, as the pad and as its own note range. Its "i" is the position
    // in the list, which programFromJson does not read back.
    for (std::size_t k = 0; k < p.keygroups.size(); ++k)
        writePad(w, p.keygroups[k], static_cast<int>(k), &p.keygroups[k]);
    w.endArray();
    // These five settings are stored only for a keygroup program; with another type they come back
    // with their initial values. The keygroups themselves are written for every type.
    if (p.type == ProgramType::Keygroup) {
        w.key("kg").beginObject();
        w.member("bend", p.bend).member("glide", p.glide).member("legato", p.legato).member("mono", p.mono);
        w.member("transpose", p.transpose).endObject();
    }
    memberUnlessDefault(w, "level", p.level, Program::kLevel);
    w.key("midi").beginObject().member("channel", p.channel).member("port", p.port).endObject();
    memberUnlessDefault(w, "mute", p.mute, Program::kMute);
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
        // A skipped pad leaves a gap in the numbers, not an empty entry. A pad with layers is
        // written without the default test.
        if (!pad.layers.empty() || !padIsDefault(pad))
            writePad(w, pad, i, nullptr);
    }
    w.endArray();
    memberUnlessDefault(w, "pan", p.pan, Program::kPan);
    // One send above the default is enough to store the whole array; otherwise the key is left
    // out.
    if (std::any_of(p.sends.begin(), p.sends.end(), [](float s) { return s > Program::kSend.def; }))
        w.key("sends").array(p.sends);
    memberUnlessDefault(w, "solo", p.solo, Program::kSolo);
    memberUnlessDefault(w, "tune", p.tune, Program::kTune);
    w.member("type", static_cast<int>(p.type));
    memberUnlessDefault(w, "voices", p.voices, Program::kVoices);
    w.endObject();
}

nlohmann::json programToJson(Program const& p) {
    return jsonOf([&](JsonText& w) { writeProgram(w, p); });
}

Program programFromJson(Json const& o) {
    Program p;
    p.id = getU32(o, "id", 0);
    p.name = getString(o, "name", "");
    p.type = programType(getInt(o, "type", 0));
    p.tune = read(o, "tune", Program::kTune);
    p.fine = read(o, "fine", Program::kFine);
    p.voices = read(o, "voices", Program::kVoices);

    if (Json const* notes = find(o, "padNotes"); notes && notes->isArray()) {
        std::size_t const n = std::min<std::size_t>(notes->size(), Program::kPads);
        // An element that is not a number leaves that pad's default note, and the later elements
        // keep their places. A note of 200 becomes 127.
        for (std::size_t i = 0; i < n; ++i)
            if ((*notes)[i].isNumber())
                p.padNotes[i] = clamped<std::uint8_t>((*notes)[i], 0, 127, 0);
    }

    forEachIn(o, "pads", [&](Json const& e) {
        int const i = getIntSaturated(e, "i", -1);  // an index outside the pads is skipped
        // Two entries with the same number are read over the same pad, so their layers add up
        // until the limit is reached.
        if (i >= 0 && i < Program::kPads)
            padFromJson(e, p.pads[static_cast<std::size_t>(i)]);
    });

    // The visitor returns false once the limit is reached, which stops the walk, so later entries
    // are not converted or checked. The pad visitor above returns nothing and sees every entry.
    forEachIn(o, "keygroups", [&](Json const& e) {
        if (p.keygroups.size() >= static_cast<std::size_t>(doclimits::kKeygroupsPerProgram))
            return false;
        Keygroup kg;
        // padFromJson fills only the pad part of the keygroup; the note range is then taken from
        // the same object.
        padFromJson(e, kg);
        kg.lo = read(e, "lo", Keygroup::kLo);
        kg.hi = read(e, "hi", Keygroup::kHi);
        p.keygroups.push_back(std::move(kg));
        return true;
    });

    if (Json const* c = find(o, "padColors"); c && c->isObject())
        readPadColors(*c, p);

    if (Json const* kg = find(o, "kg"); kg && kg->isObject()) {
        p.mono = read(*kg, "mono", Program::kMono);
        p.legato = read(*kg, "legato", Program::kLegato);
        p.glide = read(*kg, "glide", Program::kGlide);
        p.transpose = read(*kg, "transpose", Program::kTranspose);
        p.bend = read(*kg, "bend", Program::kBend);
    }

    if (Json const* midi = find(o, "midi")) {
        p.port = read(*midi, "port", Program::kPort);
        p.channel = read(*midi, "channel", Program::kChannel);
    }

    if (Json const* fx = find(o, "fx"); fx && fx->isArray())
        fxChainFromJson(*fx, p.fx);
    p.level = read(o, "level", Program::kLevel);
    p.pan = read(o, "pan", Program::kPan);
    p.mute = read(o, "mute", Program::kMute);
    p.solo = read(o, "solo", Program::kSolo);

    if (Json const* sends = find(o, "sends"); sends && sends->isArray()) {
        std::size_t const n = std::min<std::size_t>(sends->size(), 4);
        // Elements that are not numbers leave their send as it was. The others are clamped to the
        // field's range, and one that is not finite gives the default.
        for (std::size_t i = 0; i < n; ++i)
            if ((*sends)[i].isNumber())
                p.sends[i] = std::clamp(number<float>((*sends)[i], Program::kSend.def), Program::kSend.lo,
                                        Program::kSend.hi);
    }

    if (Json const* instrument = find(o, "instrument"))
        p.instrument = fxSlotFromJson(*instrument);
    return p;
}

}  // namespace orvl
