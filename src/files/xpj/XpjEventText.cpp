/*
 * Splits a compact JSON object into views of its keys and values, prints notes by filling gaps in
 * pre-cut template text, and decides whether a note's old record still says the same as the note.
 * Reading is lazy: the object keeps only views into the caller's text, which must outlive it, and
 * a value is turned into a number or flag when asked for. Printing cuts the template once into
 * literals and slots, then each note only joins them. The unchanged test reads a record through
 * the same object and undoes the scalings that printing applies, so the two must change together.
 */
#include "files/xpj/XpjEventText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "files/xpj/XpjContainer.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// The end of the value at `p` in compact text (known JSON), no further than `end`.
char const* skipCompact(char const* p, char const* end) {
    if (p == end)
        return p;
    // Steps over a backslash together with the character after it, so an escaped quote does not
    // end the string. An unclosed string ends at `end`.
    auto skipString = [&](char const* q) {
        for (++q; q != end && *q != '"'; ++q)
            if (*q == '\\' && q + 1 != end)
                ++q;
        return q == end ? q : q + 1;
    };
    char const c = *p;
    if (c == '"')
        return skipString(p);
    if (c == '{' || c == '[') {
        int depth = 0;
        // Strings are skipped whole, so a bracket inside one never changes the depth: in {"a":"}"}
        // only the last brace brings it back to 0.
        while (p != end) {
            char const d = *p;
            if (d == '"') {
                p = skipString(p);
                continue;
            }
            ++p;
            if (d == '{' || d == '[') {
                ++depth;
            } else if ((d == '}' || d == ']') && --depth == 0) {
                return p;
            }
        }
        return p;
    }
    while (p != end && *p != ',' && *p != '}' && *p != ']')
        ++p;
    return p;
}

}  // namespace

XpjScalar XpjScalar::of(std::string_view text) {
    XpjScalar s;
    s.text = text;
    // An absent member arrives here as empty text and keeps Kind::None, which the typed readers
    // answer with their fallback.
    if (text.empty())
        return s;
    char const c = text.front();
    char const* const first = text.data();
    char const* const last = first + text.size();
    if (c == 't' || c == 'f') {
        s.kind = Kind::Bool;
        s.b = c == 't';
    } else if (c == '-' || (c >= '0' && c <= '9')) {
        // Whole numbers take the signed type only with a minus sign, else the unsigned one. One
        // too large for its 64 bits fails there and is read again as a double:
        // 18446744073709551616 becomes a Float.
        bool const whole = text.find_first_of(".eE") == std::string_view::npos;
        if (whole && c == '-' && std::from_chars(first, last, s.i).ec == std::errc()) {
            s.kind = Kind::Integer;
        } else if (whole && c != '-' && std::from_chars(first, last, s.u).ec == std::errc()) {
            s.kind = Kind::Unsigned;
        } else if (std::from_chars(first, last, s.f).ec == std::errc()) {
            s.kind = Kind::Float;
        } else {
            s.kind = Kind::Other;
        }
    } else {
        // Strings, null, objects and arrays end here; their text is still in `text`.
        s.kind = Kind::Other;
    }
    return s;
}

XpjCompactObject::XpjCompactObject(std::string_view text) { read(text.data(), text.data() + text.size(), {}, nullptr); }

XpjCompactObject::XpjCompactObject(std::string_view text, std::string_view key, XpjCompactObject& inner) {
    // `inner` may hold an earlier record, and the key may be absent or not an object, so it is
    // emptied first. Old entries may stay in its array because count_ bounds every lookup.
    inner.count_ = 0;
    inner.object_ = false;
    inner.tooLarge_ = false;
    read(text.data(), text.data() + text.size(), key, &inner);
}

char const* XpjCompactObject::read(char const* p, char const* end, std::string_view innerKey,
                                   XpjCompactObject* inner) {
    if (p == end || *p != '{')
        return nullptr;
    ++p;
    while (p != end && *p == '"') {
        // The check comes before the store, so 64 members fit and a 65th ends the reading with
        // object_ still false. The first 64 stay stored, which is why readable() has to be asked
        // before a lookup is believed.
        if (count_ == kMost) {
            tooLarge_ = true;
            return nullptr;
        }
        char const* const key = p + 1;
        char const* q = key;
        while (q != end && *q != '"')
            ++q;  // keys of compact text hold no escapes
        if (q == end || q + 1 == end || q[1] != ':')
            break;
        char const* const value = q + 2;
        std::string_view const name(key, static_cast<std::size_t>(q - key));
        // Null means that the end of the value is not known yet. An inner object that is read to
        // its end gives it at once; one that stopped short, for example with too many members,
        // leaves it null and the value is skipped as plain text, so the outer object can still be
        // read.
        p = nullptr;
        if (inner && name == innerKey && value != end && *value == '{')
            p = inner->read(value, end, {}, nullptr);
        if (!p)
            p = skipCompact(value, end);
        members_[count_++] = {name, std::string_view(value, static_cast<std::size_t>(p - value))};
        if (p == end || *p != ',')
            break;
        ++p;
    }
    object_ = true;
    return p != end && *p == '}' ? p + 1 : nullptr;
}

std::string_view XpjCompactObject::member(std::string_view key) const {
    auto const end = members_.begin() + static_cast<std::ptrdiff_t>(count_);
    // The binary search needs the members sorted by key, and they are stored in text order. Keys
    // out of order in the text would make present members look absent.
    auto it = std::lower_bound(members_.begin(), end, key, [](Member const& m, std::string_view k) { return m.key < k; });
    return it != end && it->key == key ? it->value : std::string_view();
}

std::int32_t XpjCompactObject::integer(std::string_view key, std::int32_t fallback) const {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Values outside 32 bits saturate instead of wrapping: 3000000000 gives 2147483647. Fractions
    // are cut toward zero, so -2.7 gives -2. The range is checked before each cast because casting
    // a double that does not fit is undefined.
    XpjScalar const s = scalar(key);
    switch (s.kind) {
        case XpjScalar::Kind::Unsigned: return s.u > static_cast<std::uint64_t>(hi) ? hi : static_cast<std::int32_t>(s.u);
        case XpjScalar::Kind::Integer: return s.i < lo ? lo : s.i > hi ? hi : static_cast<std::int32_t>(s.i);
        case XpjScalar::Kind::Float: {
            double const d = std::trunc(s.f);
            if (std::isnan(d))
                return fallback;
            return d <= lo ? lo : d >= hi ? hi : static_cast<std::int32_t>(d);
        }
        default: return fallback;
    }
}

double XpjCompactObject::number(std::string_view key, double fallback) const {
    XpjScalar const s = scalar(key);
    switch (s.kind) {
        case XpjScalar::Kind::Unsigned: return static_cast<double>(s.u);
        case XpjScalar::Kind::Integer: return static_cast<double>(s.i);
        case XpjScalar::Kind::Float: return s.f;
        default: return fallback;
    }
}

bool XpjCompactObject::boolean(std::string_view key, bool fallback) const {
    XpjScalar const s = scalar(key);
    return s.kind == XpjScalar::Kind::Bool ? s.b : fallback;
}

std::int64_t xpjRoundedClamp(double v, std::int64_t lo, std::int64_t hi) {
    double const r = std::round(v);
    // The negated comparisons are also true for NaN, which therefore leaves here with `lo` and
    // never reaches the cast. Halves round away from zero: 63.5 gives 64.
    if (!(r > static_cast<double>(lo)))
        return lo;
    if (!(r < static_cast<double>(hi)))
        return hi;
    return static_cast<std::int64_t>(r);
}

std::int64_t xpjPadOfNote(std::vector<int> const& table, std::int64_t note) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == note)
            return static_cast<std::int64_t>(i);
    // A note missing from the table counts pads up from note 36: 40 gives pad 4, and everything
    // below 36 gives pad 0.
    return note < 36 ? 0 : note - 36;
}

void appendXpjDouble(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "0.0";
        return;
    }
    char buf[64];
    // The library's own routine gives the shortest digits that read back as the same double and
    // keeps whole values recognisable as floats (1.0, not 1). It writes no terminator, so the
    // length comes from the returned end.
    char const* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(end - buf));
}

namespace {

template <class T>
void appendWhole(std::string& out, T v) {
    // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
    // room here.
    char buf[24];
    auto const r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// A slot's place in the printed template: a string no template holds.
std::string slotMark(int slot) { return "\x01orvl-slot-" + std::to_string(slot) + "\x01"; }

bool tuneSetOf(NoteEvent const& m) { return m.tu != NoteEvent::kTu.def; }

}  // namespace

bool XpjNoteStencil::build(Json const& noteTemplate, bool selectedModifier, Form& form) {
    if (!noteTemplate.is_object())
        return false;
    Json e = noteTemplate;
    // A missing or null "note" becomes an object on the first assignment; one of another type,
    // such as an array or a string, throws and makes the template unusable.
    try {
        // The members the export sets on a copy of the template, as it sets them.
        e["time"] = slotMark(kTime);
        e["selected"] = false;
        Json& n = e["note"];
        static constexpr std::pair<char const*, Slot> kMembers[] = {
            {"note", kNote},
            {"velocity", kVelocity},
            {"length", kLength},
            {"modifierActiveState15", kActive15},
            {"modifierValue15", kValue15},
            {"modifierActiveState0", kActive0},
            {"modifierValue0", kValue0},
            {"modifierActiveState2", kActive2},
            {"modifierValue2", kValue2},
            {"modifierActiveState7", kActive7},
            {"modifierValue7", kValue7},
            {"modifierActiveState8", kActive8},
            {"modifierValue8", kValue8},
            {"probability", kProbability},
            {"ratchet", kRatchet},
        };
        for (auto const& [key, slot] : kMembers)
            n[key] = slotMark(slot);
        // Without this slot the template's own selected modifier, if it has one, stays in the
        // literal text. That is the only difference between the two forms.
        if (selectedModifier)
            n["EnumCerealisationWrapper(selectedModifierType)"] = slotMark(kSelectedModifier);
    } catch (Json::exception const&) {
        return false;
    }
    std::string const text = printXpjJson(e);
    // Cut the text at each slot's printed mark; each must stand there once.
    std::vector<std::pair<std::size_t, Slot>> at;
    std::vector<std::size_t> lengths(kSlots, 0);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slot == kSelectedModifier && !selectedModifier)
            continue;
        // The mark is printed by the same printer as the template, so its quotes and escapes match
        // what stands in the text. The closing control character keeps the mark of slot 1 from
        // matching inside that of slot 15.
        std::string const mark = printXpjJson(Json(slotMark(slot)));
        std::size_t const found = text.find(mark);
        if (found == std::string::npos || text.find(mark, found + 1) != std::string::npos)
            return false;
        at.emplace_back(found, static_cast<Slot>(slot));
        lengths[static_cast<std::size_t>(slot)] = mark.size();
    }
    // Slots were found in enum order but must be filled in the order they stand in the text. For
    // {"a":M,"b":N} the cut below gives the literals {"a": and ,"b": and } around two slots.
    // `form` is touched only after all marks were found.
    std::sort(at.begin(), at.end());
    std::size_t from = 0;
    for (auto const& [pos, slot] : at) {
        form.literals.push_back(text.substr(from, pos - from));
        form.slots.push_back(slot);
        from = pos + lengths[slot];
    }
    form.literals.push_back(text.substr(from));
    return true;
}

XpjNoteStencil::XpjNoteStencil(Json const& noteTemplate) {
    usable_ = build(noteTemplate, false, plain_) && build(noteTemplate, true, withModifier_);
}

void XpjNoteStencil::write(std::string& out, NoteEvent const& m, std::vector<int> const& padNote, bool pitched) const {
    // Call only when usable() is true: an unusable stencil may have no literals, and the last line
    // takes the final one. Only tuning or `co` picks the form that names a selected modifier; `at`
    // and `de` alone leave the template's choice.
    bool const tuneSet = tuneSetOf(m);
    Form const& form = tuneSet || m.co >= 0 ? withModifier_ : plain_;
    auto flag = [&](bool b) { out += b ? "true" : "false"; };
    // A negative value means not set: its flag prints false and its value 0.0.
    auto modifier = [&](float v, bool active) {
        if (active)
            flag(v >= 0);
        else
            appendXpjDouble(out, v >= 0 ? static_cast<double>(v) : 0.0);
    };
    for (std::size_t i = 0; i < form.slots.size(); ++i) {
        out += form.literals[i];
        switch (form.slots[i]) {
            case kTime: appendWhole(out, m.t); break;
            // On a pitched track `n` is the note itself, otherwise an index into the pad table,
            // where a pad beyond the table prints note 36.
            case kNote:
                if (pitched)
                    appendWhole(out, m.n);
                else
                    appendWhole(out, m.n < 128 && m.n < padNote.size() ? padNote[m.n] : 36);
                break;
            case kVelocity: appendXpjDouble(out, m.v / 127.0); break;
            case kLength: appendWhole(out, std::max<std::uint32_t>(m.d, 1)); break;
            case kActive15: flag(m.sl >= 0); break;
            case kValue15: appendXpjDouble(out, m.sl >= 0 ? m.sl / 127.0 : 0.0); break;
            case kActive0: flag(tuneSet); break;
            // Tuning is centred on 0.5 with 240 units to the whole range: 12 gives 0.55, and -120
            // gives 0.0.
            case kValue0: appendXpjDouble(out, tuneSet ? m.tu / 240.0 + 0.5 : 0.5); break;
            case kActive2: modifier(m.co, true); break;
            case kValue2: modifier(m.co, false); break;
            case kActive7: modifier(m.at, true); break;
            case kValue7: modifier(m.at, false); break;
            case kActive8: modifier(m.de, true); break;
            case kValue8: modifier(m.de, false); break;
            case kProbability: appendWhole(out, static_cast<int>(m.pr)); break;
            case kRatchet: appendWhole(out, std::clamp<int>(m.ra, 1, 8)); break;
            // Tuning wins when both are set. This slot exists only in the form chosen for tuning
            // or `co`, so without tuning `co` is set.
            case kSelectedModifier: out += tuneSet ? "\"Tuning (coarse)\"" : "\"Cutoff\""; break;
            case kSlots: break;
        }
    }
    out += form.literals.back();
}

bool xpjNoteRecordUnchanged(XpjCompactObject const& record, XpjCompactObject const& n, NoteEvent const& m,
                            std::vector<int> const& padNote, bool pitched) {
    // The members the export always sets must print as they stand.
    std::string time;
    // Compared as text, not as a number: a time of 960 matches "960" but not "960.0", which would
    // print differently.
    appendWhole(time, m.t);
    if (record.member("time") != time || record.member("selected") != "false")
        return false;
    if (pitched) {
        if (n.integer("note", -1) != m.n)
            return false;
    } else if (xpjPadOfNote(padNote, n.integer("note", 60)) != m.n) {
        return false;
    }
    // Compared in the note's own steps of 1 to 127, so a finer value in the record survives: 0.79
    // * 127 is 100.33 and matches a velocity of 100.
    if (xpjRoundedClamp(n.number("velocity", 1) * 127.0, 1, 127) != m.v)
        return false;
    if (n.integer("length", 0) != static_cast<std::int64_t>(m.d))
        return false;
    // The wide bounds keep odd values apart: 2.0 reads as 254 and does not pass for 127. A flag
    // that is off reads as -1, the unset slice.
    std::int64_t const oldSlice =
        n.boolean("modifierActiveState15", false)
            ? xpjRoundedClamp(n.number("modifierValue15", 0) * 127.0, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max())
            : -1;
    if (oldSlice != m.sl)
        return false;
    bool const tuneSet = tuneSetOf(m);
    // Undoes the scaling of the printed tuning: 0.55 gives 12, within a tolerance for rounding.
    // With the flag off, the record stands only if the note has no tuning either.
    bool const writeTune = n.boolean("modifierActiveState0", false)
                               ? !(tuneSet && std::abs((n.number("modifierValue0", 0.5) - 0.5) * 240.0 - m.tu) <= 0.001)
                               : tuneSet;
    if (writeTune)
        return false;
    static constexpr std::pair<char const*, char const*> kSlots[] = {
        {"modifierActiveState2", "modifierValue2"},
        {"modifierActiveState7", "modifierValue7"},
        {"modifierActiveState8", "modifierValue8"},
    };
    // Same order as the key pairs above, since one index walks both.
    float const values[] = {m.co, m.at, m.de};
    for (std::size_t i = 0; i < 3; ++i) {
        XpjScalar const active = n.scalar(kSlots[i].first);
        // A flag of another kind fails the tree's reading: the tree decides.
        if (active.kind != XpjScalar::Kind::None && active.kind != XpjScalar::Kind::Bool)
            return false;
        bool const set = values[i] >= 0;
        if (active.kind == XpjScalar::Kind::Bool && active.b) {
            // The note holds floats and the record doubles, so equal settings differ slightly: 0.3
            // by about 0.00000001. The tolerance keeps that from counting as an edit.
            if (!set || std::abs(std::clamp(n.number(kSlots[i].second, 0), 0.0, 1.0) - values[i]) > 0.00001)
                return false;
        } else if (set) {
            return false;
        }
    }
    // A missing probability counts as 100 and a missing ratchet as 1, so a record without them
    // still matches a note with those values.
    if (std::clamp(n.integer("probability", 100), 0, 100) != m.pr)
        return false;
    return std::clamp(n.integer("ratchet", 1), 1, 8) == m.ra;
}

}  // namespace orvl
