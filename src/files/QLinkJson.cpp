/*
 * Turns the slot array into JSON and back, as a value tree, as text, or wrapped with a bank mask.
 * All output passes through writeQLinks, and all input through qlinksFromJson, which maps each
 * element's position to a slot. That reader changes slots as it goes, so the two text readers hand
 * it a copy and assign the result only once everything has been read.
 */
#include "files/QLinkJson.h"

#include <algorithm>

#include "files/ProjectJsonFields.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"

namespace orvl {

using namespace jsonread;

namespace {

// Keys must stay in ascending byte order, as JsonText demands, so a new one goes in at its sorted
// place. "t" is written for every slot; a negative pad or trk is left out.
void writeSlot(JsonText& w, QLinkSlot const& q) {
    w.beginObject();
    memberUnlessDefault(w, "fx", q.fx, QLinkSlot::kFx);
    memberUnlessDefault(w, "hi", q.hi, QLinkSlot::kHi);
    memberUnlessDefault(w, "idx", q.idx, QLinkSlot::kIdx);
    memberUnlessDefault(w, "lo", q.lo, QLinkSlot::kLo);
    memberUnlessDefault(w, "on", q.on, QLinkSlot::kOn);
    if (q.pad >= 0)
        w.member("pad", q.pad);
    memberUnlessDefault(w, "set", q.set, QLinkSlot::kSet);
    w.member("t", q.t);
    if (q.trk >= 0)
        w.member("trk", q.trk);
    w.endObject();
}

QLinkSlot slotFromJson(Json const& o) {
    QLinkSlot q;
    q.t = read(o, "t", QLinkSlot::kT);
    q.on = read(o, "on", QLinkSlot::kOn);
    q.pad = read(o, "pad", QLinkSlot::kPad);  // any negative number: not fixed
    q.trk = read(o, "trk", QLinkSlot::kTrk);
    q.idx = read(o, "idx", QLinkSlot::kIdx);
    q.fx = read(o, "fx", QLinkSlot::kFx);
    q.set = read(o, "set", QLinkSlot::kSet);
    q.lo = read(o, "lo", QLinkSlot::kLo);
    q.hi = read(o, "hi", QLinkSlot::kHi);
    return q;
}

// Slot of element i in an array of n elements.
int slotOf(std::size_t i, std::size_t n) {
    // Any other length maps one to one. With 26 elements, 8 lands in slot 9, 11 in slot 13 and 25
    // in slot 31: controls 0 and 4 of the later banks are skipped.
    if (n != 26 || i < 8)
        return static_cast<int>(i);
    // The 26-element form: bank 1 whole, then the six knob slots of banks 2 to 4.
    std::size_t const c = (i - 8) % 6;
    std::size_t const bank = std::min<std::size_t>((i - 8) / 6 + 1, 9);
    std::size_t const control = c < 3 ? 1 + c : 5 + (c - 3);
    return static_cast<int>(bank * 8 + control);
}

}  // namespace

void writeQLinks(JsonText& w, QLinkSlots const& slots) {
    w.beginArray();
    for (QLinkSlot const& q : slots)
        writeSlot(w, q);
    w.endArray();
}

nlohmann::json qlinksToJson(QLinkSlots const& slots) {
    return jsonOf([&](JsonText& w) { writeQLinks(w, slots); });
}

void qlinksFromJson(Json const& array, QLinkSlots& slots) {
    if (!array.isArray())
        return;
    std::size_t const n = array.size();
    for (std::size_t i = 0; i < n; ++i) {
        int const slot = slotOf(i, n);
        // Slots rise with i, so the first one past the end finishes the loop.
        if (slot >= kQLinkSlots)
            break;
        // An object replaces its whole slot, with absent keys not taken from the old one; any
        // other element leaves the slot as it was.
        if (array[i].isObject())
            slots[static_cast<std::size_t>(slot)] = slotFromJson(array[i]);
    }
    if (n == 8 || n == 26) {
        // The older forms hold controls 0 and 4 for the first bank only, so its values are copied
        // to every later bank. This must follow the loop, which fills slots 0 and 4.
        for (int bank = 1; bank < kQLinkBanks; ++bank) {
            slots[static_cast<std::size_t>(bank * 8)] = slots[0];
            slots[static_cast<std::size_t>(bank * 8 + 4)] = slots[4];
        }
    }
}

std::string qlinksToJsonText(QLinkSlots const& slots) {
    std::string text;
    JsonText w(text, JsonText::NonFinite::Zero);
    writeQLinks(w, slots);
    return text;
}

bool qlinksFromJsonText(std::string const& text, QLinkSlots& slots) {
    QLinkSlots read = slots;
    try {
        JsonDoc const doc(text);
        if (!doc.root().isArray())
            return false;
        qlinksFromJson(doc.root(), read);
    } catch (std::exception const&) {
        return false;
    }
    slots = read;
    return true;
}

std::string qlinkDefaultToJsonText(QLinkSlots const& slots, std::uint16_t banksOn) {
    std::string text;
    JsonText w(text, JsonText::NonFinite::Zero);
    // Bits 1 to 9 are kept and bit 0 is forced on: 0xFC04 is stored as 5.
    w.beginObject().member("banksOn", (banksOn & 0x3FEu) | 1u).key("qlinks");
    writeQLinks(w, slots);
    w.endObject();
    return text;
}

bool qlinkDefaultFromJsonText(std::string const& text, QLinkSlots& slots, std::uint16_t& banksOn) {
    QLinkSlots read = slots;
    std::uint16_t mask = 0;
    try {
        JsonDoc const doc(text);
        Json const& j = doc.root();
        // Two layouts are accepted: an object with "qlinks" and an optional "banksOn", or the bare
        // array. Without an integer mask, the mask is worked out from the slots just read.
        if (j.isObject()) {
            Json const* list = j.member("qlinks");
            if (!list || !list->isArray())
                return false;
            qlinksFromJson(*list, read);
            Json const* stored = j.member("banksOn");
            if (stored && stored->isInteger())
                mask = static_cast<std::uint16_t>((number<std::uint32_t>(*stored, 1) & 0x3FEu) | 1u);
            else
                mask = qlinkBanksInUse(read);
        } else if (j.isArray()) {
            qlinksFromJson(j, read);
            mask = qlinkBanksInUse(read);
        } else {
            return false;
        }
    } catch (std::exception const&) {
        return false;
    }
    slots = read;
    banksOn = mask;
    return true;
}

std::uint16_t qlinkBanksInUse(QLinkSlots const& slots) {
    QLinkSlots const fresh = defaultQLinks();
    std::uint16_t mask = 1;
    for (int bank = 1; bank < kQLinkBanks; ++bank) {
        for (int k = 0; k < 8; ++k) {
            auto const i = static_cast<std::size_t>(bank * 8 + k);
            QLinkSlot const& a = slots[i];
            QLinkSlot const& b = fresh[i];
            // Compares every field that slotFromJson reads, so a field added there belongs here
            // too. A slot that is on counts whatever the default says. A change in slot 13 alone
            // gives mask 3.
            if (a.t != b.t || a.pad != b.pad || a.trk != b.trk || a.idx != b.idx || a.fx != b.fx || a.set != b.set ||
                a.lo != b.lo || a.hi != b.hi || a.on) {
                mask = static_cast<std::uint16_t>(mask | (1u << bank));
                break;
            }
        }
    }
    return mask;
}

}  // namespace orvl
