/*
 * Converts a pad and its sample layers between project JSON and the Pad model, in both directions.
 * Reading turns file values into plain units such as seconds, hertz and linear gain, and writing
 * applies the inverse formulas, so a change to one side needs its match on the other. Writing
 * edits an element that already exists: small helpers change members in place and mostly leave
 * absent ones absent, which preserves whatever else the element holds. Numbers are held to a range
 * before most narrowing casts. Layers fill the existing slots in order, and leftover slots that
 * name a sample are emptied.
 */
#include "files/xpj/XpjPad.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjTemplates.h"
#include "model/AudioPool.h"
#include "model/PadCutoff.h"
#include "model/Project.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// Truncated toward zero and held to [lo, hi] without leaving the double range.
std::int64_t truncClamp(double v, std::int64_t lo, std::int64_t hi) {
    // The test is negated so that NaN, which fails any comparison, returns lo instead of reaching
    // the cast, where it would be undefined behaviour.
    if (!(v > static_cast<double>(lo)))
        return lo;
    // With hi at the int64 maximum the conversion to double gives 2^63, so a value that passes is
    // below 2^63 and still fits the cast.
    if (!(v < static_cast<double>(hi)))
        return hi;
    return static_cast<std::int64_t>(v);
}

float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// Gives null both for a missing key and for json that is not an object, so callers need no type
// test first. The pointer refers into json itself and is good only while that member stays in
// place.
Json const* member(Json const& json, char const* key) {
    if (!json.is_object())
        return nullptr;
    auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

Json* member(Json& json, char const* key) {
    if (!json.is_object())
        return nullptr;
    auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

// Accepts a bare true or false only; a number such as 1 or a wrapped value yields the fallback. b0
// is the reader that also unwraps.
bool plainBool(Json const& json, char const* key, bool fallback) {
    Json const* m = member(json, key);
    return m && m->is_boolean() ? m->get<bool>() : fallback;
}

// Replaces the member whatever type it held, but never adds one.
void setIfPresent(Json& json, char const* key, Json value) {
    if (Json* m = member(json, key))
        *m = std::move(value);
}

std::string const kValueKeys[4] = {"value0", "value1", "value2", "value3"};

double envTime(double x, float scale) {
    double const t = x <= 0.0 ? 0.0 : std::pow(30000.0, std::min(x, 1.0)) / 1000.0;
    return t * scale;
}

// Inverse of envTime at scale 1; 10.308952 is ln(30000). 0.1732 s is 173.2 ms, whose logarithm
// 5.154 divided by 10.309 gives 0.5. Times below 1 ms, and NaN, become 0, and times above 30 s are
// held at 1.
double envPosition(double seconds) {
    double const ms = seconds * 1000.0;
    if (!(ms >= 1.0))
        return 0.0;
    return std::min(std::log(ms) / 10.308952, 1.0);
}

}  // namespace

namespace xpjpad {

double num(Json const& json, char const* key, double fallback) {
    Json const* m = member(json, key);
    return m && m->is_number() ? m->get<double>() : fallback;
}

// Unwraps one level only: the inner value0 must itself be a number, otherwise the fallback is
// returned.
double v0(Json const& json, char const* key, double fallback) {
    Json const* m = member(json, key);
    if (!m)
        return fallback;
    if (m->is_number())
        return m->get<double>();
    if (m->is_object())
        return num(*m, "value0", fallback);
    return fallback;
}

bool b0(Json const& json, char const* key, bool fallback) {
    Json const* m = member(json, key);
    if (!m)
        return fallback;
    if (m->is_boolean())
        return m->get<bool>();
    if (m->is_object())
        return plainBool(*m, "value0", fallback);
    return fallback;
}

// An integer member stays an integer: the value is rounded first, so 2.6 is stored as 3 rather
// than cut to 2. A value that is not finite skips the rounding and is stored as a real. A missing
// member is not created.
void setNum(Json& json, char const* key, double value) {
    Json* m = member(json, key);
    if (!m)
        return;
    if ((m->is_number_integer() || m->is_number_unsigned()) && std::isfinite(value)) {
        double const r = std::round(value);  // halves away from zero
        *m = truncClamp(r, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    } else {
        *m = value;
    }
}

// Leaves a member that is neither an object nor a number untouched. In the wrapped form only
// value0 changes, so other keys beside it survive.
void setV0(Json& json, char const* key, double value) {
    Json* m = member(json, key);
    if (!m)
        return;
    if (m->is_object())
        (*m)["value0"] = value;
    else if (m->is_number())
        *m = value;
}

void setB0(Json& json, char const* key, bool flag) {
    Json* m = member(json, key);
    if (!m)
        return;
    if (m->is_object())
        (*m)["value0"] = flag;
    else if (m->is_boolean())
        *m = flag;
}

// A missing section returns current unchanged, but a missing member inside a present section takes
// the default given here, not the value from current.
Envelope envFrom(Json const& env, Envelope const& current) {
    if (!env.is_object())
        return current;
    Envelope e = current;
    // The factor is 4^(2t - 1): 0 gives a quarter, 0.5 gives 1 and 1 gives 4. It is multiplied
    // into the four times here, so the model holds final seconds and has no scaling of its own.
    float const scale = std::pow(4.0f, 2.0f * static_cast<float>(v0(env, "TimeScaling", 0.5)) - 1.0f);
    e.attack = static_cast<float>(envTime(v0(env, "Attack", 0), scale));
    e.hold = static_cast<float>(envTime(v0(env, "Hold", 0), scale));
    e.decay = static_cast<float>(envTime(v0(env, "Decay", 0), scale));
    e.release = static_cast<float>(envTime(v0(env, "Release", 0), scale));
    e.sustain = clamp01(v0(env, "Sustain", 1));
    e.attackCurve = static_cast<float>(v0(env, "AttackCurve", 0.375));
    e.decayCurve = static_cast<float>(v0(env, "DecayCurve", 0.375));
    e.releaseCurve = static_cast<float>(v0(env, "ReleaseCurve", 0.375));
    e.ad = b0(env, "AD", false) ? 1 : 0;
    e.decayFromEnd = b0(env, "DecayFromEnd", false) ? 1 : 0;
    return e;
}

void envTo(Json& env, Envelope const& e) {
    if (!env.is_object())
        return;
    // The times in the envelope already include the scaling, so the neutral 0.5 is written.
    // Keeping the old value would make envFrom scale them a second time.
    setV0(env, "TimeScaling", 0.5);
    setV0(env, "Attack", envPosition(e.attack));
    setV0(env, "Hold", envPosition(e.hold));
    setV0(env, "Decay", envPosition(e.decay));
    setV0(env, "Release", envPosition(e.release));
    setV0(env, "Sustain", e.sustain);
    setV0(env, "AttackCurve", e.attackCurve);
    setV0(env, "DecayCurve", e.decayCurve);
    setV0(env, "ReleaseCurve", e.releaseCurve);
    setB0(env, "AD", e.ad != 0);
    setB0(env, "DecayFromEnd", e.decayFromEnd != 0);
}

// Keeps the lowest two bits of the bitmap and never returns 0: data 5 gives 1, while data 4 leaves
// no bit and gives 3, the same as a missing bitmap.
std::uint8_t routeBitsFromStock(Json const& audioRoute) {
    Json const* bitmap = member(audioRoute, "channelBitmap");
    if (!bitmap || !bitmap->is_object())
        return 3;
    auto const bits = static_cast<std::uint8_t>(truncClamp(num(*bitmap, "data", 3), -4, 1 << 30) & 3);
    return bits == 0 ? 3 : bits;
}

// Simple members that are missing get defaults, whereas a missing section such as synthSection or
// mixable leaves the pad's present values alone. The caller's initial Pad therefore matters.
void readPad(Json const& element, Pad& pad) {
    pad.trig = static_cast<std::uint8_t>(truncClamp(num(element, "triggerMode", 0), 0, 3));
    pad.loopLock = plainBool(element, "loopLock", true);
    std::int64_t const zone = truncClamp(num(element, "zonePlayTime", 1), -1, 3);
    // The file's 0 and 2 become 1 and 2, and anything else becomes 0. The clamp to -1..3 above
    // keeps far-off numbers in that last group. writePad maps 0 back to 1.
    pad.lplay = zone == 0 ? 1 : zone == 2 ? 2 : 0;
    pad.mg = static_cast<std::int32_t>(truncClamp(num(element, "whichMuteGroup", 0), 0, 32));
    pad.polyphony = static_cast<std::int32_t>(truncClamp(num(element, "polyphony", 0), 0, 64));

    // File targets count pads from 1 and use 0 for none, so 5 becomes index 4.
    auto targets = [&](char const* key, std::array<std::int16_t, 4>& out) {
        Json const* t = member(element, key);
        if (!t || !t->is_object())
            return;
        for (int i = 0; i < 4; ++i) {
            // The clamp reaches one step beyond the valid 1..128 on the upper side, so 500 becomes
            // 129 and is rejected below rather than being folded onto pad 128.
            std::int64_t const n = truncClamp(num(*t, kValueKeys[i].c_str(), 0), -1, 129);
            out[static_cast<std::size_t>(i)] = n >= 1 && n <= 128 ? static_cast<std::int16_t>(n - 1) : Pad::kNoPad;
        }
    };
    targets("muteTargets", pad.cuts);
    targets("simultPlayTargets", pad.plays);

    if (Json const* ss = member(element, "synthSection"); ss && ss->is_object()) {
        pad.velLvl = clamp01(num(*ss, "velocitySensitivity", 1));
        pad.velStart = clamp01(num(*ss, "velocityToStart", 0));
        if (Json const* amp = member(*ss, "ampEnvelope")) {
            pad.amp = envFrom(*amp, pad.amp);
            // This value sits inside the envelope object but belongs to the pad, so envFrom does
            // not read it.
            pad.velAtk = clamp01(v0(*amp, "VelocityToAttack", 0));
        }
        if (Json const* fenv = member(*ss, "filterEnvelope"))
            pad.fenv = envFrom(*fenv, pad.fenv);
        if (Json const* fd = member(*ss, "filterData"); fd && fd->is_object()) {
            // Here value0 is an object holding the filter's members, not a single number, so it is
            // fetched with member rather than v0.
            if (Json const* f = member(*fd, "value0")) {
                pad.ft = static_cast<std::uint8_t>(truncClamp(num(*f, "filterType", 0), 0, 29));
                // The file stores a position from 0 to 1 and the pad stores hertz; cutoffPosition
                // is the way back in writePad.
                pad.fc = static_cast<float>(cutoffHz(std::clamp(num(*f, "filterCutoff", 1), 0.0, 1.0)));
                pad.fq = clamp01(num(*f, "filterResonance", 0));
                pad.fenvAmt = clamp01(num(*f, "filterEnvelopeAmount", 0));
                pad.fkey = clamp01(num(*f, "filterKeytrack", 0));
                pad.fvel = clamp01(num(*f, "filterVelocity", 0));
                pad.fvelEnv = clamp01(num(*f, "filterEnvelopeVelocity", 0));
            }
        }
    }

    if (Json const* mix = member(element, "mixable"); mix && mix->is_object()) {
        // The default volume stands for unity gain: 0.70795 squared is 0.5012, times 1.99526 is
        // 1.0.
        double const v = num(*mix, "volume", 0.70795);
        pad.level = static_cast<float>(1.99526 * v * v);
        // Moves the centre from 0.5 to 0, so 0.75 in the file becomes 0.5 and 0 becomes -1.
        pad.pan = static_cast<float>(std::clamp((num(*mix, "pan", 0.5) - 0.5) * 2.0, -1.0, 1.0));
        pad.mute = plainBool(*mix, "mute", false);
        pad.solo = plainBool(*mix, "solo", false);
        // At most four sends are taken. An entry that is not a number keeps the pad's earlier
        // value for that send.
        if (Json const* sends = member(*mix, "sends"); sends && sends->is_array())
            for (std::size_t i = 0; i < 4 && i < sends->size(); ++i)
                if ((*sends)[i].is_number())
                    pad.sends[i] = (*sends)[i].get<float>();
        if (Json const* route = member(*mix, "audioRoute"); route && route->is_object()) {
            pad.outDest = static_cast<std::uint8_t>(truncClamp(num(*route, "destination", 0), 0, 255));
            pad.outSub = static_cast<std::uint8_t>(truncClamp(num(*route, "audioRouteSubIndex", 0), 0, 255));
            pad.outBits = routeBitsFromStock(*route);
        }
    }

    pad.warp = plainBool(element, "warpEnable", false);
    pad.warpSync = plainBool(element, "bpmLock", true);
    pad.stretch = static_cast<float>(Pad::kStretch.clamped(num(element, "stretchPercentage", 100)));
    pad.sampleBpm = Pad::kSampleBpm.clamped(num(element, "tempo", 120));
    // Only 13 is kept as it is; any other index, or none, becomes 8.
    pad.warpAlgo = truncClamp(num(element, "userSelectableWarpPoolIndex", 8), 0, 255) == 13 ? 13 : 8;
}

// Needs an element that already has the full set of members, since nothing missing is added. The
// order follows readPad, and each conversion is the reverse of the one there.
void writePad(Json& element, Pad const& pad) {
    if (!element.is_object())
        return;
    setNum(element, "triggerMode", pad.trig);
    setIfPresent(element, "loopLock", pad.loopLock);
    setNum(element, "zonePlayTime", pad.lplay == 1 ? 0 : pad.lplay == 2 ? 2 : 1);
    setNum(element, "whichMuteGroup", pad.mg);
    setNum(element, "polyphony", pad.polyphony);
    // Derived from polyphony, so the two members agree after a save; readPad looks at polyphony
    // alone.
    setIfPresent(element, "monophonic", pad.polyphony == 1);
    auto targets = [&](char const* key, std::array<std::int16_t, 4> const& in) {
        Json* t = member(element, key);
        if (!t || !t->is_object())
            return;
        for (int i = 0; i < 4; ++i) {
            std::int16_t const v = in[static_cast<std::size_t>(i)];
            // Any negative index means no target and is stored as 0, while pad index 4 is stored
            // as 5.
            setNum(*t, kValueKeys[i].c_str(), v < 0 ? 0 : v + 1);
        }
    };
    targets("muteTargets", pad.cuts);
    targets("simultPlayTargets", pad.plays);

    if (Json* ss = member(element, "synthSection"); ss && ss->is_object()) {
        setNum(*ss, "velocitySensitivity", pad.velLvl);
        setNum(*ss, "velocityToStart", pad.velStart);
        if (Json* amp = member(*ss, "ampEnvelope")) {
            envTo(*amp, pad.amp);
            // Written separately because envTo covers only the Envelope fields.
            setV0(*amp, "VelocityToAttack", pad.velAtk);
        }
        if (Json* fenv = member(*ss, "filterEnvelope"))
            envTo(*fenv, pad.fenv);
        if (Json* fd = member(*ss, "filterData"); fd && fd->is_object()) {
            if (Json* f = member(*fd, "value0")) {
                // Type 30 has no number of its own in the range readPad accepts, 0 to 29. It is
                // stored as type 4 with resonance 0, and so reads back as an ordinary type 4.
                setNum(*f, "filterType", pad.ft == 30 ? 4 : std::min<int>(pad.ft, 29));
                setNum(*f, "filterCutoff", cutoffPosition(static_cast<double>(pad.fc)));
                setNum(*f, "filterResonance", pad.ft == 30 ? 0.0 : pad.fq);
                setNum(*f, "filterEnvelopeAmount", pad.fenvAmt);
                setNum(*f, "filterKeytrack", pad.fkey);
                setNum(*f, "filterVelocity", pad.fvel);
                setNum(*f, "filterEnvelopeVelocity", pad.fvelEnv);
            }
        }
    }

    if (Json* mix = member(element, "mixable"); mix && mix->is_object()) {
        // Solves the gain formula for the volume: level 1 gives the square root of 0.5012, about
        // 0.708. A negative level is raised to 0 first, as its root would be NaN.
        setNum(*mix, "volume", std::sqrt(std::max(static_cast<double>(pad.level), 0.0) / 1.99526));
        setNum(*mix, "pan", std::clamp(pad.pan * 0.5 + 0.5, 0.0, 1.0));
        setIfPresent(*mix, "mute", pad.mute);
        setIfPresent(*mix, "solo", pad.solo);
        if (Json* sends = member(*mix, "sends"); sends && sends->is_array())
            for (std::size_t i = 0; i < 4 && i < sends->size(); ++i)
                (*sends)[i] = static_cast<double>(pad.sends[i]);
        if (Json* route = member(*mix, "audioRoute"); route && route->is_object()) {
            setNum(*route, "destination", pad.outDest);
            setNum(*route, "audioRouteSubIndex", pad.outSub);
            if (Json* bitmap = member(*route, "channelBitmap"); bitmap && bitmap->is_object())
                setNum(*bitmap, "data", pad.outBits);
        }
    }

    setIfPresent(element, "warpEnable", pad.warp);
    setIfPresent(element, "bpmLock", pad.warpSync);
    // Stored as an integer even where the member held a real, since setIfPresent does not look at
    // the old type.
    setIfPresent(element, "stretchPercentage", truncClamp(std::round(pad.stretch), -(1ll << 40), 1ll << 40));
    setNum(element, "tempo", pad.sampleBpm);
    setIfPresent(element, "userSelectableWarpPoolIndex", static_cast<int>(pad.warpAlgo));
}

}  // namespace xpjpad

std::int64_t jsonLong(Json const& json, char const* key) {
    Json const* m = member(json, key);
    if (!m)
        return 0;
    // The unsigned test has to come first, because is_number_integer is true for unsigned values
    // too. Values above the int64 maximum are held at that maximum instead of wrapping to a
    // negative.
    if (m->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(m->get<std::uint64_t>(),
                                                                  std::numeric_limits<std::int64_t>::max()));
    if (m->is_number_integer())
        return m->get<std::int64_t>();
    if (m->is_number_float())
        return truncClamp(m->get<double>(), std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
    return 0;
}

void setNumberIfChanged(Json& object, char const* key, double value, double fallback) {
    Json* m = member(object, key);
    // Compared as floats because the model holds floats: a file value of 0.1 read into a float and
    // written back would otherwise turn into 0.10000000149. An equal value leaves the member's
    // original digits alone.
    if (m && m->is_number() && m->get<float>() == static_cast<float>(value))
        return;
    if (!m && static_cast<float>(value) == static_cast<float>(fallback))
        return;
    if (object.is_object())
        object[key] = value;
}

// Looks at sampleName only, and so decides which slots writeXpjLayers treats as occupied.
bool xpjLayerHasSample(Json const& layer) {
    Json const* n = member(layer, "sampleName");
    return n && n->is_string() && !n->get_ref<std::string const&>().empty();
}

// Appends to pad.layers without clearing it. Inactive and nameless entries are skipped, so a
// layer's index in the pad can differ from its slot in the file.
void readXpjLayers(XpjSampleLookup const& lookup, Json const& element, Pad& pad) {
    Json const* layers = member(element, "layersv");
    if (!layers)
        return;
    // The flag belongs to the whole element and is inverted here; each layer read from it gets the
    // same value.
    bool const ktrk = !jsonBool(element, "ignoreBaseNote", false);
    forEachXpjItem(*layers, [&](Json const& e) {
        if (!jsonBool(e, "active", false))
            return;
        std::string name = jsonString(e, "sampleFile", "");
        if (name.empty())
            name = jsonString(e, "sampleName", "");
        if (name.empty())
            return;
        Layer l;
        auto found = lookup.find(name);
        // A name that the lookup does not know still yields a layer, with sample 0. writeXpjLayers
        // gives such a layer no slot.
        l.sample = found == lookup.end() ? 0 : found->second;
        std::int64_t start = jsonInt(e, "sampleStart", 0), end = jsonInt(e, "sampleEnd", 0);
        // Used when sliceIndex is absent: 129 if the layer states its own range, 128 if it does
        // not.
        int defaultSlice = start != 0 || end != 0 ? 129 : 128;
        Json const* info = member(e, "sliceInfo");
        bool const hasInfo = info && info->is_object();
        // The range in sliceInfo counts only when sampleStart and sampleEnd are both 0, which is
        // how writeXpjLayers stores them.
        if (hasInfo && start == 0 && end == 0) {
            std::int64_t const s = jsonLong(*info, "Start"), en = jsonLong(*info, "End");
            if (s < 0 || s >= en) {
                start = end = 0;
                defaultSlice = 128;
            } else {
                start = s;
                // End names the last frame, while sliceEnd is one past it: Start 0 and End 99
                // become 0 and 100.
                end = en + 1;  // en < INT64_MAX here, since s < en
                defaultSlice = 129;
            }
        }
        // Negative positions from the file mean the sample's start.
        l.sliceStart = static_cast<std::uint64_t>(std::max<std::int64_t>(start, 0));
        // An end of 0 stands for the end of the sample; the writer replaces it with the frame
        // count.
        l.sliceEnd = static_cast<std::uint64_t>(std::max<std::int64_t>(end, 0));
        std::int32_t const slice = jsonInt(e, "sliceIndex", defaultSlice);
        // 0 to 127 is a slice number, 129 becomes -2 (the layer's own range) and everything else,
        // 128 included, becomes -1. The writer turns -1 and -2 back into 128 and 129.
        l.sliceN = slice >= 0 && slice <= 127 ? static_cast<std::int16_t>(slice) : slice == 129 ? -2 : -1;
        l.semitone = jsonInt(e, "coarseTune", 0);
        l.cents = jsonInt(e, "fineTune", 0);
        Json const* volume = member(e, "volume");
        l.gain = volume && volume->is_object() ? static_cast<float>(jsonNumber(*volume, "gainCoefficient", 1)) : 1.0f;
        l.pan = static_cast<float>((jsonNumber(e, "pan", 0.5) - 0.5) * 2.0);
        l.velLow = static_cast<std::uint8_t>(std::clamp(jsonInt(e, "velocityStart", 0), 0, 127));
        l.velHigh = static_cast<std::uint8_t>(std::clamp(jsonInt(e, "velocityEnd", 127), 0, 127));
        // Loop settings come from sliceInfo when it exists; otherwise the layer's simple loop flag
        // and start are used with a neutral shape.
        if (hasInfo) {
            l.sliceLoopStart = static_cast<std::uint64_t>(std::max<std::int64_t>(jsonLong(*info, "LoopStart"), 0));
            l.lm = static_cast<LoopMode>(std::clamp(jsonInt(*info, "LoopMode", 0), 0, 3));
            l.shape.xf = jsonLong(*info, "LoopCrossfadeLength");
            l.shape.xft = static_cast<std::uint8_t>(std::clamp(jsonInt(*info, "LoopCrossfadeType", 0), 0, 255));
            l.shape.tl = clamp01(jsonNumber(*info, "TailLength", 0));
            l.shape.ts = clamp01(jsonNumber(*info, "TailLoopPosition", 0.5));
        } else {
            bool const loop = jsonBool(e, "loop", false);
            l.sliceLoopStart = loop ? static_cast<std::uint64_t>(std::max(jsonInt(e, "loopStart", 0), 0)) : 0;
            l.lm = loop ? 1 : 0;
            l.shape = LoopShape{};
            l.shape.xf = 0;
            l.shape.xft = 0;
            l.shape.tl = 0.0f;
            l.shape.ts = 0.5f;
        }
        l.lov = jsonBool(e, "layerLoopModeOverridesSliceLoopMode", false);
        l.llm = static_cast<LoopMode>(std::clamp(jsonInt(e, "loopMode", 0), 0, 3));
        l.rev = jsonInt(e, "direction", 0) != 0;
        std::int32_t const root = jsonInt(e, "rootNote", 0);
        // Root notes are stored one higher than in the model, with 0 for none: 61 becomes 60 and 0
        // becomes -1. The cap at 127 keeps the result within int8.
        l.root = root > 0 ? static_cast<std::int8_t>(std::min(root - 1, 127)) : std::int8_t{-1};
        l.ktrk = ktrk;
        pad.layers.push_back(std::move(l));
    });
}

namespace {

// The part of a sample one exported layer plays.
struct LayerRegion {
    // Frame positions, with end exclusive and 0 meaning up to the sample's end.
    std::uint64_t start = 0, end = 0, loopStart = 0;
    std::int64_t xf = 0;
    std::uint8_t xft = 0;
    float tl = 0, ts = 0.5f;
    LoopMode lm = 0;
    // The number as the file stores it: a slice from 0 to 127, or 128 or 129, not the model's -1
    // and -2.
    int sliceIndex = 128;
};

LayerRegion ownRegion(Layer const& l, int sliceIndex) {
    return {l.sliceStart, l.sliceEnd, l.sliceLoopStart, l.shape.xf, l.shape.xft, l.shape.tl, l.shape.ts, l.lm,
            sliceIndex};
}

// The caller must have checked that n is below the number of slices. With starts 0, 100, 100 in
// 500 frames and no separate ends, slice 1 runs from 100 to 100 and is empty, while slice 2 runs
// on to 500.
bool sliceEmpty(Sample const& sm, int n, std::uint64_t frames) {
    auto const& starts = sm.slices;
    std::uint64_t const st = starts[static_cast<std::size_t>(n)];
    // The cap is never below the slice's start, so an upper limit taken from it cannot put the end
    // before the start.
    std::uint64_t const cap = std::max(frames, st);
    std::uint64_t e;
    bool const linked = sm.sliceLink == Sample::SliceLink::Unlock || sm.sliceLink == Sample::SliceLink::Thru;
    // In these two link modes a slice may have its own end. One that does not lie after the start
    // is ignored, and the next slice's start is used instead.
    if (linked && static_cast<std::size_t>(n) < sm.sliceEnds.size() && sm.sliceEnds[static_cast<std::size_t>(n)] > st)
        e = std::min(sm.sliceEnds[static_cast<std::size_t>(n)], cap);
    else if (static_cast<std::size_t>(n) + 1 < starts.size())
        e = std::min(std::max(starts[static_cast<std::size_t>(n) + 1], st), cap);
    else {
        std::uint64_t const c = sm.chopEnd != 0 && sm.chopEnd < frames ? sm.chopEnd : frames;
        e = std::max(st, c);
    }
    if (frames != 0)
        e = std::min(e, frames);
    // With no frame count the length can't be judged, so the slice passes as not empty. A start
    // beyond the last frame counts as empty.
    return frames != 0 && e <= st;
}

}  // namespace

std::size_t xpjItemCount(Json const& layers) {
    if (layers.is_null())
        return 0;
    if (layers.is_array() || layers.is_object())
        return layers.size();
    return 1;
}

// s must be below xpjItemCount: a larger index would grow an array with nulls or step past an
// object's end. For a bare value the list itself is the item, so assigning to the result replaces
// the list.
Json& xpjItemAt(Json& layers, std::size_t s) {
    if (layers.is_array())
        return layers[s];
    if (layers.is_object()) {
        auto it = layers.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(s));
        return *it;
    }
    return layers;
}

void writeXpjLayers(XpjLayerContext const& ctx, Json& element, Pad const* pad, bool keygroup) {
    if (!element.is_object())
        return;
    Json& layers = element["layersv"];
    // The slot count is fixed here and no slot is added, so layers beyond it are not written.
    std::size_t const slots = xpjItemCount(layers);
    std::size_t s = 0;
    if (pad) {
        for (Layer const& l : pad->layers) {
            if (s >= slots || ctx.stems.empty())
                break;
            auto stem = ctx.stems.find(l.sample);
            // Skipping a layer does not advance s, so the layers that are written stay packed from
            // the first slot.
            if (l.sample == 0 || stem == ctx.stems.end())
                continue;
            SampleAudio const* audio = ctx.pool.get(l.sample);
            std::uint64_t const frames = audio ? audio->frames() : 0;
            Sample const* sm = ctx.project.findSample(l.sample);
            LayerRegion r;
            if (l.sliceN < 0) {
                r = ownRegion(l, l.sliceN == -1 ? 128 : 129);
                // A layer without a range of its own plays the sample as the sample is set up.
                // Such a slot has no link to those settings, so they are copied into it.
                if (l.sliceN == -1 && sm) {
                    std::uint64_t const n = frames ? frames : sm->frames;
                    // True if any setting differs from its default. With 1000 frames an end of 800
                    // counts as trimmed, but an end of 1000 or 0 does not.
                    bool const trimmed = sm->start != 0 || (sm->end != 0 && sm->end < n) || sm->lm != 0 ||
                                         sm->shape.xf != 0 || sm->shape.xft != 0 || sm->shape.tl != 0.0f ||
                                         sm->shape.ts != 0.5f;
                    if (trimmed) {
                        r.start = std::min<std::uint64_t>(sm->start, frames);
                        r.end = sm->end >= 1 && sm->end <= frames ? sm->end : 0;
                        r.loopStart = sm->loopAt;
                        r.xf = sm->shape.xf;
                        r.xft = sm->shape.xft;
                        r.tl = sm->shape.tl;
                        r.ts = sm->shape.ts;
                        r.lm = sm->lm;
                        // Switches the slot from 128 to 129, matching the explicit range it now
                        // holds.
                        r.sliceIndex = 129;
                    }
                }
            } else {
                if (!sm || static_cast<std::size_t>(l.sliceN) >= sm->slices.size() || sliceEmpty(*sm, l.sliceN, frames))
                    continue;
                r = ownRegion(l, l.sliceN);
            }
            Json& slot = xpjItemAt(layers, s);
            bool const slotNamed = xpjLayerHasSample(slot);
            // A slot that already names a sample is copied, which keeps members not set below;
            // otherwise the template supplies them.
            Json out = slotNamed ? slot : ctx.templates.sampledLayer;
            LoopMode const effective = l.lov ? l.llm : r.lm;
            // An occupied slot without any loop keeps the loop start it had, while a slot built
            // from the template gets the region's.
            bool const writeLoopStart = !slotNamed || effective != 0 || r.lm != 0;
            out["active"] = true;
            out["sampleName"] = stem->second;
            out["sampleFile"] = stem->second + ".wav";
            // Both zero, so that readXpjLayers takes the range from sliceInfo.
            out["sampleStart"] = 0;
            out["sampleEnd"] = 0;
            out["sliceIndex"] = r.sliceIndex;
            Json* info = member(out, "sliceInfo");
            if (info && info->is_object()) {
                // Converts the exclusive end back to the last frame: 0 with 1000 frames becomes
                // End 999. The guard stops 0 - 1 from wrapping round and keeps End from falling
                // below Start.
                std::uint64_t const e = r.end != 0 ? r.end : frames;
                (*info)["Start"] = r.start;
                (*info)["End"] = e == 0 || e - 1 < r.start ? r.start : e - 1;
            }
            out["coarseTune"] = l.semitone;
            out["fineTune"] = l.cents;
            if (Json* vol = member(out, "volume"); vol && vol->is_object()) {
                (*vol)["gainCoefficient"] = static_cast<double>(l.gain);
                (*vol)["controlValue"] = static_cast<double>(l.gain);
                (*vol)["law"] = 1;
            }
            out["pan"] = std::clamp(static_cast<double>(l.pan) * 0.5 + 0.5, 0.0, 1.0);
            out["velocityStart"] = static_cast<unsigned>(l.velLow);
            out["velocityEnd"] = static_cast<unsigned>(l.velHigh);
            out["loop"] = effective != 0;
            if (writeLoopStart)
                out["loopStart"] = r.loopStart;
            out["layerLoopModeOverridesSliceLoopMode"] = l.lov;
            out["loopMode"] = static_cast<int>(l.llm);
            info = member(out, "sliceInfo");
            if (info && info->is_object()) {
                (*info)["LoopMode"] = static_cast<int>(r.lm);
                if (writeLoopStart)
                    (*info)["LoopStart"] = r.loopStart;
                // A zero crossfade is written only over an existing member, so default values add
                // nothing new to the slot.
                if (info->contains("LoopCrossfadeLength") || r.xf != 0)
                    (*info)["LoopCrossfadeLength"] = r.xf;
                if (info->contains("LoopCrossfadeType") || r.xft != 0)
                    (*info)["LoopCrossfadeType"] = static_cast<int>(r.xft);
                setNumberIfChanged(*info, "TailLength", r.tl, 0.0);
                setNumberIfChanged(*info, "TailLoopPosition", r.ts, 0.5);
            }
            out["direction"] = l.rev ? 1 : 0;
            if (keygroup)
                out["rootNote"] = l.root < 0 ? 0 : l.root + 1;
            slot = std::move(out);
            ++s;
        }
    }
    // Slots past the last written layer, or all of them without a pad, lose their old sample.
    // Slots that name none are left as they are.
    for (; s < slots; ++s) {
        Json& slot = xpjItemAt(layers, s);
        if (xpjLayerHasSample(slot))
            slot = ctx.templates.emptyLayer;
    }
}

}  // namespace orvl
