/*
 * Writes the mixer's part of a project document and reads it back into a Project. Each writer
 * prints one root key's value, and mixerToJson gathers them with the main level and pan into a
 * root object. mixerFromJson changes the project it is given: returns, buses and output pairs are
 * matched by position, channels by the index stored in each record. Its fallback for a root
 * without "channels" takes levels and pans from the tracks, so the project's sequences must be
 * filled before it is called.
 */
#include "files/ProjectJsonMixer.h"

#include <algorithm>

#include "files/ProjectJsonFields.h"
#include "files/ProjectJsonFx.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"

namespace orvl {

using namespace jsonread;

namespace {

// A route byte: every later rule of the route clamps it, so a wider number takes the nearest end.
std::uint8_t byte(Json const& o, char const* key, int fallback) {
    return static_cast<std::uint8_t>(getClamped<std::int32_t>(o, key, fallback, 0, 255));
}

// A route's sub-output: a bus 0 to 7, an output pair 0 to 8.
std::uint8_t routeSub(std::uint8_t dest, std::uint8_t sub) { return std::min<std::uint8_t>(sub, dest == 1 ? 7 : 8); }

// Decides whether writeChannels may leave a channel out. It has to test each field that
// writeChannels prints; a field missing here would be lost whenever it is the only one changed.
bool channelIsDefault(MixChannel const& c) {
    using C = MixChannel;
    return c.level == C::kLevel.def && c.pan == C::kPan.def && c.outDest == C::kOutDest.def &&
           c.outSub == C::kOutSub.def && c.outBits == C::kOutBits.def &&
           std::all_of(c.fx.begin(), c.fx.end(), [](FxSlot const& s) { return s.empty(); }) &&
           std::all_of(c.sends.begin(), c.sends.end(), [](float s) { return s == C::kSend.def; });
}

// The compressor is stored as a bare array, so this order is its format. It must match the members
// table at the end of mixerFromJson.
std::array<float, 6> compValues(MainComp const& c) { return {c.attack, c.release, c.amount, c.inBoost, c.color, c.bypass}; }

// The elements of a mixer array that name records, with their positions.
template <class F>
void eachRecord(Json const& root, char const* key, std::size_t count, F&& f) {
    Json const* list = find(root, key);
    if (!list || !list->isArray())
        return;
    // Records past the mixer's own count are ignored; with a shorter list, the remaining entries
    // of the project are not visited and keep their values.
    std::size_t const n = std::min(list->size(), count);
    for (std::size_t k = 0; k < n; ++k)
        f(k, (*list)[k]);
}

void chainIfArray(Json const& o, std::array<FxSlot, 4>& slots) {
    if (Json const* fx = find(o, "fx"); fx && fx->isArray())
        fxChainFromJson(*fx, slots);
}

}  // namespace

void writeReturns(JsonText& w, std::array<FxReturn, 4> const& returns) {
    w.beginArray();
    for (FxReturn const& r : returns) {
        // The two slots are written one by one because writeFxChain takes only chains of four.
        // Keys follow in byte order, and an empty name is left out because the reader falls back
        // to "".
        w.beginObject().key("fx").beginArray();
        writeFxSlot(w, r.fx[0]);
        writeFxSlot(w, r.fx[1]);
        w.endArray().member("level", r.level).member("mute", r.mute);
        if (!r.name.empty())
            w.member("name", r.name);
        w.member("outBits", r.outBits).member("outDest", r.outDest).member("outSub", r.outSub).member("pan", r.pan);
        w.member("solo", r.solo).endObject();
    }
    w.endArray();
}

// Default channels are left out, so each record carries its index: if only channels 0 and 5
// differ, the array holds two objects with "i" 0 and 5. With no changes the array is empty but
// still written, because mixerFromJson takes a missing "channels" as the sign of an older
// document.
void writeChannels(JsonText& w, std::array<MixChannel, 128> const& channels) {
    w.beginArray();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        MixChannel const& c = channels[i];
        if (channelIsDefault(c))
            continue;
        w.beginObject().key("fx");
        writeFxChain(w, c.fx);
        w.member("i", i).member("level", c.level).member("outBits", c.outBits).member("outDest", c.outDest);
        w.member("outSub", c.outSub).member("pan", c.pan).key("sends").array(c.sends);
        w.endObject();
    }
    w.endArray();
}

void writeBuses(JsonText& w, std::array<MixBus, 8> const& buses) {
    w.beginArray();
    // Buses have no index key, so all of them are written, defaults included, and the position
    // tells which is which.
    for (MixBus const& b : buses) {
        w.beginObject().key("fx");
        writeFxChain(w, b.fx);
        w.member("level", b.level).member("mute", b.mute);
        if (!b.name.empty())
            w.member("name", b.name);
        w.member("outBits", b.outBits).member("outSub", b.outSub).member("pan", b.pan).member("solo", b.solo);
        w.endObject();
    }
    w.endArray();
}

void writeUsbOuts(JsonText& w, std::array<MixOut, 8> const& outs) {
    w.beginArray();
    for (MixOut const& o : outs) {
        w.beginObject().key("fx");
        writeFxChain(w, o.fx);
        w.member("level", o.level).member("pan", o.pan).endObject();
    }
    w.endArray();
}

void writeMainComp(JsonText& w, MainComp const& c) { w.array(compValues(c)); }

// Builds the mixer as an object of its own, then copies its members one by one, so other keys
// already in the root stay and only those of the same name are replaced.
void mixerToJson(Project const& p, nlohmann::json& root) {
    nlohmann::json const mixer = jsonOf([&](JsonText& w) {
        w.beginObject().key("buses");
        writeBuses(w, p.buses);
        w.key("channels");
        writeChannels(w, p.channels);
        w.key("mainComp");
        writeMainComp(w, p.mainComp);
        w.key("mainFx");
        writeFxChain(w, p.mainFx);
        w.member("mainLevel", p.mainLevel).member("mainPan", p.mainPan).key("returns");
        writeReturns(w, p.returns);
        w.key("usbOuts");
        writeUsbOuts(w, p.usbOuts);
        w.endObject();
    });
    for (auto const& [key, value] : mixer.items())
        root[key] = value;
}

void mixerFromJson(Json const& root, Project& p) {
    eachRecord(root, "returns", p.returns.size(), [&](std::size_t k, Json const& o) {
        FxReturn& r = p.returns[k];
        r.level = read(o, "level", FxReturn::kLevel);
        r.pan = read(o, "pan", FxReturn::kPan);
        r.mute = read(o, "mute", FxReturn::kMute);
        r.solo = read(o, "solo", FxReturn::kSolo);
        r.outDest = read(o, "outDest", FxReturn::kOutDest);
        // Depends on outDest, which must be read first: a stored 20 becomes 7 when outDest is 1
        // and 8 otherwise.
        r.outSub = static_cast<std::uint8_t>(
            std::clamp(getIntSaturated(o, "outSub", FxReturn::kOutSub.def), 0, r.outDest == 1 ? 7 : 8));
        r.outBits = read(o, "outBits", FxReturn::kOutBits);
        r.name = getString(o, "name", "");
        // fxPairFromJson leaves slots alone that its array does not reach, so the pair is emptied
        // first; a return without "fx" then ends up with no effects.
        r.fx = {};
        if (Json const* fx = find(o, "fx"))
            fxPairFromJson(*fx, r.fx);
    });

    if (Json const* mainFx = find(root, "mainFx"); mainFx && mainFx->isArray())
        fxChainFromJson(*mainFx, p.mainFx);

    // A record without "i" goes to channel 0. If two records name the same channel, the one read
    // later sets level, pan and route again, while its effects and sends change only where that
    // record has them.
    forEachIn(root, "channels", [&](Json const& o) {
        std::int32_t const i = getIntSaturated(o, "i", 0);  // an index outside the channels is skipped
        if (i < 0 || static_cast<std::size_t>(i) >= p.channels.size())
            return;
        MixChannel& c = p.channels[i];
        c.level = read(o, "level", MixChannel::kLevel);
        c.pan = read(o, "pan", MixChannel::kPan);
        chainIfArray(o, c.fx);
        if (Json const* sends = find(o, "sends"); sends && sends->isArray()) {
            // A list shorter than four leaves the remaining sends as they are, and elements after
            // the fourth are ignored.
            std::size_t const n = std::min<std::size_t>(sends->size(), 4);
            for (std::size_t k = 0; k < n; ++k)
                c.sends[k] = number<float>((*sends)[k], MixChannel::kSend.def);
        }
        // Taken into a byte, then capped to the route's choices.
        c.outDest = std::min(byte(o, "outDest", MixChannel::kOutDest.def), MixChannel::kOutDest.hi);
        // Uses the outDest just stored, after its cap, so the two always fit together: a
        // sub-output of 8 stays 8 for an output pair but becomes 7 when outDest is 1.
        c.outSub = routeSub(c.outDest, byte(o, "outSub", MixChannel::kOutSub.def));
        c.outBits = read(o, "outBits", MixChannel::kOutBits);
    });

    eachRecord(root, "buses", p.buses.size(), [&](std::size_t k, Json const& o) {
        MixBus& b = p.buses[k];
        b.level = read(o, "level", MixBus::kLevel);
        b.pan = read(o, "pan", MixBus::kPan);
        chainIfArray(o, b.fx);
        // A bus has no outDest of its own; passing 2 picks the output pair range, 0 to 8.
        b.outSub = routeSub(2, byte(o, "outSub", MixBus::kOutSub.def));
        b.outBits = read(o, "outBits", MixBus::kOutBits);
        b.mute = read(o, "mute", MixBus::kMute);
        b.solo = read(o, "solo", MixBus::kSolo);
        b.name = getString(o, "name", "");
    });

    // Missing keys set level 1 and pan 0 here, whereas a missing "mainFx" leaves the main inserts
    // as they were.
    p.mainLevel = getFloat(root, "mainLevel", 1.0f);
    p.mainPan = getFloat(root, "mainPan", 0.0f);

    eachRecord(root, "usbOuts", p.usbOuts.size(), [&](std::size_t k, Json const& o) {
        MixOut& out = p.usbOuts[k];
        out.level = read(o, "level", MixOut::kLevel);
        out.pan = read(o, "pan", MixOut::kPan);
        chainIfArray(o, out.fx);
    });

    // Tracks at level 1 and pan 0 are passed over, so they do not undo what another sequence set;
    // among the others the last sequence wins. With track 0 at 0.5, 0.8 and 1.0 (pan 0) in three
    // sequences, channel 0 gets 0.8.
    if (!find(root, "channels")) {
        for (Sequence const& s : p.sequences) {
            std::size_t const n = std::min(s.tracks.size(), p.channels.size());
            for (std::size_t t = 0; t < n; ++t) {
                Track const& track = s.tracks[t];
                if (track.level != 1.0f || track.pan != 0.0f) {
                    p.channels[t].level = track.level;
                    p.channels[t].pan = track.pan;
                }
            }
        }
    }

    if (Json const* comp = find(root, "mainComp"); comp && comp->isArray()) {
        // Same order as compValues. An element that is not a number leaves its member unchanged
        // and the rest are held to 0 to 1: [0.2, null, 3] sets attack to 0.2, keeps release and
        // sets amount to 1.
        float* const members[6] = {&p.mainComp.attack, &p.mainComp.release, &p.mainComp.amount,
                                   &p.mainComp.inBoost, &p.mainComp.color, &p.mainComp.bypass};
        std::size_t const n = std::min<std::size_t>(comp->size(), 6);
        for (std::size_t k = 0; k < n; ++k)
            if ((*comp)[k].isNumber())
                *members[k] = std::clamp(number<float>((*comp)[k], *members[k]), 0.0f, 1.0f);
    }
}

}  // namespace orvl
