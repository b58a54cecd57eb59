/*
 * Converts pads and their sample layers to JSON and back. The writers emit members in ascending
 * byte order, which lets findMembers gather a record's known keys in one walk; objects in another
 * order are still read, with one look-up per key. padFromJson reads the layers first, because the
 * first layer's object then supplies fallbacks for the trigger, envelope, filter and send when the
 * pad lacks its own. Values equal to their defaults are often left out, so writer and reader must
 * agree on what a missing key means.
 */
#include "files/ProjectJsonPads.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "files/ProjectJsonFields.h"
#include "files/ProjectJsonFx.h"
#include "files/ProjectJsonLimits.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"

namespace orvl {

using namespace jsonread;

namespace {

// Filter types for the older first-layer numbers 0 to 3: 1 becomes 2, 2 becomes 7 and 3 becomes
// 11. padFromJson clamps the index to this range, so a longer table also needs a wider clamp
// there.
constexpr std::uint8_t kLegacyFilter[4] = {0, 2, 7, 11};

// Stands in for the first layer when a pad has none, so the fallback look-ups in padFromJson
// simply find no key. The document is static because the returned reference points into it.
Json const& emptyObject() {
    static JsonDoc const kEmpty("{}");
    return kEmpty;
}

// A new key goes in at its place in byte order, and needs an entry in kLayerKeys and LayerKey
// before layerFromJson can see it.
void writeLayer(JsonText& w, Layer const& l) {
    w.beginObject().member("cents", l.cents).member("gain", l.gain);
    memberUnlessDefault(w, "ktrk", l.ktrk, Layer::kKtrk);
    memberUnlessDefault(w, "llm", l.llm, Layer::kLlm);
    w.member("lm", l.lm);
    memberUnlessDefault(w, "lov", l.lov, Layer::kLov);
    w.member("pan", l.pan);
    memberUnlessDefault(w, "rev", l.rev, Layer::kRev);
    // A negative root is stored as a missing key, so the reader cannot tell one negative value
    // from another.
    if (l.root >= 0)
        w.member("root", l.root);
    w.member("sample", l.sample).member("semitone", l.semitone).member("sliceEnd", l.sliceEnd);
    memberUnlessDefault(w, "sliceLoopStart", l.sliceLoopStart, Layer::kSliceLoopStart);
    // A reader takes a missing slice number as -2 when the layer has its own
    // region, so -1 is written then too; otherwise it would not come back.
    if (l.sliceN != Layer::kSliceN.def || l.sliceStart != 0 || l.sliceEnd != 0)
        w.member("sliceN", l.sliceN);
    if (!l.slicePts.empty())
        w.key("slicePts").array(l.slicePts);
    w.member("sliceStart", l.sliceStart);
    // velHigh and velLow sort between "ts" and "xf", so the loop keys are written one by one here;
    // writeLoopTail would put "xf" and "xft" too early.
    memberUnlessDefault(w, "tl", l.shape.tl, LoopShape::kTl);
    memberUnlessDefault(w, "ts", l.shape.ts, LoopShape::kTs);
    w.member("velHigh", l.velHigh).member("velLow", l.velLow);
    memberUnlessDefault(w, "xf", l.shape.xf, LoopShape::kXf);
    memberUnlessDefault(w, "xft", l.shape.xft, LoopShape::kXft);
    w.endObject();
}

// A layer's keys in byte order, and their places.
constexpr std::array<std::string_view, 24> kLayerKeys = {
    "cents",    "gain",       "ktrk",           "llm",    "lm",       "loop",       "lov",     "pan",
    "playMode", "rev",        "root",           "sample", "semitone", "sliceEnd",   "sliceLoopStart", "sliceN",
    "slicePts", "sliceStart", "tl",             "ts",     "velHigh",  "velLow",     "xf",      "xft"};
// findMembers steps forward through the keys and the object together and never goes back, so a key
// out of place here would be missed.
static_assert(inByteOrder(kLayerKeys));
// Each name is the index of the key at the same position in kLayerKeys. The assertion checks only
// the order of the keys, so an entry added to one list must go at the same place in the other, or
// later fields read the wrong member.
enum LayerKey : std::size_t {
    kLCents, kLGain, kLKtrk, kLLlm, kLLm, kLLoop, kLLov, kLPan, kLPlayMode, kLRev, kLRoot, kLSample, kLSemitone,
    kLSliceEnd, kLSliceLoopStart, kLSliceN, kLSlicePts, kLSliceStart, kLTl, kLTs, kLVelHigh, kLVelLow, kLXf, kLXft
};

// Collects a pointer to each known member, null for an absent key, then fills the fields. The
// order matters: the slice ends must be set before sliceN, and sliceN before the loop settings,
// because the later defaults are derived from the earlier values.
Layer layerFromJson(Json const& o) {
    std::array<Json const*, kLayerKeys.size()> m;
    findMembers(o, kLayerKeys, m);
    Layer l;
    l.sample = readFound(m[kLSample], "sample", Layer::kSample);
    l.sliceStart = readFound(m[kLSliceStart], "sliceStart", Layer::kSliceStart);
    l.sliceEnd = readFound(m[kLSliceEnd], "sliceEnd", Layer::kSliceEnd);
    l.semitone = readFound(m[kLSemitone], "semitone", Layer::kSemitone);
    l.cents = readFound(m[kLCents], "cents", Layer::kCents);
    l.gain = readFound(m[kLGain], "gain", Layer::kGain);
    l.pan = readFound(m[kLPan], "pan", Layer::kPan);
    l.velLow = readFound(m[kLVelLow], "velLow", Layer::kVelLow);
    l.velHigh = readFound(m[kLVelHigh], "velHigh", Layer::kVelHigh);
    // With sliceStart 0, sliceEnd 48000 and no "sliceN" the layer gets -2; with both ends 0 it
    // gets -1.
    if (m[kLSliceN])
        l.sliceN = readFound(m[kLSliceN], "sliceN", Layer::kSliceN);
    else
        l.sliceN = static_cast<std::int16_t>(l.sliceStart != 0 || l.sliceEnd != 0 ? -2 : -1);
    // writeLayer writes "lm" for every layer, so its absence marks the older form. In that form
    // "lov" and "llm" are ignored and the loop settings are derived from "loop" and "playMode".
    if (m[kLLm]) {
        l.lm = readFound(m[kLLm], "lm", Layer::kLm);
        l.lov = readFound(m[kLLov], "lov", Layer::kLov);
        l.llm = readFound(m[kLLlm], "llm", Layer::kLlm);
    } else {
        // playMode is read even when "loop" decides, so a playMode of the wrong kind fails the
        // read either way. A stored "loop" comes first: false together with playMode 2 means no
        // loop.
        int const playMode = getFound<std::int32_t>(m[kLPlayMode], "playMode", 0);
        bool const loop = m[kLLoop] ? boolean(*m[kLLoop]) : playMode == 2;
        // An older loop on a layer with its own region becomes lm 1. With any other slice number
        // it becomes lov with llm 1, and lm keeps its initial value.
        if (loop && l.sliceN == -2) {
            l.lm = 1;
        } else if (loop) {
            l.lov = true;
            l.llm = 1;
        }
    }
    l.shape.xf = readFound(m[kLXf], "xf", LoopShape::kXf);
    l.shape.xft = readFound(m[kLXft], "xft", LoopShape::kXft);
    l.shape.tl = readFound(m[kLTl], "tl", LoopShape::kTl);
    l.shape.ts = readFound(m[kLTs], "ts", LoopShape::kTs);
    l.root = readFound(m[kLRoot], "root", Layer::kRoot);
    l.ktrk = readFound(m[kLKtrk], "ktrk", Layer::kKtrk);
    l.rev = readFound(m[kLRev], "rev", Layer::kRev);
    // A value that is not a number gives the default here, where "slicePts" below throws for
    // anything but an array. A negative number still fails the read, since an unsigned field
    // cannot hold it.
    if (Json const* v = m[kLSliceLoopStart])
        l.sliceLoopStart = v->isNumber() ? number<std::uint64_t>(*v, Layer::kSliceLoopStart.def)
                                          : Layer::kSliceLoopStart.def;
    if (Json const* pts = m[kLSlicePts]) {
        if (!pts->isArray())
            kindError(*pts, "array");
        l.slicePts.reserve(pts->size());
        for (Json const& p : *pts)
            l.slicePts.push_back(number<std::uint64_t>(p, 0));
    }
    return l;
}

// Pad numbers in "cuts" and "plays"; anything outside the pads means none.
void readTargets(Json const* list, std::array<std::int16_t, 4>& targets) {
    // An absent key arrives as null; like a value that is not an array, it leaves the targets as
    // the caller had them.
    if (!list || !list->isArray())
        return;
    // A shorter list changes only the entries it has, and elements after the fourth are not looked
    // at.
    std::size_t const n = std::min<std::size_t>(list->size(), 4);
    for (std::size_t i = 0; i < n; ++i) {
        // Anything but a pad index (a wider number too) means no target.
        auto const v = clamped<std::int32_t>((*list)[i], -1, doclimits::kPads, Pad::kNoPad);
        targets[i] = v >= 0 && v < doclimits::kPads ? static_cast<std::int16_t>(v) : Pad::kNoPad;
    }
}

// A route's sub-output: a bus 0 to 7, an output pair 0 to 8.
std::uint8_t routeSub(std::uint8_t dest, int sub) {
    // A sub of 8 becomes 7 when dest is 1 and stays 8 otherwise. Clamping comes before the
    // narrowing, so 300 ends at 7 or 8 instead of wrapping to 44.
    return static_cast<std::uint8_t>(std::clamp(sub, 0, dest == 1 ? 7 : 8));
}

}  // namespace

// The positions are the format: envelopeFromJson assigns by index, so a new value can only be
// added at the end. The two flags are stored as 0 or 1 whatever non-zero value they hold.
void writeEnvelope(JsonText& w, Envelope const& e) {
    w.beginArray()
        .value(e.attack)
        .value(e.hold)
        .value(e.decay)
        .value(e.sustain)
        .value(e.release)
        .value(e.attackCurve)
        .value(e.decayCurve)
        .value(e.releaseCurve)
        .value(e.ad != 0 ? 1 : 0)
        .value(e.decayFromEnd != 0 ? 1 : 0)
        .endArray();
}

nlohmann::json envelopeToJson(Envelope const& e) {
    return jsonOf([&](JsonText& w) { writeEnvelope(w, e); });
}

// Works on its own copy of the envelope, so the caller's values change only when it assigns the
// result. If an element throws, nothing is half applied.
Envelope envelopeFromJson(Json const& value, Envelope current) {
    if (!value.isArray() || value.size() < 5)
        return current;
    float* const values[8] = {&current.attack,      &current.hold,       &current.decay,
                              &current.sustain,     &current.release,    &current.attackCurve,
                              &current.decayCurve,  &current.releaseCurve};
    // Arrays of five to seven elements set only what they hold: six elements set attackCurve and
    // leave the other two curves as they were.
    std::size_t const n = std::min<std::size_t>(value.size(), 8);
    // The current value is the fallback, so a number that is not finite leaves that field
    // unchanged.
    for (std::size_t i = 0; i < n; ++i)
        *values[i] = number<float>(value[i], *values[i]);
    // The flags are read only as a pair; with nine elements the ninth is ignored and both flags
    // keep their current values.
    if (value.size() >= 10) {
        current.ad = number<std::int32_t>(value[8], current.ad) != 0 ? 1 : 0;
        current.decayFromEnd = number<std::int32_t>(value[9], current.decayFromEnd) != 0 ? 1 : 0;
    }
    return current;
}

void writeLoopTail(JsonText& w, LoopShape const& s) {
    memberUnlessDefault(w, "tl", s.tl, LoopShape::kTl);
    memberUnlessDefault(w, "ts", s.ts, LoopShape::kTs);
    memberUnlessDefault(w, "xf", s.xf, LoopShape::kXf);
    memberUnlessDefault(w, "xft", s.xft, LoopShape::kXft);
}

// The counterpart of writeLoopTail for callers that build a library object. A default value adds
// no key and removes none, so an entry already in the object stays. The casts make the library
// hold tl and ts as floating numbers even when they are whole.
void loopTailToJson(nlohmann::json& o, LoopShape const& s) {
    if (s.xf != LoopShape::kXf.def)
        o["xf"] = s.xf;
    if (s.xft != LoopShape::kXft.def)
        o["xft"] = s.xft;
    if (s.tl != LoopShape::kTl.def)
        o["tl"] = static_cast<double>(s.tl);
    if (s.ts != LoopShape::kTs.def)
        o["ts"] = static_cast<double>(s.ts);
}

LoopShape loopTailFromJson(Json const& o) {
    LoopShape s;
    s.xf = read(o, "xf", LoopShape::kXf);
    s.xft = read(o, "xft", LoopShape::kXft);
    s.tl = read(o, "tl", LoopShape::kTl);
    s.ts = read(o, "ts", LoopShape::kTs);
    return s;
}

// `range` is null for a plain pad. For a keygroup its two ends go out at separate points, because
// "hi" and "lo" are not neighbours in byte order.
void writePad(JsonText& w, Pad const& p, int index, Keygroup const* range) {
    w.beginObject().key("amp");
    writeEnvelope(w, p.amp);
    w.key("cuts").array(p.cuts);
    w.member("fc", p.fc).key("fenv");
    writeEnvelope(w, p.fenv);
    w.member("fenvAmt", p.fenvAmt).member("fkey", p.fkey).member("fq", p.fq).member("ft", p.ft);
    w.member("fvel", p.fvel).member("fvelEnv", p.fvelEnv);
    // Without an effect the key is missing, and padFromJson then leaves the chain of the pad it
    // reads into untouched.
    if (anyEffect(p.fx)) {
        w.key("fx");
        writeFxChain(w, p.fx);
    }
    if (range)
        w.member("hi", range->hi);
    w.member("i", index).key("layers").beginArray();
    for (Layer const& l : p.layers)
        writeLayer(w, l);
    w.endArray().member("level", p.level);
    if (range)
        w.member("lo", range->lo);
    memberUnlessDefault(w, "loopLock", p.loopLock, Pad::kLoopLock);
    w.member("lplay", p.lplay).member("mg", p.mg).member("mute", p.mute);
    memberUnlessDefault(w, "outBits", p.outBits, Pad::kOutBits);
    w.member("outDest", p.outDest).member("outSub", p.outSub).member("pan", p.pan);
    w.key("plays").array(p.plays);
    w.member("polyphony", p.polyphony);
    memberUnlessDefault(w, "sampleBpm", p.sampleBpm, Pad::kSampleBpm);
    w.key("sends").array(p.sends);
    w.member("solo", p.solo);
    memberUnlessDefault(w, "stretch", p.stretch, Pad::kStretch);
    w.member("trig", p.trig).member("velAtk", p.velAtk).member("velLvl", p.velLvl).member("velStart", p.velStart);
    memberUnlessDefault(w, "warp", p.warp, Pad::kWarp);
    memberUnlessDefault(w, "warpAlgo", p.warpAlgo, Pad::kWarpAlgo);
    memberUnlessDefault(w, "warpSync", p.warpSync, Pad::kWarpSync);
    w.endObject();
}

nlohmann::json padToJson(Pad const& p, int index) {
    return jsonOf([&](JsonText& w) { writePad(w, p, index, nullptr); });
}

namespace {

// A pad's keys in byte order, and their places.
constexpr std::array<std::string_view, 35> kPadKeys = {
    "amp",     "cuts",   "fc",     "fenv",      "fenvAmt",   "fkey",  "fq",    "ft",      "fvel",
    "fvelEnv", "fx",     "layers", "level",     "loopLock",  "lplay", "mg",    "mono",    "mute",
    "outBits", "outDest", "outSub", "pan",      "plays",     "polyphony", "sampleBpm", "sends", "solo",
    "stretch", "trig",   "velAtk", "velLvl",    "velStart",  "warp",  "warpAlgo", "warpSync"};
// writePad also emits "hi", "i" and "lo", which are not listed here: findMembers steps over them
// and programFromJson reads the ones it needs. "mono" is the reverse case, read but not written.
static_assert(inByteOrder(kPadKeys));
// Tied to kPadKeys by position, under the same rule as LayerKey.
enum PadKey : std::size_t {
    kPAmp, kPCuts, kPFc, kPFenv, kPFenvAmt, kPFkey, kPFq, kPFt, kPFvel, kPFvelEnv, kPFx, kPLayers, kPLevel,
    kPLoopLock, kPLplay, kPMg, kPMono, kPMute, kPOutBits, kPOutDest, kPOutSub, kPPan, kPPlays, kPPolyphony,
    kPSampleBpm, kPSends, kPSolo, kPStretch, kPTrig, kPVelAtk, kPVelLvl, kPVelStart, kPWarp, kPWarpAlgo, kPWarpSync
};

}  // namespace

void padFromJson(Json const& o, Pad& p) {
    std::array<Json const*, kPadKeys.size()> m;
    findMembers(o, kPadKeys, m);
    // Points at the stored object rather than the parsed Layer, because layerFromJson does not
    // carry over the older envelope, filter and send keys looked up below.
    Json const* first = &emptyObject();
    if (Json const* layers = m[kPLayers]) {
        forEach(*layers, [&](Json const& e) {
            // The layer is parsed before the count is checked, so one beyond the limit is dropped
            // but still fails the read if it is malformed. Layers already in the pad count toward
            // the limit.
            Layer l = layerFromJson(e);
            if (p.layers.size() < static_cast<std::size_t>(doclimits::kLayersPerPad))
                p.layers.push_back(std::move(l));
        });
        // forEach also accepts an object or a single value as the list, but only an array supplies
        // a first layer for the fallbacks.
        if (layers->isArray() && !layers->empty())
            first = &(*layers)[0];
    }

    // When "trig" is missing, a first-layer playMode of 1 offers 2 as its value. A playMode of 2
    // is the loop case, which layerFromJson handles.
    p.trig = readChoiceFound(m[kPTrig], Pad::kTrig, getInt(*first, "playMode", 0) == 1 ? 2 : Pad::kTrig.def);
    // "mono" only changes the fallback for polyphony: true with no "polyphony" key gives 1.
    bool const mono = m[kPMono] ? boolean(*m[kPMono]) : false;
    p.polyphony = readFound(m[kPPolyphony], "polyphony", Pad::kPolyphony, mono ? 1 : Pad::kPolyphony.def);
    p.loopLock = readFound(m[kPLoopLock], "loopLock", Pad::kLoopLock);
    p.mg = readFound(m[kPMg], "mg", Pad::kMg);
    readTargets(m[kPCuts], p.cuts);
    readTargets(m[kPPlays], p.plays);
    p.lplay = readChoiceFound(m[kPLplay], Pad::kLplay);
    p.velLvl = readFound(m[kPVelLvl], "velLvl", Pad::kVelLvl);

    if (Json const* amp = m[kPAmp]) {
        p.amp = envelopeFromJson(*amp, p.amp);
    } else {
        // Without "amp" the envelope is rebuilt from ampDefault, so whatever the pad held before
        // is replaced. Only the first five values have older keys; the curves and flags come from
        // the default.
        Envelope e = Envelope::ampDefault();
        e.attack = getFloat(*first, "a", e.attack);
        e.hold = getFloat(*first, "h", e.hold);
        e.decay = getFloat(*first, "d", e.decay);
        e.sustain = getFloat(*first, "s", e.sustain);
        e.release = getFloat(*first, "r", e.release);
        p.amp = e;
    }

    p.velAtk = readFound(m[kPVelAtk], "velAtk", Pad::kVelAtk);
    p.velStart = readFound(m[kPVelStart], "velStart", Pad::kVelStart);
    p.warp = readFound(m[kPWarp], "warp", Pad::kWarp);
    p.warpSync = readFound(m[kPWarpSync], "warpSync", Pad::kWarpSync);
    p.stretch = readFound(m[kPStretch], "stretch", Pad::kStretch);
    p.sampleBpm = readFound(m[kPSampleBpm], "sampleBpm", Pad::kSampleBpm);
    // Every number other than the default is folded into kWarpAlgoOther, so different stored
    // numbers are not kept apart.
    bool const defaultAlgo = getFound<std::int32_t>(m[kPWarpAlgo], "warpAlgo", Pad::kWarpAlgo.def) == Pad::kWarpAlgo.def;
    p.warpAlgo = defaultAlgo ? Pad::kWarpAlgo.def : Pad::kWarpAlgoOther;

    // A negative or missing filter type takes the older first-layer key.
    int const ft = getClampedFound<std::int32_t>(m[kPFt], -1, INT32_MIN, INT32_MAX);
    if (ft >= 0)
        p.ft = static_cast<std::uint8_t>(std::min<int>(ft, Pad::kFt.hi));
    else
        p.ft = kLegacyFilter[std::clamp(getIntSaturated(*first, "ft", 0), 0, 3)];
    // The first layer's fc and fq are read before the pad's own, as arguments, so a bad value
    // there is noticed even when the pad has both keys.
    p.fc = readFound(m[kPFc], "fc", Pad::kFc, read(*first, "fc", Pad::kFc));
    p.fq = readFound(m[kPFq], "fq", Pad::kFq, read(*first, "fq", Pad::kFq));
    p.fenvAmt = readFound(m[kPFenvAmt], "fenvAmt", Pad::kFenvAmt);
    p.fkey = readFound(m[kPFkey], "fkey", Pad::kFkey);
    p.fvel = readFound(m[kPFvel], "fvel", Pad::kFvel);
    p.fvelEnv = readFound(m[kPFvelEnv], "fvelEnv", Pad::kFvelEnv);
    // Unlike "amp", a missing "fenv" has no older form and leaves the pad's envelope alone.
    if (Json const* fenv = m[kPFenv])
        p.fenv = envelopeFromJson(*fenv, p.fenv);

    p.outDest = readChoiceFound(m[kPOutDest], Pad::kOutDest);
    // outDest has to be set first, because the upper end for outSub depends on it. The number is
    // read at full width so that routeSub does the limiting.
    p.outSub = routeSub(p.outDest, getClampedFound<std::int32_t>(m[kPOutSub], Pad::kOutSub.def, INT32_MIN, INT32_MAX));
    p.outBits = readFound(m[kPOutBits], "outBits", Pad::kOutBits);

    // The first layer's "fx" is a number, the older first send, while the pad's own "fx" is the
    // effect chain. Sends that neither form supplies keep their values.
    if (Json const* sends = m[kPSends]; sends && sends->isArray()) {
        std::size_t const n = std::min<std::size_t>(sends->size(), 4);
        for (std::size_t i = 0; i < n; ++i)
            p.sends[i] = number<float>((*sends)[i], Pad::kSend.def);
    } else {
        p.sends[0] = read(*first, "fx", Pad::kSend);
    }
    p.level = readFound(m[kPLevel], "level", Pad::kLevel);
    p.pan = readFound(m[kPPan], "pan", Pad::kPan);
    p.mute = readFound(m[kPMute], "mute", Pad::kMute);
    p.solo = readFound(m[kPSolo], "solo", Pad::kSolo);
    if (Json const* fx = m[kPFx]; fx && fx->isArray())
        fxChainFromJson(*fx, p.fx);
}

}  // namespace orvl
