/*
 * Converts tracks, sequences and clip events between a project's JSON and the in-memory Project.
 * On import, importXpjTracks runs first; its entries carry the program ids and pad maps from which
 * importXpjSequences builds the tracks of each sequence. On export, exportXpjTracks folds the
 * tracks of all sequences into one list of makers, and the XpjTrackList it returns drives
 * exportXpjSequences and exportXpjClipTransport. Imported events keep the text of their record, so
 * that the export can start from it and retain members the model has no field for.
 */
#include "files/xpj/XpjTracks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "files/ProjectJsonText.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjEventText.h"
#include "files/xpj/XpjMixer.h"
#include "files/xpj/XpjPad.h"
#include "files/xpj/XpjTemplates.h"
#include "sequencer/TimeBase.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// The automation parameter that, on an event of type 0, marks a tempo change. The import reads
// such events into the sequence's tempo list, and the export drops them before writing that list
// back.
constexpr std::uint32_t kTempoParameter = 40962;

Json const* member(Json const& j, char const* key) {
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// One line without spaces. Invalid UTF-8 is replaced rather than making dump throw.
std::string compact(Json const& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Tracks of these program types get no program on import, and the export carries them over
// unchanged instead of building them.
bool isKind789(int type) { return type >= 7 && type <= 9; }

std::int64_t roundedClamp(double v, std::int64_t lo, std::int64_t hi) { return xpjRoundedClamp(v, lo, hi); }

// A plain cast would turn a time of -1 into about four thousand million; here it becomes 0.
std::uint32_t nonNegative(std::int32_t v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }

// A number as the export reads it: booleans as 0 or 1, anything else but a
// number a type error.
std::int64_t strictInt(Json const& j, char const* key, std::int64_t fallback) {
    if (!j.is_object())
        return j.at(key).get<std::int64_t>();  // throws: not an object
    auto it = j.find(key);
    if (it == j.end())
        return fallback;
    // Fractions are cut toward zero, and the clamp keeps the conversion defined for doubles beyond
    // the 64-bit range.
    if (it->is_number_float())
        return roundedClamp(std::trunc(it->get<double>()), std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max());
    // Unsigned values above INT64_MAX are capped there, as a cast would make them negative.
    if (it->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX));
    return it->get<std::int64_t>();
}

// Turns the program's pad-to-note table round into note-to-pad: "value0": 37 gives 37 -> 0.
// emplace does not replace an entry, so when two pads share a note the lower pad keeps it. A
// program without the table gives an empty map, and lookups then use their fallback. The clamp
// keeps the cast to 64 bits defined for huge numbers.
XpjNoteToPad noteMapOf(Json const& program) {
    XpjNoteToPad map;
    Json const* pnm = member(program, "padNoteMap");
    Json const* nfp = pnm && pnm->is_object() ? member(*pnm, "noteForPad") : nullptr;
    if (!nfp)
        return map;
    for (int i = 0; i < 128; ++i)
        if (Json const* v = member(*nfp, ("value" + std::to_string(i)).c_str()); v && v->is_number())
            map.emplace(static_cast<std::int64_t>(std::trunc(std::clamp(v->get<double>(), -1e18, 1e18))), i);
    return map;
}

// A note no pad claims is counted from 36: 40 gives pad 4, and anything below 36 gives pad 0.
std::int64_t padOfNote(XpjNoteToPad const& map, std::int64_t note) {
    auto it = map.find(note);
    if (it != map.end())
        return it->second;
    return note < 36 ? 0 : note - 36;
}

// The export's counterpart, working from the pad-to-note table of a maker instead of the import's
// map.
std::int64_t padOfNote(std::vector<int> const& table, std::int64_t note) { return xpjPadOfNote(table, note); }

// Tells whether a kept record can serve as the base of an exported event: it must parse to an
// object whose `key` is itself an object. `out` is set on success alone, so the caller can fill it
// from a template after a false.
bool parsesToObjectWith(std::string const& text, char const* key, Json& out) {
    if (text.empty())
        return false;
    Json j;
    if (!parseXpjJson(text.data(), text.data() + text.size(), j, nullptr) || !j.is_object())
        return false;
    auto it = j.find(key);
    if (it == j.end() || !it->is_object())
        return false;
    out = std::move(j);
    return true;
}

bool isTempoEvent(Json const& e) {
    if (strictInt(e, "type", -1) != 0)
        return false;
    Json const* a = member(e, "automation");
    return a && a->is_object() && strictInt(*a, "parameter", 0) == kTempoParameter;
}

// Reads each time once and sorts pointers, so the trees are moved a single time at the end. The
// pointers hold because `events` is not resized before that. Events at equal times keep their
// order.
void sortByTime(Json& events) {
    std::vector<std::pair<std::int64_t, Json*>> keyed;
    keyed.reserve(events.size());
    for (Json& e : events)
        keyed.emplace_back(strictInt(e, "time", 0), &e);
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    Json sorted = Json::array();
    for (auto& k : keyed)
        sorted.push_back(std::move(*k.second));
    events = std::move(sorted);
}

}  // namespace

// "beatLength" is the length of one beat in ticks, a 4/4 bar divided by the denominator;
// importXpjSequences divides the other way to get the denominator back. A denominator of 0 is
// written as a quarter note, which also avoids the division by zero.
Json timeSignatureJson(std::uint8_t num, std::uint8_t den, std::uint32_t bar) {
    return {{"beatsPerBar", static_cast<unsigned>(num)},
            {"beatLength", den == 0 ? static_cast<int>(kTicksPerQuarter) : static_cast<int>(kTicksPerBar4 / den)},
            {"barStart", bar}};
}

// Gives one entry per track in file order. Tracks of type 7 to 9 are listed too but import no
// program, and importXpjSequences passes over entries whose program is 0. Programs are added to
// `project` along the way, so this has to run before the sequences are read.
std::vector<XpjTrackEntry> importXpjTracks(Json const& projectObject, XpjSampleLookup const& lookup,
                                           Project& project) {
    std::vector<XpjTrackEntry> list;
    Json const* tracks = member(projectObject, "tracks");
    if (!tracks || !(tracks->is_array() || tracks->is_object()))
        return list;
    std::size_t channels = 0;
    for (Json const& t : *tracks) {
        // Gives `program` something that outlives the loop body to refer to when the track has
        // none.
        static Json const kNull;
        Json const* p = member(t, "program");
        Json const& program = p ? *p : kNull;
        int const type = jsonInt(program, "type", 0);
        // `channels` advances on tracks outside types 7 to 9 alone, so those in between do not
        // shift the mixer channels. Once the project's channels are used up, the settings of
        // further tracks are not read.
        if (!isKind789(type) && channels < project.channels.size())
            trackChannelFromStock(t, project.channels[channels++]);
        XpjTrackEntry e;
        e.name = jsonString(t, "name", "Track");
        if (Json const* r = member(t, "midiOutputRoute")) {
            e.route = *r;
            e.hasRoute = true;
        }
        if (Json const* c = member(t, "colour"); c && c->is_number())
            e.colour = jsonLong(t, "colour");
        e.follows = jsonBool(t, "lengthFollowsSequenceLength", true);
        e.length = jsonLong(t, "length");
        if (!isKind789(type)) {
            e.notes = noteMapOf(program);
            e.program = importXpjProgram(t, program, lookup, project);
        }
        list.push_back(std::move(e));
    }
    return list;
}

namespace {

// Turns an automation's "note" into a target; autoEventJson does the reverse. 256 and 257 become
// -1 and -2. For pitched tracks, and for parameters 8192 to 24575, the number itself is the
// target, held to 0..127. Otherwise it is a pad's note: the map decides, or else the distance from
// 36, so an unmapped 40 gives 4, 30 gives 0 and 200 gives 127.
std::int16_t autoTarget(std::int64_t k, std::uint32_t parameter, bool pitched, XpjNoteToPad const& noteToPad) {
    if (k == 256)
        return -1;
    if (k == 257)
        return -2;
    if (pitched || (parameter >= 8192 && parameter <= 24575))
        return static_cast<std::int16_t>(std::clamp<std::int64_t>(k, 0, 127));
    auto it = noteToPad.find(k);
    return static_cast<std::int16_t>(it != noteToPad.end() ? it->second : std::clamp<std::int64_t>(k - 36, 0, 127));
}

// One event of a clip, from its value tree; `text` is its record when the
// caller has it already in compact form.
void importEvent(Json const& e, XpjNoteToPad const& noteToPad, bool pitched, Track& track,
                 std::vector<AutoEvent>& autos, std::string_view text = {}) {
    int const t = jsonInt(e, "type", -1);
    // An event of type 3 needs a "note" and one of type 1 or 2 an "automation" object; whatever
    // else the clip holds adds nothing to the track. The values read here must stay the same as
    // those in importCompactEvent, which reads the same events from text.
    if (t == 3 && e.is_object() && e.contains("note")) {
        Json const& n = e["note"];
        NoteEvent ne;
        ne.t = nonNegative(jsonInt(e, "time", 0));
        std::int64_t note = jsonInt(n, "note", 60);
        // On a track that is not pitched, `n` holds a pad index rather than a note number.
        // noteEventJson turns it back through the maker's pad table.
        if (!pitched)
            note = padOfNote(noteToPad, note);
        ne.n = static_cast<std::uint16_t>(std::clamp<std::int64_t>(note, 0, 65535));
        // The stored 0..1 becomes 1..127: 1.0 gives 127, and 0 gives 1, so no imported note has
        // velocity 0.
        ne.v = static_cast<std::uint8_t>(roundedClamp(jsonNumber(n, "velocity", 1) * 127.0, 1, 127));
        ne.d = nonNegative(jsonInt(n, "length", 0));
        // -1 means no slice; an active slot gives 0..127.
        ne.sl = jsonBool(n, "modifierActiveState15", false)
                    ? static_cast<std::int16_t>(roundedClamp(jsonNumber(n, "modifierValue15", 0) * 127.0, 0, 127))
                    : std::int16_t{-1};
        if (jsonBool(n, "modifierActiveState0", false)) {
            // The stored value is centred on 0.5 and spans 240: 0.55 gives 12, 0 gives -120 and 1
            // gives 120. A result that is not finite falls back to the default tune.
            float const tune = static_cast<float>((jsonNumber(n, "modifierValue0", 0.5) - 0.5) * 240.0);
            ne.tu = std::isfinite(tune) ? tune : NoteEvent::kTu.def;
        }
        // Active values are held to 0..1, which leaves -1 free to mean that the modifier is off.
        // setNoteModifier relies on that sign.
        auto slot = [&](char const* active, char const* value) {
            return jsonBool(n, active, false) ? static_cast<float>(std::clamp(jsonNumber(n, value, 0), 0.0, 1.0))
                                              : -1.0f;
        };
        ne.co = slot("modifierActiveState2", "modifierValue2");
        ne.at = slot("modifierActiveState7", "modifierValue7");
        ne.de = slot("modifierActiveState8", "modifierValue8");
        ne.pr = static_cast<std::int8_t>(std::clamp(jsonInt(n, "probability", 100), 0, 100));
        ne.ra = static_cast<std::int8_t>(std::clamp(jsonInt(n, "ratchet", 1), 1, 8));
        // The record is kept whole. On export noteEventJson starts from it, so members without a
        // field here survive a load and save.
        ne.x = text.empty() ? SharedText(compact(e)) : SharedText(text);
        track.events.push_back(std::move(ne));
    } else if ((t == 1 || t == 2) && e.is_object() && member(e, "automation") && e["automation"].is_object()) {
        Json const& a = e["automation"];
        AutoEvent ae;
        ae.t = nonNegative(jsonInt(e, "time", 0));
        ae.ty = static_cast<std::int8_t>(t);
        ae.p = nonNegative(jsonInt(a, "parameter", 0));
        ae.v = static_cast<float>(jsonNumber(a, "value", 0));
        ae.inv = jsonBool(e, "invented", false);
        ae.tg = autoTarget(jsonInt(a, "note", 256), ae.p, pitched, noteToPad);
        ae.x = text.empty() ? SharedText(compact(e)) : SharedText(text);
        autos.push_back(std::move(ae));
    }
}

// The same read from a record in compact form, which is also its kept text.
// False when the record is too large for it (the caller takes the tree).
bool importCompactEvent(std::string_view text, XpjNoteToPad const& noteToPad, bool pitched, Track& track,
                        std::vector<AutoEvent>& autos) {
    // `n` starts empty and is handed to the constructor of `e`, which reads the record's "note"
    // member into it.
    XpjCompactObject n("");
    XpjCompactObject const e(text, "note", n);
    // Each return of false comes before anything is appended. The caller can therefore read the
    // same record again through importEvent without ending up with the event twice.
    if (!e.readable())
        return false;
    int const t = e.integer("type", -1);
    if (t == 3 && e.isObject() && !e.member("note").empty()) {
        if (!n.readable())
            return false;
        // Field for field the same conversion as in importEvent. A change to a default, range or
        // scale in one has to be made in the other, or a note would depend on which way its record
        // was read.
        NoteEvent ne;
        ne.t = nonNegative(e.integer("time", 0));
        std::int64_t note = n.integer("note", 60);
        if (!pitched)
            note = padOfNote(noteToPad, note);
        ne.n = static_cast<std::uint16_t>(std::clamp<std::int64_t>(note, 0, 65535));
        ne.v = static_cast<std::uint8_t>(roundedClamp(n.number("velocity", 1) * 127.0, 1, 127));
        ne.d = nonNegative(n.integer("length", 0));
        ne.sl = n.boolean("modifierActiveState15", false)
                    ? static_cast<std::int16_t>(roundedClamp(n.number("modifierValue15", 0) * 127.0, 0, 127))
                    : std::int16_t{-1};
        if (n.boolean("modifierActiveState0", false)) {
            float const tune = static_cast<float>((n.number("modifierValue0", 0.5) - 0.5) * 240.0);
            ne.tu = std::isfinite(tune) ? tune : NoteEvent::kTu.def;
        }
        auto slot = [&](char const* active, char const* value) {
            return n.boolean(active, false) ? static_cast<float>(std::clamp(n.number(value, 0), 0.0, 1.0)) : -1.0f;
        };
        ne.co = slot("modifierActiveState2", "modifierValue2");
        ne.at = slot("modifierActiveState7", "modifierValue7");
        ne.de = slot("modifierActiveState8", "modifierValue8");
        ne.pr = static_cast<std::int8_t>(std::clamp(n.integer("probability", 100), 0, 100));
        ne.ra = static_cast<std::int8_t>(std::clamp(n.integer("ratchet", 1), 1, 8));
        ne.x = SharedText(text);
        track.events.push_back(std::move(ne));
        return true;
    }
    if ((t == 1 || t == 2) && e.isObject()) {
        XpjCompactObject const a(e.member("automation"));
        if (!a.readable())
            return false;
        // True, because the record was read and simply holds no event to make; importEvent would
        // drop it as well, so parsing the tree would gain nothing.
        if (!a.isObject())
            return true;
        AutoEvent ae;
        ae.t = nonNegative(e.integer("time", 0));
        ae.ty = static_cast<std::int8_t>(t);
        ae.p = nonNegative(a.integer("parameter", 0));
        ae.v = static_cast<float>(a.number("value", 0));
        ae.inv = e.boolean("invented", false);
        ae.tg = autoTarget(a.integer("note", 256), ae.p, pitched, noteToPad);
        ae.x = SharedText(text);
        autos.push_back(std::move(ae));
    }
    return true;
}

}  // namespace

// Appends a clip's events to `track`: notes in the order of the file, automation merged with what
// the track already has. `noteToPad` and `pitched` must belong to the track's program, as they
// decide whether a note number is read as a pad.
void importXpjClip(Json const& clip, XpjNoteToPad const& noteToPad, bool pitched, Track& track,
                   XpjPieces const* pieces) {
    Json const* list = member(clip, "eventList");
    Json const* events = list && list->is_object() ? member(*list, "events") : nullptr;
    XpjPieces::EventList const* kept = events && pieces ? pieces->eventsOf(*events) : nullptr;
    if (!events || (!kept && !events->is_array()))
        return;
    // The shared list is not edited in place: its items are copied out, extended, sorted and put
    // back as a new list.
    std::vector<AutoEvent> autos(track.automation.begin(), track.automation.end());
    if (kept) {
        track.events.reserve(track.events.size() + kept->items.size());
        for (XpjPieces::EventList::Item const& item : kept->items) {
            // Compact records take the quick way without a value tree. The rest, and those
            // importCompactEvent declines, are parsed; a record that does not parse adds no event.
            if (item.compact && importCompactEvent(item.text, noteToPad, pitched, track, autos))
                continue;
            Json e;
            if (parseXpjJson(item.text.data(), item.text.data() + item.text.size(), e, nullptr))
                importEvent(e, noteToPad, pitched, track, autos);
        }
    } else {
        for (Json const& e : *events)
            importEvent(e, noteToPad, pitched, track, autos);
    }
    // Stable, so at equal times the automation that was there before stays ahead of the clip's,
    // and the clip's keeps its file order.
    std::stable_sort(autos.begin(), autos.end(), [](AutoEvent const& a, AutoEvent const& b) { return a.t < b.t; });
    track.automation = SharedList<AutoEvent>(autos.begin(), autos.end());
}

// Adds one Sequence per entry and returns the id given to each key; with a key used twice the
// later sequence is the one returned. Tracks are matched to clips by name, so `tracks` must come
// from importXpjTracks on the same object. `notes` may be null; otherwise the note count is added
// to what it already holds.
std::map<std::int32_t, std::uint32_t> importXpjSequences(Json const& projectObject,
                                                         std::vector<XpjTrackEntry> const& tracks, Project& project,
                                                         std::size_t* notes, XpjPieces const* pieces) {
    std::map<std::int32_t, std::uint32_t> keys;
    Json const* list = member(projectObject, "sequences");
    if (!list || !(list->is_array() || list->is_object()))
        return keys;
    struct Entry {
        std::int32_t key;
        Json const* object;
    };
    std::vector<Entry> entries;
    for (Json const& e : *list) {
        // Counts the entries accepted so far, not the position in the list. An element that is
        // neither wrapped nor named uses up no number, so the first plain sequence after it still
        // gets key 0.
        auto const c = static_cast<std::int32_t>(entries.size());
        if (Json const* v = member(e, "value"); v && v->is_object())
            entries.push_back({jsonInt(e, "key", c), v});
        else if (member(e, "name"))
            entries.push_back({c, &e});
    }
    // Sequences are created in the order of their keys, whatever order the file has them in; equal
    // keys keep the file's order.
    std::stable_sort(entries.begin(), entries.end(), [](Entry const& a, Entry const& b) { return a.key < b.key; });

    for (Entry const& entry : entries) {
        Json const& o = *entry.object;
        Sequence& s = project.addSequence(jsonString(o, "name", "Sequence"));
        // Remembered so that exportXpjSequences can find the entry this sequence came from when
        // the base was kept.
        s.loadIndex = entry.key;
        keys[entry.key] = s.id;
        s.bars = static_cast<std::uint16_t>(std::clamp(jsonInt(o, "lengthBars", 4), 1, kMaxBars));
        // A tempo of 0 or less is stored as it is, and exportXpjSequences then writes the
        // project's tempo in its place.
        double const bpm = jsonNumber(o, "bpm", 0);
        // Tempos reach divisions and integer conversions: keep them in range.
        s.bpm = bpm > 0 ? std::clamp(bpm, TempoChange::kBpm.lo, TempoChange::kBpm.hi) : bpm;
        s.loopStart = nonNegative(jsonInt(o, "loopStartBar", 0));
        s.loopEnd = nonNegative(jsonInt(o, "loopEndBar", s.bars));
        s.loop = jsonBool(o, "loop", true);

        if (Json const* sel = member(o, "seqEventList"); sel && sel->is_object())
            if (Json const* ev = member(*sel, "events"); ev && ev->is_array()) {
                std::vector<TempoChange> changes;
                for (Json const& e : *ev) {
                    Json const* a = member(e, "automation");
                    if (jsonInt(e, "type", -1) != 0 || !a || !a->is_object() ||
                        jsonInt(*a, "parameter", 0) != static_cast<std::int32_t>(kTempoParameter))
                        continue;
                    TempoChange tc;
                    tc.t = nonNegative(jsonInt(e, "time", 0));
                    // The stored 0..1 spans 20 to 999 bpm: 0.5 gives 979 * 0.5 + 20 = 509.5.
                    // exportXpjSequences applies the inverse.
                    tc.bpm = std::clamp(979.0 * jsonNumber(*a, "value", 0) + 20.0, 20.0, 999.0);
                    tc.stock = SharedText(compact(e));
                    changes.push_back(std::move(tc));
                }
                std::stable_sort(changes.begin(), changes.end(),
                                 [](TempoChange const& a, TempoChange const& b) { return a.t < b.t; });
                s.tempo = SharedList<TempoChange>(changes.begin(), changes.end());
            }

        if (Json const* tst = member(o, "timeSignatureTrack"); tst && tst->is_object())
            if (Json const* sigs = member(*tst, "timeSignatures"); sigs && sigs->is_array())
                for (Json const& sig : *sigs) {
                    int const num = jsonInt(sig, "beatsPerBar", 4);
                    int const beat = jsonInt(sig, "beatLength", static_cast<int>(kTicksPerQuarter));
                    int const bar = jsonInt(sig, "barStart", 0);
                    // These limits make the next steps valid: the numerator fits its 8 bits, the
                    // division below has no zero divisor, and the bar can be made unsigned.
                    if (num < 1 || num > 255 || beat <= 0 || bar < 0)
                        continue;
                    // The denominator is how many such beats fill a 4/4 bar. A beat longer than
                    // that bar divides to 0 and is raised to 1.
                    auto const den = static_cast<std::uint8_t>(std::clamp(static_cast<int>(kTicksPerBar4) / beat, 1, 64));
                    // The signature at bar 0 is the sequence's own; later ones are kept as
                    // changes.
                    if (bar == 0) {
                        s.num = static_cast<std::uint8_t>(num);
                        s.den = den;
                    } else {
                        s.tsig.push_back({static_cast<std::uint32_t>(bar), static_cast<std::uint8_t>(num), den});
                    }
                }
        s.clampToRange();

        // Clips by track name, as pointers into projectObject. The name is the entry's "key" or,
        // failing that, the clip's own "name"; a later clip replaces an earlier one of the same
        // name.
        std::map<std::string, Json const*> clips;
        if (Json const* maps = member(o, "trackClipMaps"); maps && maps->is_array() && !maps->empty() &&
                                                           (*maps)[0].is_array())
            for (Json const& el : (*maps)[0]) {
                if (!el.is_object())
                    continue;
                Json const* clip = &el;
                // An element with a "value" is a wrapped entry and is skipped unless that value is
                // an object. One without it is taken as the clip itself.
                if (Json const* v = member(el, "value")) {
                    if (!v->is_object())
                        continue;
                    clip = v;
                }
                clips[jsonString(el, "key", jsonString(*clip, "name", ""))] = clip;
            }

        for (XpjTrackEntry const& te : tracks) {
            // No program was imported for this entry, as with types 7 to 9, so it becomes no
            // Track.
            if (te.program == 0)
                continue;
            Track t;
            t.name = te.name;
            t.program = te.program;
            // A negative colour counts as none and leaves the track's default; otherwise the lower
            // 24 bits are kept.
            if (te.colour >= 0)
                t.colour = static_cast<std::uint32_t>(te.colour & 0xFFFFFF);
            if (!te.follows && te.length > 0) {
                t.lenFollows = false;
                t.len = static_cast<std::uint64_t>(te.length);
            }
            if (te.hasRoute && te.route.is_object()) {
                // The file counts channels from 0 and the model from 1: 9 becomes 10. 16 stands
                // for all channels and is held as midiAll with midiCh at 1, the pair the export
                // looks for.
                int const ch = jsonInt(te.route, "outputChannel", 0);
                t.midiCh = ch >= 0 && ch <= 15 ? ch + 1 : 1;
                t.midiAll = ch == 16;
                std::string const port = te.route.contains("outputPort")
                                             ? jsonString(te.route["outputPort"], "deviceName", "<none>")
                                             : std::string("<none>");
                t.midiPort = port.size() >= 13 && port.rfind("USB MIDI Port", 0) == 0 ? 2
                             : port == "External MIDI"                                ? 1
                                                                                      : -1;
            }
            Program const* p = project.findProgram(te.program);
            bool pitched = false;
            if (p) {
                pitched = playsNotes(p->type);
                t.type = p->type == ProgramType::Keygroup ? 1 : p->type == ProgramType::Midi ? 2 : 0;
            }
            // Has to come after `pitched` is settled, as that decides how note numbers are read. A
            // track without a clip of its name stays empty.
            if (auto c = clips.find(t.name); c != clips.end())
                importXpjClip(*c->second, te.notes, pitched, t, pieces);
            if (notes)
                *notes += t.events.size();
            s.tracks.push_back(std::move(t));
        }
    }
    return keys;
}

// A keygroup or MIDI track is settled by its own type, without a look at the program; for the
// others the program decides.
bool xpjTrackPitched(Project const& project, Track const& track) {
    if (track.type == 1 || track.type == 2)
        return true;
    Program const* p = project.findProgram(track.program);
    return playsNotes(p);
}

void setNoteModifier(Json& note, bool restored, int slot, float value) {
    std::string const active = "modifierActiveState" + std::to_string(slot);
    std::string const val = "modifierValue" + std::to_string(slot);
    bool const set = value >= 0;
    if (restored) {
        bool const wasActive = note.value(active, false);
        if (wasActive) {
            if (set && std::abs(std::clamp(jsonNumber(note, val.c_str(), 0), 0.0, 1.0) - value) <= 0.00001)
                return;
        } else if (!set) {
            // Off before and off now: whatever value the record still carries stays as it was.
            return;
        }
    }
    note[active] = set;
    note[val] = set ? static_cast<double>(value) : 0.0;
}

namespace {

// One note as the export writes it: its kept record with the members that no
// longer match the note rewritten, or the template filled in.
Json noteEventJson(NoteEvent const& m, std::vector<int> const& padNote, bool pitched, Json const& noteTemplate) {
    Json e;
    // For a restored record, the members below are read back with the import's own conversion and
    // replaced when the result no longer matches the note. A stored velocity of 0.7 imports as 89
    // (88.9 rounded); as long as the note still has 89, the file keeps 0.7 instead of 89 / 127,
    // about 0.7008. A note without a usable record takes its values from the model over the
    // template.
    bool const restored = parsesToObjectWith(m.x.str(), "note", e);
    if (!restored)
        e = noteTemplate;
    e["time"] = m.t;
    e["selected"] = false;
    Json& n = e["note"];
    if (pitched) {
        if (!restored || jsonInt(n, "note", -1) != m.n)
            n["note"] = m.n;
    } else {
        // `m.n` is a pad here. One outside the table is written as note 36.
        int const midi = m.n < 128 && m.n < padNote.size() ? padNote[m.n] : 36;
        // Compared by pad and not by note number, so a record whose note still leads to the same
        // pad keeps its own number.
        if (!restored || padOfNote(padNote, jsonInt(n, "note", 60)) != m.n)
            n["note"] = midi;
    }
    if (!restored || roundedClamp(jsonNumber(n, "velocity", 1) * 127.0, 1, 127) != m.v)
        n["velocity"] = m.v / 127.0;
    // A length that has to be written is at least 1, while a restored 0 that still matches is
    // left.
    if (!restored || jsonInt(n, "length", 0) != static_cast<std::int64_t>(m.d))
        n["length"] = std::max<std::uint32_t>(m.d, 1);
    // Slice, slot 15.
    std::int64_t const oldSlice = restored && jsonBool(n, "modifierActiveState15", false)
                                      ? roundedClamp(jsonNumber(n, "modifierValue15", 0) * 127.0, INT32_MIN, INT32_MAX)
                                      : -1;
    // `oldSlice` is not held to 0..127 as on import, so an out-of-range value shows up as
    // different: a stored 2.0 reads as 254 here but was imported as 127, and is rewritten as 1.0.
    if (!restored || oldSlice != m.sl) {
        n["modifierActiveState15"] = m.sl >= 0;
        n["modifierValue15"] = m.sl >= 0 ? m.sl / 127.0 : 0.0;
    }
    // Tune, slot 0.
    bool const tuneSet = m.tu != NoteEvent::kTu.def;
    // The default tune means that the slot is off. A restored record is left alone if it was off
    // and still is, or if it is on and within 0.001 of the note's tune. When written, a tune of 12
    // becomes 12 / 240 + 0.5 = 0.55.
    bool writeTune = true;
    if (restored) {
        if (jsonBool(n, "modifierActiveState0", false))
            writeTune = !(tuneSet && std::abs((jsonNumber(n, "modifierValue0", 0.5) - 0.5) * 240.0 - m.tu) <= 0.001);
        else
            writeTune = tuneSet;
    }
    if (writeTune) {
        n["modifierActiveState0"] = tuneSet;
        n["modifierValue0"] = tuneSet ? m.tu / 240.0 + 0.5 : 0.5;
    }
    setNoteModifier(n, restored, 2, m.co);
    setNoteModifier(n, restored, 7, m.at);
    setNoteModifier(n, restored, 8, m.de);
    if (!restored || std::clamp(jsonInt(n, "probability", 100), 0, 100) != m.pr)
        n["probability"] = m.pr;
    if (!restored || std::clamp(jsonInt(n, "ratchet", 1), 1, 8) != m.ra)
        n["ratchet"] = std::clamp<int>(m.ra, 1, 8);
    // New notes alone name a selected modifier, with tuning put before cutoff; a restored record
    // keeps its own choice.
    if (!restored) {
        if (tuneSet)
            n["EnumCerealisationWrapper(selectedModifierType)"] = "Tuning (coarse)";
        else if (m.co >= 0)
            n["EnumCerealisationWrapper(selectedModifierType)"] = "Cutoff";
    }
    return e;
}

// Unlike a note, an automation event has its members written without comparing, apart from
// "value". Without a usable record it starts from a small fixed object, and the lookup of
// "automation" then creates that member.
Json autoEventJson(AutoEvent const& a, std::vector<int> const& padNote, bool pitched) {
    Json e;
    bool const restored = parsesToObjectWith(a.x.str(), "automation", e);
    if (!restored)
        e = Json{{"version", 2}, {"channel", 0}, {"selected", false}, {"muted", false}};
    e["time"] = a.t;
    e["type"] = static_cast<int>(a.ty);
    e["invented"] = a.inv;
    Json& au = e["automation"];
    // The reverse of autoTarget: -1 and -2 go back to 256 and 257, targets that were taken as
    // plain numbers are written as such, and pads go through the maker's note table.
    if (a.tg == -1)
        au["note"] = 256;
    else if (a.tg == -2)
        au["note"] = 257;
    else if (pitched || (a.p >= 8192 && a.p <= 24575))
        au["note"] = a.tg;
    else
        // Other negative targets have no pad: they take the default note.
        au["note"] = a.tg < 0 || a.tg > 127 || static_cast<std::size_t>(a.tg) >= padNote.size() ? 36 : padNote[a.tg];
    au["parameter"] = a.p;
    // Compared as float, the type the model holds: a stored 0.1 still equals its float and stays
    // 0.1, rather than becoming 0.10000000149.
    if (!restored || static_cast<float>(jsonNumber(au, "value", -1)) != a.v)
        au["value"] = static_cast<double>(a.v);
    return e;
}

// The order the export writes a clip's events in: notes by time, then
// automation, each kind in its own order at one time (a stable sort by time
// of notes sorted by time followed by the automation).
template <class Note, class Auto>
void inWrittenOrder(Track const& track, Note&& note, Auto&& automation) {
    // Indexes are sorted rather than events, since the track is const and its events carry their
    // record text.
    std::vector<std::uint32_t> notes(track.events.size());
    for (std::uint32_t i = 0; i < notes.size(); ++i)
        notes[i] = i;
    std::stable_sort(notes.begin(), notes.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return track.events[a].t < track.events[b].t; });
    std::vector<std::uint32_t> autos;
    // Automation whose parameter isPacked accepts is left out of the written clip.
    for (std::uint32_t i = 0; i < track.automation.size(); ++i)
        if (!autotarget::isPacked(track.automation[i].p))
            autos.push_back(i);
    std::stable_sort(autos.begin(), autos.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return track.automation[a].t < track.automation[b].t; });
    std::size_t a = 0;
    for (std::uint32_t n : notes) {
        // The strict comparison lets a note go before automation at the same time. Notes at 0 and
        // 96 with automation at 96 come out as note, note, automation.
        for (; a < autos.size() && track.automation[autos[a]].t < track.events[n].t; ++a)
            automation(track.automation[autos[a]]);
        note(track.events[n]);
    }
    for (; a < autos.size(); ++a)
        automation(track.automation[autos[a]]);
}

// A clip's events ready to be written: each note from the stencil, as its
// kept record, or (whatever needs a value tree, made now, so that a damaged
// record fails the save before any file is written) as text.
class ClipEvents {
public:
    // Chooses for each event the cheapest form that gives the right text. `noteTemplate` is used
    // during construction alone and is not held on to, unlike the track and the pad table.
    ClipEvents(Track const& track, std::vector<int> const& padNote, bool pitched, Json const& noteTemplate,
               std::shared_ptr<XpjNoteStencil const> stencil)
        : padNote_(&padNote), pitched_(pitched), stencil_(std::move(stencil)) {
        inWrittenOrder(
            track,
            [&](NoteEvent const& m) {
                // A note without a record needs no tree: the stencil fills the template's text
                // with its values.
                if (m.x.empty() && stencil_->usable()) {
                    entries_.push_back({Kind::Stencil, &m});
                    return;
                }
                // A kept record would be copied into the file letter for letter, so it must first
                // be shown to be a compact JSON object within the depth limit.
                if (!m.x.empty() && isCompactJsonObject(m.x.str(), kXpjMaxDepth)) {
                    XpjCompactObject note("");
                    XpjCompactObject const record(m.x.str(), "note", note);
                    bool const restored = note.isObject();
                    if (record.readable() && note.readable()) {
                        if (restored && xpjNoteRecordUnchanged(record, note, m, padNote, pitched)) {
                            entries_.push_back({Kind::Kept, &m});
                            return;
                        }
                        // A record without a "note" object counts as none, just as in
                        // noteEventJson, which would fall back on the template here.
                        if (!restored && stencil_->usable()) {
                            entries_.push_back({Kind::Stencil, &m});
                            return;
                        }
                    }
                }
                // What is left is a changed note, a record that needs the full parser, or a note
                // for which the stencil is not usable.
                text(noteEventJson(m, padNote, pitched, noteTemplate));
            },
            [&](AutoEvent const& a) { text(autoEventJson(a, padNote, pitched)); });
    }

    // Changes nothing in the object, so it can run more than once. `next` walks texts_ in step
    // with the entries of kind Text, which were added in the same order. Spilling after each event
    // keeps the buffer near one piece however long the clip is.
    void write(XpjTextOut& out) const {
        std::string& text = out.text();
        text += '[';
        std::size_t next = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (i > 0)
                text += ',';
            Entry const& e = entries_[i];
            switch (e.kind) {
                case Kind::Stencil: stencil_->write(text, *e.note, *padNote_, pitched_); break;
                case Kind::Kept: text += e.note->x.str(); break;
                case Kind::Text: text += texts_[next++]; break;
            }
            out.spill();
        }
        text += ']';
    }

private:
    enum class Kind : std::uint8_t { Stencil, Kept, Text };
    struct Entry {
        Kind kind;
        // Null for Text, whose words are in texts_; otherwise it points into the track's events.
        NoteEvent const* note;
    };
    void text(Json e) {
        entries_.push_back({Kind::Text, nullptr});
        texts_.push_back(printXpjJson(std::move(e)));
    }

    // The pad table and the notes are pointed to, not copied. Track and table must stay alive and
    // unchanged until write() has run for the last time; the stencil is shared and keeps itself
    // alive.
    std::vector<int> const* padNote_;
    bool pitched_;
    std::shared_ptr<XpjNoteStencil const> stencil_;
    std::vector<Entry> entries_;
    std::vector<std::string> texts_;
};

}  // namespace

// The value-tree counterpart of ClipEvents, for an export without `pieces`. Both go through
// inWrittenOrder, so the events come in the same order either way.
Json exportXpjClip(Track const& track, std::vector<int> const& padNote, bool pitched, Json const& noteTemplate) {
    Json out = Json::array();
    inWrittenOrder(
        track, [&](NoteEvent const& m) { out.push_back(noteEventJson(m, padNote, pitched, noteTemplate)); },
        [&](AutoEvent const& a) { out.push_back(autoEventJson(a, padNote, pitched)); });
    return out;
}

// Copies the tracks outside types 7 to 9 by name, a later one replacing an earlier one of the same
// name. Being copies, they stay valid when exportXpjTracks replaces "tracks".
std::map<std::string, Json> xpjBaseTracks(Json const& projectObject) {
    std::map<std::string, Json> byName;
    if (Json const* tracks = member(projectObject, "tracks"); tracks && (tracks->is_array() || tracks->is_object()))
        for (Json const& t : *tracks)
            if (!isKind789(trackProgramType(t)))
                byName[jsonString(t, "name", "")] = t;
    return byName;
}

// Replaces "tracks" and returns what the other two exports need. Tracks of all sequences that
// agree in name and program are folded into one maker; makerOf then gives, for each sequence, the
// maker of each of its tracks. The makers are written first and the carried-over tracks of types 7
// to 9 after them. Makers point into the project, so it must outlive the list.
XpjTrackList exportXpjTracks(Json& projectObject, XpjExportState const& state) {
    XpjTrackList list;
    Project const& project = state.project;
    std::vector<Json> kept;
    std::map<std::string, Json> const& baseByName = state.baseTracks;
    if (Json const* tracks = member(projectObject, "tracks"); tracks && (tracks->is_array() || tracks->is_object()))
        for (Json const& t : *tracks)
            if (isKind789(trackProgramType(t))) {
                kept.push_back(t);
                list.keptNames.insert(jsonString(t, "name", ""));
            }
    // Starting from the carried-over names prevents a maker from taking one of them.
    std::set<std::string> used = list.keptNames;
    for (Sequence const& s : project.sequences) {
        std::vector<int> of;
        int n = 0;
        for (Track const& t : s.tracks) {
            ++n;
            std::string name = t.name;
            // Numbered by position in the sequence: the third unnamed track is "Track 03", the
            // twelfth "Track 12".
            if (name.empty())
                name = std::string("Track ") + (n <= 9 ? "0" : "") + std::to_string(n);
            int found = -1;
            // Matches on the wanted name, not the unique one. If "Bass" exists with programs 1 and
            // 5, the second maker is named "Bass 2"; a later sequence's "Bass" with program 5
            // still finds it because `wanted` is "Bass".
            for (std::size_t i = 0; i < list.makers.size(); ++i)
                if (list.makers[i].wanted == name && list.makers[i].program == t.program) {
                    found = static_cast<int>(i);
                    break;
                }
            if (found < 0) {
                std::string unique = name;
                for (int c = 2; used.count(unique); ++c)
                    unique = name + " " + std::to_string(c);
                used.insert(unique);
                // The first track met stands for the maker: its position, routing, colour and
                // length are the ones written, whatever the same track has in later sequences.
                list.makers.push_back({unique, name, t.program, &t, n - 1, {}});
                found = static_cast<int>(list.makers.size()) - 1;
            }
            of.push_back(found);
        }
        list.makerOf.push_back(std::move(of));
    }

    Json out = Json::array();
    std::map<std::uint32_t, Json> programs;
    // A program's tree is large: the track that uses it last takes it.
    std::map<std::uint32_t, int> programUses;
    for (XpjTrackList::Maker const& m : list.makers)
        ++programUses[m.program];
    for (XpjTrackList::Maker& m : list.makers) {
        // A track already in the base under this name is the starting point, so members not
        // written below survive; otherwise the template is.
        auto base = baseByName.find(m.name);
        Json const& start = base != baseByName.end() ? base->second : state.templates.track;
        Json t;
        if (start.is_object()) {
            // Its program is replaced below: not copied first.
            t = Json::object();
            for (auto it = start.begin(); it != start.end(); ++it)
                if (it.key() != "program")
                    t.emplace(it.key(), it.value());
        } else {
            t = start;
        }
        t["name"] = m.name;
        Program const* program = project.findProgram(m.program);
        // Each program is built once, under the name of the first maker using it, and shared by
        // the others through the map.
        auto built = programs.find(m.program);
        if (built == programs.end())
            built = programs.emplace(m.program, xpjProgram(state, program, m.name)).first;
        // The counts were completed in the loop before this one, so reaching 0 means that no later
        // maker needs the tree and it can be moved.
        if (--programUses[m.program] == 0)
            t["program"] = std::move(built->second);
        else
            t["program"] = built->second;
        // Runs once the new program is in place, since the test looks into it. The channel is
        // chosen by the track's position in the sequence that first brought it, and positions from
        // 128 on write none.
        if (t["program"].is_object() && t["program"].contains("mixable") && m.position < 128)
            trackChannelToStock(t, project.channels[static_cast<std::size_t>(m.position)]);

        Track const& mt = *m.track;
        Json route = t.contains("midiOutputRoute") && t["midiOutputRoute"].is_object() ? t["midiOutputRoute"]
                                                                                      : Json::object();
        Json port = route.contains("outputPort") && route["outputPort"].is_object() ? route["outputPort"]
                                                                                   : Json::object();
        std::string const portText = mt.midiPort < 0 ? "<none>" : mt.midiPort == 2 ? "USB MIDI Port" : "External MIDI";
        // The device id stays as long as the port's name does; with another name it is cleared, as
        // it belonged to the old port.
        if (port.value("deviceName", std::string()) != portText)
            port["deviceId"] = "";
        port["deviceName"] = portText;
        port["type"] = 1;
        port["os"] = "Linux";
        route["outputPort"] = std::move(port);
        // Back to counting from 0: channel 10 is written as 9. 16, for all channels, needs both
        // midiAll and midiCh at 1, as the import sets them.
        route["outputChannel"] = mt.midiAll && mt.midiCh == 1 ? 16 : std::clamp(mt.midiCh, 1, 16) - 1;
        t["midiOutputRoute"] = std::move(route);
        // With that value nothing is written, and the colour from the base or the template
        // remains.
        if (mt.colour != 0xFF000000u)
            t["colour"] = mt.colour & 0xFFFFFFu;
        // A length of 0 counts as following the sequence, matching the import, which takes over a
        // length above 0 alone.
        bool const follows = mt.lenFollows || mt.len == 0;
        t["lengthFollowsSequenceLength"] = follows;
        t["length"] = follows ? std::uint64_t{0} : mt.len;

        Json samples = Json::array();
        if (program) {
            std::set<std::uint32_t> listed;
            auto addLayers = [&](Pad const& pad) {
                for (Layer const& l : pad.layers) {
                    // Sample 0 is no sample, and `listed` lets each one in once per track, in the
                    // order of first use.
                    if (l.sample == 0 || !listed.insert(l.sample).second)
                        continue;
                    Sample const* s = project.findSample(l.sample);
                    auto stem = state.stems.find(l.sample);
                    if (!s || stem == state.stems.end())
                        continue;
                    // The empty iterator merely gives the expression a value when there are no
                    // kept entries; `hasKept` tests the pointer first, so it is never compared.
                    auto keptEntry = state.keptEntries ? state.keptEntries->find(l.sample) : decltype(state.keptEntries->end()){};
                    bool const hasKept = state.keptEntries && keptEntry != state.keptEntries->end();
                    samples.push_back(hasKept ? xpjSampleEntry(keptEntry->second, true, *s, stem->second)
                                              : xpjSampleEntry(state.templates.sample, false, *s, stem->second));
                }
            };
            if (program->type == ProgramType::Keygroup)
                for (Keygroup const& k : program->keygroups)
                    addLayers(k);
            else
                for (std::size_t i = 0; i < Program::kPads; ++i)
                    addLayers(program->pads[i]);
        }
        t["samples"] = std::move(samples);

        // Read from the program just written and not from the model, so that the clips' note
        // numbers agree with the pad map in the same file. Pads the map does not cover get 36 plus
        // their index: pad 4 gives 40. The clamp keeps the value within an int.
        m.padNote.resize(128);
        Json const* pnm = member(t["program"], "padNoteMap");
        Json const* nfp = pnm ? member(*pnm, "noteForPad") : nullptr;
        for (int i = 0; i < 128; ++i) {
            m.padNote[static_cast<std::size_t>(i)] = 36 + i;
            if (Json const* v = nfp ? member(*nfp, ("value" + std::to_string(i)).c_str()) : nullptr; v && v->is_number())
                m.padNote[static_cast<std::size_t>(i)] =
                    static_cast<int>(std::trunc(std::clamp(v->get<double>(), -2e9, 2e9)));
        }
        out.push_back(std::move(t));
    }
    for (Json& k : kept)
        out.push_back(std::move(k));
    // Holds the names of all written tracks, carried-over ones included, in sorted order. The clip
    // maps and the transport map are both laid out by it.
    for (Json const& t : out)
        list.sortedNames.push_back(jsonString(t, "name", ""));
    std::sort(list.sortedNames.begin(), list.sortedNames.end());
    projectObject["tracks"] = std::move(out);

    // The template is a copy of some real note, so its modifiers, probability and ratchet are
    // neutralised; otherwise new notes would inherit them. Members it does not have are not added
    // inside "note".
    list.noteTemplate = state.templates.noteEvent;
    if (list.noteTemplate.is_object()) {
        list.noteTemplate["muted"] = false;
        list.noteTemplate["invented"] = false;
        list.noteTemplate["selected"] = false;
        if (Json* n = list.noteTemplate.contains("note") ? &list.noteTemplate["note"] : nullptr; n && n->is_object()) {
            if (n->contains("probability"))
                (*n)["probability"] = 100;
            if (n->contains("ratchet"))
                (*n)["ratchet"] = 1;
            for (int i = 0; i < 16; ++i)
                if (std::string const key = "modifierActiveState" + std::to_string(i); n->contains(key))
                    (*n)[key] = false;
        }
    }
    // Built last, so that the stencil carries the neutralised values and gives the same notes as
    // noteEventJson does with this template.
    list.stencil = std::make_shared<XpjNoteStencil const>(list.noteTemplate);
    return list;
}

// Rebuilds "sequences" from the project, with base entries as the starting point. `list` must come
// from exportXpjTracks on the same project: makerOf is indexed by sequence position and in turn by
// track position. Entries are keyed afresh from 0 in project order.
void exportXpjSequences(Json& projectObject, XpjExportState const& state, XpjTrackList const& list) {
    Project const& project = state.project;
    std::map<std::int64_t, Json*> byKey;
    // The list is replaced whole: its entries are moved out on their last use.
    Json base = projectObject.contains("sequences") ? std::move(projectObject["sequences"]) : Json();
    // byKey points into `base`, which must stay alive and keep its size to the end of the
    // function. An entry without a key goes under -1, which is never looked up.
    if (base.is_array() || base.is_object())
        for (Json& e : base)
            if (e.is_object())
                if (auto v = e.find("value"); v != e.end())
                    byKey[strictInt(e, "key", -1)] = &*v;
    std::map<std::string, int> nameCount;  // a name given twice copies its clip
    for (std::string const& n : list.sortedNames)
        ++nameCount[n];
    // Counts how often each base entry will be asked for, so that it can be moved on the last use
    // and copied before. The key has to be worked out just as `lookup` is below.
    std::map<std::int64_t, int> usesLeft;
    {
        std::size_t q = 0;
        for (Sequence const& s : project.sequences)
            ++usesLeft[state.keptBase ? s.loadIndex : static_cast<std::int64_t>(q++)];
    }

    std::shared_ptr<XpjNoteStencil const> const stencil =
        list.stencil ? list.stencil : std::make_shared<XpjNoteStencil const>(list.noteTemplate);
    Json out = Json::array();
    std::size_t p = 0;
    for (Sequence const& s : project.sequences) {
        // With a kept base a sequence goes by the key it was loaded under, otherwise by its
        // position. A negative key finds nothing and leads to the template.
        std::int64_t const lookup = state.keptBase ? s.loadIndex : static_cast<std::int64_t>(p);
        auto found = lookup >= 0 ? byKey.find(lookup) : byKey.end();
        Json o;
        if (found == byKey.end())
            o = state.templates.sequence;
        else if (--usesLeft[lookup] == 0)
            o = std::move(*found->second);
        else
            o = *found->second;
        // The start of the bar after the last one, which is the sequence's full length.
        std::uint32_t const length = barStart(s, s.bars);
        o["name"] = s.name;
        o["bpm"] = s.bpm > 0 ? s.bpm : project.bpm;
        o["lengthBars"] = static_cast<unsigned>(s.bars);
        o["lengthPulses"] = length;
        o["loop"] = s.loop;
        o["loopStartBar"] = s.loopStart;
        o["loopEndBar"] = s.loopEnd;
        o["loopStartPulses"] = barStart(s, s.loopStart);
        o["loopEndPulses"] = barStart(s, s.loopEnd);
        Json sigs = Json::array({timeSignatureJson(s.num, s.den, 0)});
        for (SigChange const& c : s.tsig)
            sigs.push_back(timeSignatureJson(c.num, c.den, c.bar));
        o["timeSignatureTrack"] = Json{{"timeSignatures", std::move(sigs)}};

        Json sel = o.contains("seqEventList") && o["seqEventList"].is_object() ? o["seqEventList"] : Json::object();
        Json events = Json::array();
        // Other sequence events are carried over. The tempo events are dropped because s.tempo,
        // written next, replaces them all; keeping them would double each change.
        if (sel.contains("events") && sel["events"].is_array())
            for (Json const& e : sel["events"])
                if (!isTempoEvent(e))
                    events.push_back(e);
        for (TempoChange const& tc : s.tempo) {
            Json e;
            std::string const& text = tc.stock.str();
            bool ok = false;
            if (!text.empty()) {
                Json parsed;
                ok = parseXpjJson(text.data(), text.data() + text.size(), parsed, nullptr) && parsed.is_object() &&
                     !parsed.empty();
                if (ok)
                    e = std::move(parsed);
            }
            // A change that has no record, or one that does not parse to a filled object, starts
            // from a plain event.
            if (!ok)
                e = Json{{"version", 2}, {"type", 0}, {"channel", 0}, {"selected", false}, {"muted", false},
                         {"invented", false}};
            e["time"] = tc.t;
            e["type"] = 0;
            // The inverse of the import: 120 bpm gives 100 / 979, about 0.102. Tempos outside 20
            // to 999 end at 0 or 1.
            e["automation"] = Json{{"note", 256},
                                   {"value", std::clamp((tc.bpm - 20.0) / 979.0, 0.0, 1.0)},
                                   {"parameter", kTempoParameter}};
            events.push_back(std::move(e));
        }
        // Carried-over and tempo events were gathered one lot after the other, so they have to be
        // put in order of time; at equal times the carried-over ones come first.
        sortByTime(events);
        sel["events"] = std::move(events);
        if (!sel.contains("numFilterTypes"))
            sel["numFilterTypes"] = 30;
        o["seqEventList"] = std::move(sel);

        std::map<std::string, Json*> clipOf;
        // Moved out of `o` because "trackClipMaps" is replaced below while clipOf still points
        // into the old clips. `maps` has to live until the loop over the names is done.
        Json maps = o.contains("trackClipMaps") ? std::move(o["trackClipMaps"]) : Json();
        if (maps.is_array() && !maps.empty() && (maps[0].is_array() || maps[0].is_object()))
            for (Json& e : maps[0])
                if (e.is_object())
                    if (auto v = e.find("value"); v != e.end())
                        clipOf[jsonString(e, "key", "")] = &*v;
        // The later of two tracks mapping to one maker track gives the events.
        std::map<int, Track const*> trackOf;
        // One maker index for each track of this sequence, in the same order as s.tracks.
        std::vector<int> const& makers = list.makerOf[p];
        for (std::size_t i = 0; i < s.tracks.size(); ++i)
            trackOf[makers[i]] = &s.tracks[i];
        std::map<std::string, int> makerByName;
        for (std::size_t i = 0; i < list.makers.size(); ++i)
            makerByName[list.makers[i].name] = static_cast<int>(i);
        Json clips = Json::array();
        // Each sequence gets a clip for each written track name, even if it has no such track
        // itself; such a clip comes out with an empty event list.
        for (std::string const& name : list.sortedNames) {
            auto c = clipOf.find(name);
            bool const hadClip = c != clipOf.end();
            Json clip = !hadClip ? state.templates.clip
                        : nameCount[name] == 1 ? std::move(*c->second)
                                               : *c->second;
            clip["name"] = name;
            clip["startPulses"] = 0;
            clip["endPulses"] = length;
            clip["loopStartPulses"] = 0;
            clip["loopEndPulses"] = length;
            // A carried-over track keeps the events of its old clip. In other cases the list is
            // replaced, starting from empty, so events of a track no longer in the sequence do not
            // linger.
            if (!(list.keptNames.count(name) && hadClip)) {
                Json events = Json::array();
                auto mk = makerByName.find(name);
                if (mk != makerByName.end())
                    if (auto t = trackOf.find(mk->second); t != trackOf.end()) {
                        std::vector<int> const& padNote = list.makers[static_cast<std::size_t>(mk->second)].padNote;
                        bool const pitched = xpjTrackPitched(project, *t->second);
                        if (state.pieces) {
                            // Written when the printer reaches them, straight into the file.
                            auto clipEvents = std::make_shared<ClipEvents const>(*t->second, padNote, pitched,
                                                                                 list.noteTemplate, stencil);
                            events = state.pieces->later([clipEvents](XpjTextOut& out) { clipEvents->write(out); });
                        } else {
                            events = exportXpjClip(*t->second, padNote, pitched, list.noteTemplate);
                        }
                    }
                clip["eventList"]["events"] = std::move(events);
            }
            clips.push_back(Json{{"key", name}, {"value", std::move(clip)}});
        }
        // The clip list is wrapped in an outer array of one element, the shape importXpjSequences
        // reads.
        o["trackClipMaps"] = Json::array({std::move(clips)});
        out.push_back(Json{{"key", p}, {"value", std::move(o)}});
        ++p;
    }
    projectObject["sequences"] = std::move(out);
}

// Lays the transport map out anew, with an entry for each name in sortedNames, so it must run
// after exportXpjTracks. Values are taken over by track name, and entries of tracks no longer
// written disappear. A project without the map is left as it is.
void exportXpjClipTransport(Json& projectObject, XpjTrackList const& list) {
    if (!projectObject.is_object() || !projectObject.contains("clipPlayerData"))
        return;
    Json& cpd = projectObject["clipPlayerData"];
    if (!cpd.is_object() || !cpd.contains("trackClipTransportMap"))
        return;
    std::map<std::string, Json> existing;
    Json const& map = cpd["trackClipTransportMap"];
    // An entry without "value" is stored as null, which the loop below treats like a missing one
    // and gives the default of key 0 and value 0.
    if (map.is_array() || map.is_object())
        for (Json const& e : map)
            existing[jsonString(e, "key", "")] = e.is_object() && e.contains("value") ? e["value"] : Json();
    Json out = Json::array();
    for (std::string const& name : list.sortedNames) {
        auto it = existing.find(name);
        Json v = it != existing.end() && !it->second.is_null() ? it->second
                                                               : Json::array({Json{{"key", 0}, {"value", 0}}});
        out.push_back(Json{{"key", name}, {"value", std::move(v)}});
    }
    cpd["trackClipTransportMap"] = std::move(out);
}

}  // namespace orvl
