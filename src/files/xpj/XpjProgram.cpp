/*
 * Translates one track's program between the maker's JSON and the project's model, in both
 * directions. Import picks a kind from the type number, adds the program to the project and walks
 * the drum's instrument list, each element filling one pad or keygroup. Export starts from a copy
 * of the base track with the same name, or else of the template, and writes the model's values
 * over it, so keys it does not touch pass through. Pad settings, inserts and layers go through the
 * same pair of element helpers for drum and keygroup programs. The sample lookup has to be filled
 * before an import, because layers find their samples through it.
 */
#include "files/xpj/XpjProgram.h"

#include <algorithm>
#include <cmath>

#include "files/PadColorsStock.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjInserts.h"
#include "files/xpj/XpjPad.h"
#include "files/xpj/XpjTemplates.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// Type numbers without a case of their own, 0 among them, become Drum. Types 7 to 9 do not get
// here, as importXpjProgram returns before asking.
ProgramType kindOf(int type) {
    switch (type) {
    case 1:
        return ProgramType::Keygroup;
    case 3:
        return ProgramType::Plugin;
    case 4:
        return ProgramType::Midi;
    case 5:
        return ProgramType::Clip;
    default:
        return ProgramType::Drum;
    }
}

// Null covers both a value that is no object and a missing key, so lookups can be chained. A key
// holding JSON null still gives a pointer, which is why callers test the type as well.
Json const* member(Json const& j, char const* key) {
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// The 128 keys are built on the first call and kept, so the returned reference stays valid. The
// index is not checked: i must lie in 0 to 127.
std::string const& valueKey(int i) {
    static std::vector<std::string> const keys = [] {
        std::vector<std::string> k;
        for (int n = 0; n < 128; ++n)
            k.push_back("value" + std::to_string(n));
        return k;
    }();
    return keys[static_cast<std::size_t>(i)];
}

// Also serves keygroups, which are passed as the Pad they derive from; their note range is read by
// the caller.
void readElement(Json const& element, XpjSampleLookup const& lookup, Pad& pad) {
    xpjpad::readPad(element, pad);
    if (Json const* mix = member(element, "mixable"))
        insertsFromStock(*mix, pad.fx);
    readXpjLayers(lookup, element, pad);
}

// Inserts are written only where the element already has a "mixable"; indexing without that test
// would add an empty one.
void writeElement(XpjExportState const& state, Json& element, Pad const& pad, bool keygroup) {
    xpjpad::writePad(element, pad);
    if (element.is_object() && element.contains("mixable"))
        insertsToStock(element["mixable"], pad.fx);
    writeXpjLayers({state.project, state.pool, state.stems, state.templates}, element, &pad, keygroup);
}

// Hands the layer writer a null pad, for elements that have no pad or keygroup of the program
// behind them.
void emptyLayers(XpjExportState const& state, Json& element) {
    writeXpjLayers({state.project, state.pool, state.stems, state.templates}, element, nullptr, false);
}

}  // namespace

std::uint32_t importXpjProgram(Json const& track, Json const& program, XpjSampleLookup const& lookup,
                               Project& project) {
    int const type = jsonInt(program, "type", 0);
    // Tested before addProgram, so a skipped track leaves no empty program in the project.
    if (type >= 7 && type <= 9)
        return 0;
    ProgramType const kind = kindOf(type);
    // The program's own name comes first, then the track's, and "Program" stands when neither is a
    // string.
    std::string name = "Program";
    if (Json const* n = member(program, "name"); n && n->is_string())
        name = n->get<std::string>();
    else if (Json const* t = member(track, "name"); t && t->is_string())
        name = t->get<std::string>();
    // The program belongs to the project from here on; the early returns below leave it with what
    // was read so far and defaults for the rest.
    Program& p = project.addProgram(name, kind);
    if (!program.is_object())
        return p.id;

    // A missing or non-numeric note leaves the pad's default. Others are cut to whole numbers and
    // clamped before the cast, which would be undefined for a double outside the target's range:
    // 60.9 gives 60, -3 gives 0 and 300 gives 127.
    if (Json const* map = member(program, "padNoteMap"); map && map->is_object())
        if (Json const* notes = member(*map, "noteForPad"); notes && notes->is_object())
            for (int i = 0; i < Program::kPads; ++i)
                if (Json const* v = member(*notes, valueKey(i).c_str()); v && v->is_number())
                    p.padNotes[static_cast<std::size_t>(i)] =
                        static_cast<std::uint8_t>(std::clamp(std::trunc(v->get<double>()), 0.0, 127.0));
    if (Json const* colours = member(program, "programPads"))
        padColorsFromStock(*colours, p);

    Json const* drum = member(program, "drum");
    // The key has to be known to exist, since indexing a const JSON object with a missing key is
    // undefined.
    if (!drum || !drum->is_object() || !drum->contains("instruments"))
        return p.id;
    Json const& instruments = (*drum)["instruments"];
    if (kind == ProgramType::Keygroup) {
        int count = 1;
        if (Json const* kg = member(program, "keygroup"); kg && kg->is_object()) {
            count = jsonInt(*kg, "numKeygroups", 1);
            if (Json const* b = member(*kg, "pitchBendRange"); b && b->is_number())
                p.bend = static_cast<float>(std::clamp(b->get<double>(), 0.0, 1.0));
            if (Json const* t = member(*kg, "transpose"); t && t->is_number()) {
                // The file's 0 to 1 stands for -36 to 36 semitones with 0.5 as no transpose: 0.75
                // gives 0.25 * 72 = 18.
                double const semis = std::round((t->get<double>() - 0.5) * 72.0);
                p.transpose = static_cast<std::int32_t>(std::clamp(semis, -36.0, 36.0));
            }
            count = std::clamp(count, 0, 128);
        }
        int taken = 0;
        forEachXpjItem(instruments, [&](Json const& element) {
            // The list may hold more elements than there are keygroups in use. Returning ends only
            // this call, so the surplus elements are passed over one by one.
            if (taken >= count)
                return;
            ++taken;
            Keygroup k;
            readElement(element, lookup, k);
            k.lo = static_cast<std::uint8_t>(std::clamp(jsonInt(element, "lowNote", 0), 0, 127));
            k.hi = static_cast<std::uint8_t>(std::clamp(jsonInt(element, "highNote", 127), 0, 127));
            p.keygroups.push_back(std::move(k));
        });
        p.mono = jsonBool(*drum, "monophonic", false);
        p.legato = jsonBool(*drum, "portamentoLegato", false);
        return p.id;
    }
    if (kind != ProgramType::Drum)
        return p.id;
    // Elements fill the pads in list order; pads beyond the end of a short list keep their
    // defaults.
    int i = 0;
    forEachXpjItem(instruments, [&](Json const& element) {
        if (i >= Program::kPads)
            return;
        readElement(element, lookup, p.pads[static_cast<std::size_t>(i)]);
        ++i;
    });
    p.tune = Program::kTune.clamped(jsonInt(*drum, "coarseTune", 0));
    p.fine = Program::kFine.clamped(jsonInt(*drum, "fineTune", 0));
    // "monophonic" wins over the voice count. Export sets the flag when voices is 1, so both forms
    // of a single voice read back the same.
    if (jsonBool(*drum, "monophonic", false))
        p.voices = 1;
    else
        p.voices = std::clamp(jsonInt(*drum, "poliphony", 0), 0, 32);
    return p.id;
}

// A null program gives a document named "Program" whose instruments all have their layers emptied.
// The base and template are copied, so the shared state is not changed.
Json xpjProgram(XpjExportState const& state, Program const* program, std::string const& trackName) {
    Json out;
    bool started = false;
    auto base = state.baseTracks.find(trackName);
    if (base != state.baseTracks.end()) {
        Json const* o = member(base->second, "program");
        if (o && o->is_object()) {
            // For kinds other than drum and keygroup the base object is returned whole, with its
            // own name, and nothing of the model is written over it.
            if (program && program->type != ProgramType::Drum && program->type != ProgramType::Keygroup)
                return *o;
            // A base without "drum" is passed over in favour of the template, since the pads and
            // keygroups below are written into the drum's instruments.
            if (o->contains("drum")) {
                out = *o;
                started = true;
            }
        }
    }
    if (!started) {
        Json const* t = member(state.templates.track, "program");
        out = t ? *t : Json::object();
    }
    bool const keygroup = program && program->type == ProgramType::Keygroup;
    out["name"] = program ? program->name : std::string("Program");
    if (program && program->padColorsOn)
        padColorsToStock(*program, out["programPads"]);

    if (keygroup) {
        out["type"] = 1;
        // Continues from the keygroup object already there, and the keys tested with contains are
        // filled only when absent, so a base's own values survive.
        Json kg = out.contains("keygroup") && out["keygroup"].is_object() ? out["keygroup"] : Json::object();
        kg["numKeygroups"] = program->keygroups.size();
        if (!kg.contains("keygroupVersion"))
            kg["keygroupVersion"] = 5;
        kg["pitchBendRange"] = std::clamp(static_cast<double>(program->bend), 0.0, 1.0);
        if (!kg.contains("wheelToLfo"))
            kg["wheelToLfo"] = 0.0;
        if (!kg.contains("afterTouchToFilter"))
            kg["afterTouchToFilter"] = 0.0;
        // The reverse of the import's scaling: -36 gives 0, 0 gives 0.5 and 18 gives 0.75.
        kg["transpose"] = std::clamp(program->transpose / 72.0 + 0.5, 0.0, 1.0);
        out["keygroup"] = std::move(kg);
        out["drum"]["monophonic"] = program->mono;
        out["drum"]["portamentoLegato"] = program->legato;
    } else if (program) {
        out["type"] = 0;
        // Notes go only into a map the document already has; none is created.
        if (Json* map = out.contains("padNoteMap") ? &out["padNoteMap"] : nullptr;
            map && map->is_object() && map->contains("noteForPad") && (*map)["noteForPad"].is_object()) {
            Json& notes = (*map)["noteForPad"];
            for (int i = 0; i < Program::kPads; ++i)
                notes[valueKey(i)] = static_cast<unsigned>(program->padNotes[static_cast<std::size_t>(i)]);
        }
        Json& drum = out["drum"];
        drum["coarseTune"] = program->tune;
        drum["fineTune"] = program->fine;
        drum["poliphony"] = program->voices;
        drum["monophonic"] = program->voices == 1;
    }

    Json& drum = out["drum"];
    if (!drum.is_object() || !drum.contains("instruments"))
        return out;
    Json& instruments = drum["instruments"];
    // The loop follows the document's list, not the program's, so elements without a counterpart
    // are reached too and do not keep the base's old layers.
    std::size_t const n = xpjItemCount(instruments);
    for (std::size_t i = 0; i < n; ++i) {
        Json& element = xpjItemAt(instruments, i);
        if (!program) {
            emptyLayers(state, element);
        } else if (keygroup) {
            if (i < program->keygroups.size()) {
                Keygroup const& k = program->keygroups[i];
                writeElement(state, element, k, true);
                if (element.is_object()) {
                    element["lowNote"] = static_cast<int>(k.lo);
                    element["highNote"] = static_cast<int>(k.hi);
                    // The flag is the opposite of the first layer's ktrk, and false when the
                    // keygroup has no layers.
                    element["ignoreBaseNote"] = k.layers.empty() ? false : !k.layers[0].ktrk;
                }
            } else {
                // An element past the last keygroup gets default pad settings and the full note
                // range, so a keygroup removed since the base was made does not leave its values
                // behind.
                xpjpad::writePad(element, Pad{});
                if (element.is_object()) {
                    element["lowNote"] = 0;
                    element["highNote"] = 127;
                    element["ignoreBaseNote"] = false;
                }
                emptyLayers(state, element);
            }
        } else if (i < static_cast<std::size_t>(Program::kPads)) {
            writeElement(state, element, program->pads[i], false);
        } else {
            emptyLayers(state, element);
        }
    }
    return out;
}

}  // namespace orvl
