/*
 * Writes a sequence with its tracks, notes, automation, tempo and signature changes as JSON, and
 * builds one back from a parsed tree. writeSequence serves both sequenceToJson and
 * sequenceToJsonText and calls down through writeTrack to writeNote and writeAuto; members are
 * written in ascending key order because JsonText asserts it. Reading mirrors this from
 * sequenceFromJson down to noteFromJson and autoFromJson, limiting values on the way and sorting
 * automation and tempo by tick. The thread's tCompareText flag changes what writeTrack puts out,
 * so it must be clear when a full document is written.
 */
#include "files/ProjectJsonSequences.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "files/ProjectJsonFields.h"
#include "files/ProjectJsonLimits.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"

namespace orvl {

using namespace jsonread;

// One flag for each thread, so building a compare text here does not shorten a document being
// written on another thread.
thread_local bool tCompareText = false;

namespace {

// The kept record of an event, when it is a JSON object.
void writeExtra(JsonText& w, SharedText const& x) {
    if (x.empty())
        return;
    // Imported records are nearly always stored as the library prints them:
    // copy those through instead of reading and printing each again.
    if (isCompactJsonObject(x.str(), doclimits::kExtraDepth)) {
        w.key("x").verbatim(x.str());
        return;
    }
    // Slower path for text in another layout, such as {"a": 1} with its space. Text that does not
    // parse leaves the "x" key out, so the document around it stays valid JSON.
    JsonDoc parsed;
    try {
        parsed.parse(x.str());
    } catch (JsonSyntaxError const&) {
        return;
    }
    // The library's tree is built only after kind and depth have passed. Printing that tree sorts
    // the keys and drops the spaces.
    if (parsed.root().isObject() && nestingDepth(parsed.root(), doclimits::kExtraDepth) <= doclimits::kExtraDepth)
        w.key("x").json(nlohmann::json::parse(x.str()));
}

// A missing record, one that is not an object and one nested too deeply all give an empty text,
// which writeExtra later skips; none of them stops the read.
SharedText readExtra(Json const* x) {
    if (!x || !x->isObject() || nestingDepth(*x, doclimits::kExtraDepth) > doclimits::kExtraDepth)
        return {};
    // Records kept by the program stand in the printer's form already.
    if (std::string_view const text = x->text(); !text.empty() && isCompactJsonObject(text, doclimits::kExtraDepth))
        return SharedText(text);
    return SharedText(compactText(*x));
}

// Fields that hold no setting are left out to keep notes short. For at, co and de a negative
// number means unset while 0 is a real value and is written; a NaN fails the same test and is left
// out too. A new field must go in at its sorted place.
void writeNote(JsonText& w, NoteEvent const& n) {
    w.beginObject();
    if (n.at >= 0.0f)
        w.member("at", n.at);
    if (n.co >= 0.0f)
        w.member("co", n.co);
    w.member("d", n.d);
    if (n.de >= 0.0f)
        w.member("de", n.de);
    w.member("n", n.n);
    memberUnlessDefault(w, "pr", n.pr, NoteEvent::kPr);
    if (n.ra > 1)
        w.member("ra", n.ra);
    if (n.sl >= 0)
        w.member("sl", n.sl);
    w.member("t", n.t);
    memberUnlessDefault(w, "tu", n.tu, NoteEvent::kTu);
    w.member("v", n.v);
    writeExtra(w, n.x);
    w.endObject();
}

void writeAuto(JsonText& w, AutoEvent const& e) {
    w.beginObject();
    memberUnlessDefault(w, "inv", e.inv, AutoEvent::kInv);
    w.member("p", e.p).member("t", e.t).member("tg", e.tg).member("ty", e.ty).member("v", e.v);
    writeExtra(w, e.x);
    w.endObject();
}

void writeTrack(JsonText& w, Track const& t) {
    w.beginObject().key("auto");
    // With the flag set a list shrinks to its length: a track with 300 notes gives "events":300.
    // Editing a note without adding or removing one therefore leaves this part of the text
    // unchanged.
    if (tCompareText) {
        w.value(t.automation.size());
    } else {
        w.beginArray();
        for (AutoEvent const& e : t.automation)
            writeAuto(w, e);
        w.endArray();
    }
    w.member("colour", t.colour).key("events");
    if (tCompareText) {
        w.value(t.events.size());
    } else {
        w.beginArray();
        for (NoteEvent const& n : t.events)
            writeNote(w, n);
        w.endArray();
    }
    w.member("flex", t.flex).member("len", t.len).member("lenFollows", t.lenFollows).member("level", t.level);
    w.member("midiAll", t.midiAll).member("midiCh", t.midiCh);
    // Written only when true; the reader takes a missing key as false.
    if (t.midiLastPad)
        w.member("midiLastPad", true);
    w.member("midiPort", t.midiPort).member("mute", t.mute).member("name", t.name).member("pan", t.pan);
    w.member("program", t.program).member("solo", t.solo).member("type", t.type).endObject();
}


// Events are the bulk of a document: their keys are read in the order they
// are written, which makes each look-up one step.
// A note's key as its place in noteFromJson's list, -1 for any other key.
int noteKey(std::string_view k) {
    // These numbers are positions in kKeys and in the array m of noteFromJson. Adding a key in
    // sorted order moves every later position, so all three places must change together.
    if (k.size() == 1) {
        switch (k[0]) {
            case 'd': return 2;
            case 'n': return 4;
            case 't': return 8;
            case 'v': return 10;
            case 'x': return 11;
            default: return -1;
        }
    }
    if (k.size() != 2)
        return -1;
    switch (k[0]) {
        case 'a': return k[1] == 't' ? 0 : -1;
        case 'c': return k[1] == 'o' ? 1 : -1;
        case 'd': return k[1] == 'e' ? 3 : -1;
        case 'p': return k[1] == 'r' ? 5 : -1;
        case 'r': return k[1] == 'a' ? 6 : -1;
        case 's': return k[1] == 'l' ? 7 : -1;
        case 't': return k[1] == 'u' ? 9 : -1;
        default: return -1;
    }
}

// Works in two passes: find the members, then convert them from m by position. Unknown keys are
// passed over. trackFromJson has already made sure that the value is an object.
NoteEvent noteFromJson(Json const& o) {
    static constexpr std::array<std::string_view, 12> kKeys = {"at", "co", "d",  "de", "n", "pr",
                                                               "ra", "sl", "t",  "tu", "v", "x"};
    static_assert(inByteOrder(kKeys));
    // Left uninitialised here. The single walk stores only the keys it meets, so it must clear the
    // array first, or an absent key would leave a stray pointer.
    std::array<Json const*, 12> m;
    if (o.isObject() && o.ascending()) {
        // Notes are the bulk of a document: the writer's form (each key once)
        // is read in one walk, each key placed by its letters.
        m.fill(nullptr);
        for (Json const& member : o)
            if (int const k = noteKey(member.key()); k >= 0)
                m[static_cast<std::size_t>(k)] = &member;
    } else {
        findMembers(o, kKeys, m);
    }
    NoteEvent n;
    n.at = readFound(m[0], "at", NoteEvent::kUnset);
    n.co = readFound(m[1], "co", NoteEvent::kUnset);
    n.d = getFound<std::uint32_t>(m[2], "d", 0);
    n.de = readFound(m[3], "de", NoteEvent::kUnset);
    // Pad and note numbers run 0 to 127; a drum track's note indexes the pads.
    n.n = getClampedFound<std::uint16_t>(m[4], 0, 0, doclimits::kPads - 1);
    n.pr = readFound(m[5], "pr", NoteEvent::kPr);
    n.ra = readFound(m[6], "ra", NoteEvent::kRa);
    // Every negative slice means none (what a writer leaves out), and so does one past the type.
    std::int32_t const slice = getClampedFound<std::int32_t>(m[7], NoteEvent::kSl.def, INT32_MIN, INT32_MAX);
    // The range is tested on the 32-bit value, before narrowing. Cast directly, 70000 would wrap
    // to 4464 and pass for a real slice; here it becomes the default.
    n.sl = slice >= 0 && slice <= INT16_MAX ? static_cast<std::int16_t>(slice) : NoteEvent::kSl.def;
    n.t = getFound<std::uint32_t>(m[8], "t", 0);
    n.tu = readFound(m[9], "tu", NoteEvent::kTu);
    n.v = readFound(m[10], "v", NoteEvent::kV);
    n.x = readExtra(m[11]);
    return n;
}

AutoEvent autoFromJson(Json const& o) {
    static constexpr std::array<std::string_view, 7> kKeys = {"inv", "p", "t", "tg", "ty", "v", "x"};
    static_assert(inByteOrder(kKeys));
    std::array<Json const*, 7> m;
    findMembers(o, kKeys, m);
    AutoEvent e;
    e.inv = readFound(m[0], "inv", AutoEvent::kInv);
    e.p = getFound<std::uint32_t>(m[1], "p", 0);
    e.t = getFound<std::uint32_t>(m[2], "t", 0);
    // A target outside the pads falls back to the default instead of the nearest pad, so 128 does
    // not turn into an event for pad 127.
    std::int32_t const target = getClampedFound<std::int32_t>(m[3], AutoEvent::kTg.def, INT32_MIN, INT32_MAX);
    e.tg = target >= 0 && target < doclimits::kPads ? static_cast<std::int16_t>(target) : AutoEvent::kTg.def;
    e.ty = readFound(m[4], "ty", AutoEvent::kTy);
    e.v = readFound(m[5], "v", AutoEvent::kV);
    e.x = readExtra(m[6]);
    return e;
}

// The sort is stable because events on one tick must keep their document order: ticks 96 (first),
// 0, 96 (second) become 0, 96 (first), 96 (second).
void sortByTick(SharedList<AutoEvent>& events) {
    std::stable_sort(events.begin(), events.end(), [](AutoEvent const& a, AutoEvent const& b) { return a.t < b.t; });
}

// Builds one track, with list entries that are not objects reported through lookupError. Notes
// stay in document order; automation is sorted once the whole list is in.
Track trackFromJson(Json const& o) {
    Track t;
    t.name = getString(o, "name", "");
    t.type = get<std::int8_t>(o, "type", 0);
    // An unknown type becomes 0 and is not clamped, so 7 does not end up as type 2.
    if (t.type < 0 || t.type > 2)
        t.type = 0;
    t.program = getU32(o, "program", 0);
    t.mute = getBool(o, "mute", false);
    t.solo = getBool(o, "solo", false);
    t.level = getFloat(o, "level", 1.0f);
    t.pan = getFloat(o, "pan", 0.0f);
    // Channels count from 1, so 0 becomes 1 and 20 becomes 16. The port on the next line may also
    // be -1.
    t.midiCh = std::clamp(getIntSaturated(o, "midiCh", 1), 1, 16);
    t.midiPort = std::clamp(getIntSaturated(o, "midiPort", 0), -1, 3);
    t.midiAll = getBool(o, "midiAll", false);
    // Looked up by hand, unlike "auto" below, because the array's size is needed to reserve room
    // before the notes are added.
    if (Json const* events = find(o, "events")) {
        if (events->isArray())
            t.events.reserve(events->size());
        forEach(*events, [&](Json const& e) {
            if (!e.isObject())
                lookupError(e);
            t.events.push_back(noteFromJson(e));
        });
    }
    forEachIn(o, "auto", [&](Json const& e) {
        if (!e.isObject())
            lookupError(e);
        t.automation.push_back(autoFromJson(e));
    });
    sortByTick(t.automation);
    t.colour = getU32(o, "colour", 0xFF000000u);
    t.lenFollows = getBool(o, "lenFollows", true);
    t.len = getU64(o, "len", 0);
    t.flex = getBool(o, "flex", false);
    t.midiLastPad = getBool(o, "midiLastPad", false);
    return t;
}

}  // namespace

void writeSequence(JsonText& w, Sequence const& s) {
    w.beginObject().member("bars", s.bars).member("bpm", s.bpm).member("den", s.den).member("id", s.id);
    w.member("loop", s.loop).member("loopEnd", s.loopEnd).member("loopStart", s.loopStart).member("name", s.name);
    w.member("num", s.num);
    // Empty seqAuto, tempo and tsig lists are left out, while "tracks" is written even when empty.
    // Entries here carry no "tg" or "ty", since sequenceFromJson sets both to fixed values.
    if (!s.seqAuto.empty()) {
        w.key("seqAuto").beginArray();
        for (AutoEvent const& e : s.seqAuto)
            w.beginObject().member("inv", e.inv).member("p", e.p).member("t", e.t).member("v", e.v).endObject();
        w.endArray();
    }
    if (!s.tempo.empty()) {
        w.key("tempo").beginArray();
        for (TempoChange const& c : s.tempo) {
            w.beginObject().member("bpm", c.bpm);
            if (!c.stock.empty())
                w.member("stock", c.stock.str());
            w.member("t", c.t).endObject();
        }
        w.endArray();
    }
    w.key("tracks").beginArray();
    for (Track const& t : s.tracks)
        writeTrack(w, t);
    w.endArray();
    if (!s.tsig.empty()) {
        w.key("tsig").beginArray();
        for (SigChange const& c : s.tsig)
            w.beginObject().member("bar", c.bar).member("den", c.den).member("num", c.num).endObject();
        w.endArray();
    }
    w.endObject();
}

nlohmann::json sequenceToJson(Sequence const& s) {
    return jsonOf([&](JsonText& w) { writeSequence(w, s); });
}

std::string sequenceToJsonText(Sequence const& s) {
    std::string text;
    // Null matches what the library's printer does with NaN and infinity.
    JsonText w(text, JsonText::NonFinite::Null);
    writeSequence(w, s);
    return text;
}

// The order of reads matters: bars comes before loopEnd, which defaults to it, and the signature
// changes come before clampToRange, which limits the sequence as a whole.
Sequence sequenceFromJson(Json const& o) {
    Sequence s;
    s.id = getU32(o, "id", 0);
    s.name = getString(o, "name", "");
    // Clamped while still an int, because narrowing first could wrap: 65537 would become 1 bar
    // instead of kMaxBars.
    s.bars = static_cast<std::uint16_t>(std::clamp(getIntSaturated(o, "bars", 4), 1, static_cast<int>(kMaxBars)));
    s.bpm = getDouble(o, "bpm", 0.0);
    s.num = get<std::uint8_t>(o, "num", 4);
    s.den = getClamped<std::uint8_t>(o, "den", 4, 0, 255);  // clampToRange repairs every denominator
    s.loopStart = getU32(o, "loopStart", 0);
    // With 8 bars and no "loopEnd", the loop ends at 8.
    s.loopEnd = getU32(o, "loopEnd", s.bars);
    s.loop = getBool(o, "loop", true);

    forEachIn(o, "tsig", [&](Json const& e) {
        SigChange c;
        c.bar = getU32(e, "bar", 1);
        c.num = get<std::uint8_t>(e, "num", 4);
        c.den = getClamped<std::uint8_t>(e, "den", 4, 0, 255);
        s.tsig.push_back(c);
    });
    s.clampToRange();

    forEachIn(o, "tempo", [&](Json const& e) {
        TempoChange c;
        c.t = getU32(e, "t", 0);
        c.bpm = read(e, "bpm", TempoChange::kBpm);
        if (Json const* stock = find(e, "stock")) {
            if (!stock->isString())
                kindError(*stock, "string");
            c.stock = SharedText(stock->str());
        }
        s.tempo.push_back(std::move(c));
    });
    // Of two tempo changes on the same tick, the one listed later stays later.
    std::stable_sort(s.tempo.begin(), s.tempo.end(), [](TempoChange const& a, TempoChange const& b) { return a.t < b.t; });

    forEachIn(o, "seqAuto", [&](Json const& e) {
        AutoEvent a;
        a.t = getU32(e, "t", 0);
        a.p = getU32(e, "p", 0);
        a.v = read(e, "v", AutoEvent::kV);
        a.inv = read(e, "inv", AutoEvent::kInv);
        a.ty = 0;
        a.tg = -1;
        // Events whose parameter lies outside kFlexPattern to kFlexMode are dropped without an
        // error. Both bounds are included.
        if (a.p >= autotarget::kFlexPattern && a.p <= autotarget::kFlexMode)
            s.seqAuto.push_back(a);
    });
    sortByTick(s.seqAuto);

    forEachIn(o, "tracks", [&](Json const& e) {
        // Tested before the kind check, so entries beyond the limit are not examined and cannot
        // fail the read.
        if (s.tracks.size() >= static_cast<std::size_t>(doclimits::kTracksPerSequence))
            return false;
        if (!e.isObject())
            lookupError(e);
        s.tracks.push_back(trackFromJson(e));
        return true;
    });
    return s;
}

}  // namespace orvl
