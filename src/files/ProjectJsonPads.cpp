#include "files/ProjectJsonPads.h"

#include <algorithm>

#include "files/ProjectJsonFx.h"
#include "files/ProjectJsonLimits.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"

namespace orvl {

using namespace jsonread;

namespace {

constexpr std::uint8_t kLegacyFilter[4] = {0, 2, 7, 11};

Json const& emptyObject() {
    static Json const kEmpty = Json::object();
    return kEmpty;
}

void writeLayer(JsonText& w, Layer const& l) {
    w.beginObject().member("cents", l.cents).member("gain", l.gain);
    if (!l.ktrk)
        w.member("ktrk", false);
    if (l.llm != 0)
        w.member("llm", l.llm);
    w.member("lm", l.lm);
    if (l.lov)
        w.member("lov", true);
    w.member("pan", l.pan);
    if (l.rev)
        w.member("rev", true);
    if (l.root >= 0)
        w.member("root", l.root);
    w.member("sample", l.sample).member("semitone", l.semitone).member("sliceEnd", l.sliceEnd);
    if (l.sliceLoopStart != 0)
        w.member("sliceLoopStart", l.sliceLoopStart);
    // A reader takes a missing slice number as -2 when the layer has its own
    // region, so -1 is written then too; otherwise it would not come back.
    if (l.sliceN != -1 || l.sliceStart != 0 || l.sliceEnd != 0)
        w.member("sliceN", l.sliceN);
    if (!l.slicePts.empty())
        w.key("slicePts").array(l.slicePts);
    w.member("sliceStart", l.sliceStart);
    if (l.shape.tl != 0.0f)
        w.member("tl", l.shape.tl);
    if (l.shape.ts != 0.5f)
        w.member("ts", l.shape.ts);
    w.member("velHigh", l.velHigh).member("velLow", l.velLow);
    if (l.shape.xf != 0)
        w.member("xf", l.shape.xf);
    if (l.shape.xft != 0)
        w.member("xft", l.shape.xft);
    w.endObject();
}

std::uint8_t loopMode(Json const& o, char const* key) {
    return static_cast<std::uint8_t>(std::clamp(getInt(o, key, 0), 0, 3));
}

Layer layerFromJson(Json const& o) {
    if (!o.is_object())
        lookupError(o);
    Layer l;
    l.sample = getU32(o, "sample", 0);
    l.sliceStart = getU64(o, "sliceStart", 0);
    l.sliceEnd = getU64(o, "sliceEnd", 0);
    l.semitone = getInt(o, "semitone", 0);
    l.cents = getInt(o, "cents", 0);
    l.gain = getFloat(o, "gain", 1.0f);
    l.pan = getFloat(o, "pan", 0.0f);
    int const velLow = getInt(o, "velLow", 0);
    int const velHigh = getInt(o, "velHigh", 127);
    if (find(o, "sliceN"))
        l.sliceN = static_cast<std::int16_t>(std::clamp(getInt(o, "sliceN", -1), -2, 127));
    else
        l.sliceN = static_cast<std::int16_t>(l.sliceStart != 0 || l.sliceEnd != 0 ? -2 : -1);
    if (find(o, "lm")) {
        l.lm = loopMode(o, "lm");
        l.lov = getBool(o, "lov", false);
        l.llm = loopMode(o, "llm");
    } else {
        int const playMode = getInt(o, "playMode", 0);
        bool const loop = getBool(o, "loop", playMode == 2);
        if (loop && l.sliceN == -2) {
            l.lm = 1;
        } else if (loop) {
            l.lov = true;
            l.llm = 1;
        }
    }
    l.shape = loopTailFromJson(o);
    int const root = getInt(o, "root", -1);
    l.ktrk = getBool(o, "ktrk", true);
    l.rev = getBool(o, "rev", false);
    if (Json const* v = find(o, "sliceLoopStart"))
        l.sliceLoopStart = v->is_number() ? number<std::uint64_t>(*v, 0) : 0;
    if (Json const* pts = find(o, "slicePts")) {
        if (!pts->is_array())
            kindError(*pts, "array");
        l.slicePts.reserve(pts->size());
        for (Json const& p : *pts)
            l.slicePts.push_back(number<std::uint64_t>(p, 0));
    }
    l.velLow = static_cast<std::uint8_t>(std::clamp(velLow, 0, 127));
    l.velHigh = static_cast<std::uint8_t>(std::clamp(velHigh, 0, 127));
    l.root = static_cast<std::int8_t>(root < 0 ? -1 : std::min(root, 127));
    return l;
}

// Pad numbers in "cuts" and "plays"; anything outside the pads means none.
void readTargets(Json const& o, char const* key, std::array<std::int16_t, 4>& targets) {
    Json const* list = find(o, key);
    if (!list || !list->is_array())
        return;
    std::size_t const n = std::min<std::size_t>(list->size(), 4);
    for (std::size_t i = 0; i < n; ++i) {
        auto const v = static_cast<std::int16_t>(number<std::int32_t>((*list)[i], -1));
        targets[i] = v >= 0 && v < doclimits::kPads ? v : std::int16_t(-1);
    }
}

// A route's sub-output: a bus 0 to 7, an output pair 0 to 8.
std::uint8_t routeSub(std::uint8_t dest, int sub) {
    return static_cast<std::uint8_t>(std::min(static_cast<int>(static_cast<std::uint8_t>(sub)), dest == 1 ? 7 : 8));
}

}  // namespace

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

Json envelopeToJson(Envelope const& e) {
    return jsonOf([&](JsonText& w) { writeEnvelope(w, e); });
}

Envelope envelopeFromJson(Json const& value, Envelope current) {
    if (!value.is_array() || value.size() < 5)
        return current;
    float* const values[8] = {&current.attack,      &current.hold,       &current.decay,
                              &current.sustain,     &current.release,    &current.attackCurve,
                              &current.decayCurve,  &current.releaseCurve};
    std::size_t const n = std::min<std::size_t>(value.size(), 8);
    for (std::size_t i = 0; i < n; ++i)
        *values[i] = number<float>(value[i], *values[i]);
    if (value.size() >= 10) {
        current.ad = number<std::int32_t>(value[8], current.ad) != 0 ? 1 : 0;
        current.decayFromEnd = number<std::int32_t>(value[9], current.decayFromEnd) != 0 ? 1 : 0;
    }
    return current;
}

void loopTailToJson(Json& o, LoopShape const& s) {
    if (s.xf != 0)
        o["xf"] = s.xf;
    if (s.xft != 0)
        o["xft"] = s.xft;
    if (s.tl != 0.0f)
        o["tl"] = static_cast<double>(s.tl);
    if (s.ts != 0.5f)
        o["ts"] = static_cast<double>(s.ts);
}

LoopShape loopTailFromJson(Json const& o) {
    LoopShape s;
    s.xf = getI64(o, "xf", 0);
    s.xft = static_cast<std::uint8_t>(std::clamp(getInt(o, "xft", 0), 0, 255));
    s.tl = std::clamp(getFloat(o, "tl", 0.0f), 0.0f, 1.0f);
    s.ts = std::clamp(getFloat(o, "ts", 0.5f), 0.0f, 1.0f);
    return s;
}

void writePad(JsonText& w, Pad const& p, int index, Keygroup const* range) {
    w.beginObject().key("amp");
    writeEnvelope(w, p.amp);
    w.key("cuts").array(p.cuts);
    w.member("fc", p.fc).key("fenv");
    writeEnvelope(w, p.fenv);
    w.member("fenvAmt", p.fenvAmt).member("fkey", p.fkey).member("fq", p.fq).member("ft", p.ft);
    w.member("fvel", p.fvel).member("fvelEnv", p.fvelEnv);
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
    if (!p.loopLock)
        w.member("loopLock", false);
    w.member("lplay", p.lplay).member("mg", p.mg).member("mute", p.mute);
    if (p.outBits != 3)
        w.member("outBits", p.outBits);
    w.member("outDest", p.outDest).member("outSub", p.outSub).member("pan", p.pan);
    w.key("plays").array(p.plays);
    w.member("polyphony", p.polyphony);
    if (p.sampleBpm != 120.0)
        w.member("sampleBpm", p.sampleBpm);
    w.key("sends").array(p.sends);
    w.member("solo", p.solo);
    if (p.stretch != 100.0f)
        w.member("stretch", p.stretch);
    w.member("trig", p.trig).member("velAtk", p.velAtk).member("velLvl", p.velLvl).member("velStart", p.velStart);
    if (p.warp)
        w.member("warp", true);
    if (p.warpAlgo != 13)
        w.member("warpAlgo", p.warpAlgo);
    if (!p.warpSync)
        w.member("warpSync", false);
    w.endObject();
}

Json padToJson(Pad const& p, int index) {
    return jsonOf([&](JsonText& w) { writePad(w, p, index, nullptr); });
}

void padFromJson(Json const& o, Pad& p) {
    if (!o.is_object())
        lookupError(o);
    Json const* first = &emptyObject();
    if (Json const* layers = find(o, "layers")) {
        forEach(*layers, [&](Json const& e) {
            Layer l = layerFromJson(e);
            if (p.layers.size() < static_cast<std::size_t>(doclimits::kLayersPerPad))
                p.layers.push_back(std::move(l));
        });
        if (layers->is_array() && !layers->empty())
            first = &(*layers)[0];
    }

    int const trig = getInt(o, "trig", getInt(*first, "playMode", 0) == 1 ? 2 : 0);
    p.trig = static_cast<std::uint8_t>(trig);
    if (p.trig > 3)
        p.trig = 0;
    bool const mono = getBool(o, "mono", false);
    p.polyphony = getInt(o, "polyphony", mono ? 1 : 0);
    p.loopLock = getBool(o, "loopLock", true);
    p.mg = getInt(o, "mg", 0);
    readTargets(o, "cuts", p.cuts);
    readTargets(o, "plays", p.plays);
    p.lplay = static_cast<std::uint8_t>(getInt(o, "lplay", 0));
    if (p.lplay > 2)
        p.lplay = 0;
    p.velLvl = getFloat(o, "velLvl", 1.0f);

    if (Json const* amp = find(o, "amp")) {
        p.amp = envelopeFromJson(*amp, p.amp);
    } else {
        Envelope e;
        e.attack = getFloat(*first, "a", 0.0f);
        e.hold = getFloat(*first, "h", 0.0f);
        e.decay = getFloat(*first, "d", 0.0f);
        e.sustain = getFloat(*first, "s", 1.0f);
        e.release = getFloat(*first, "r", 0.01f);
        p.amp = e;
    }

    p.velAtk = getFloat(o, "velAtk", 0.0f);
    p.velStart = getFloat(o, "velStart", 0.0f);
    p.warp = getBool(o, "warp", false);
    p.warpSync = getBool(o, "warpSync", true);
    p.stretch = std::clamp(getFloat(o, "stretch", 100.0f), 50.0f, 200.0f);
    p.sampleBpm = std::clamp(getDouble(o, "sampleBpm", 120.0), 20.0, 999.0);
    p.warpAlgo = getInt(o, "warpAlgo", 13) == 13 ? 13 : 8;

    int const ft = getInt(o, "ft", -1);
    if (ft >= 0)
        p.ft = static_cast<std::uint8_t>(std::min(ft, 30));
    else
        p.ft = kLegacyFilter[std::clamp(getInt(*first, "ft", 0), 0, 3)];
    p.fc = getFloat(o, "fc", getFloat(*first, "fc", 20000.0f));
    p.fq = getFloat(o, "fq", getFloat(*first, "fq", 0.0f));
    p.fenvAmt = getFloat(o, "fenvAmt", 0.0f);
    p.fkey = getFloat(o, "fkey", 0.0f);
    p.fvel = getFloat(o, "fvel", 0.0f);
    p.fvelEnv = getFloat(o, "fvelEnv", 0.0f);
    if (Json const* fenv = find(o, "fenv"))
        p.fenv = envelopeFromJson(*fenv, p.fenv);

    p.outDest = static_cast<std::uint8_t>(getInt(o, "outDest", 0));
    if (p.outDest > 2)
        p.outDest = 0;
    p.outSub = routeSub(p.outDest, getInt(o, "outSub", 0));
    p.outBits = static_cast<std::uint8_t>(getInt(o, "outBits", 3));

    if (Json const* sends = find(o, "sends"); sends && sends->is_array()) {
        std::size_t const n = std::min<std::size_t>(sends->size(), 4);
        for (std::size_t i = 0; i < n; ++i)
            p.sends[i] = number<float>((*sends)[i], 0.0f);
    } else {
        p.sends[0] = getFloat(*first, "fx", 0.0f);
    }
    p.level = getFloat(o, "level", 1.0f);
    p.pan = getFloat(o, "pan", 0.0f);
    p.mute = getBool(o, "mute", false);
    p.solo = getBool(o, "solo", false);
    if (Json const* fx = find(o, "fx"); fx && fx->is_array())
        fxChainFromJson(*fx, p.fx);
}

}  // namespace orvl
