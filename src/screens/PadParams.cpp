/*
 * Describes, reads, writes, steps and formats pad parameters, all keyed by the Prm number, which
 * is also the row in kDefs. A row's kind and range decide how clampTo, toPos, fromPos, stepped and
 * text treat a value, while get and set map the number to fields of the pad or one of its layers.
 * An edit can run from get through stepped or fromPos to set, which clamps again for itself. NaN
 * is the shared sign for "no value": get returns it, set ignores it and text prints a placeholder.
 * Two things outlive a call: usbHostConnected and the buffer behind the "OUTPUT" name.
 */
#include "screens/PadParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/Program.h"
#include "ui/NameField.h"

namespace orvl {

// Sixteen pads share a letter and count from 1: pad 0 is "A01", pad 17 is 'A' + 1 and 17 % 16 + 1,
// so "B02", and pad 127 is "H16".
std::string padLabel(int pad) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d", static_cast<char>('A' + pad / 16), pad % 16 + 1);
    return buf;
}

std::string padRangeText(std::vector<int> const& pads) {
    if (pads.empty())
        return "-";
    if (pads.size() == 1)
        return padLabel(pads.front());
    // One gap, repeat or step down is enough to fall back to the count: {0, 1, 2} reads as a range
    // from A01 to A03, {0, 2} as "2 pads".
    for (std::size_t i = 1; i < pads.size(); ++i)
        if (pads[i] != pads[i - 1] + 1)
            return std::to_string(pads.size()) + " pads";
    // The escaped bytes are the UTF-8 form of the en dash.
    return padLabel(pads.front()) + "\xE2\x80\x93" + padLabel(pads.back());
}

namespace pm {

// Starts true, so route::text adds no "(unplugged)" until something clears it; the short route
// texts don't read it.
bool usbHostConnected = true;

namespace {

// ln(30000) in single precision: 1 ms is travel 0 and 30 s travel 1.
constexpr float kLnTimeSpan = 10.308952f;

// Halves move away from zero on both sides, 2.5 to 3 and -2.5 to -3, so negative and positive
// settings round alike.
double roundHalfAway(double x) { return std::round(x); }

bool rounded(std::int32_t kind) { return kind == kWhole || kind == kChoice; }

}  // namespace

namespace {

// A row's position is its Prm value, so a row added or moved here needs the same change in the
// enum. Labels repeat (two "LEVEL", two "ATTACK") and can't identify a parameter. The kOwn rows
// with range 0 to 0 clamp any number to 0. The gain limit 1.99526 is about +6 dB.
constexpr ParamDef kDefs[] = {
    {"", kOwn, 0, 0},
    {"SAMPLE", kOwn, 0, 0},
    {"VEL LOW", kWhole, 0, 127},
    {"VEL HIGH", kWhole, 0, 127},
    {"TUNE", kWhole, -36, 36},
    {"FINE", kWhole, -99, 99},
    {"LEVEL", kLevel127, 0, 1},
    {"PAN", kPan, -1, 1},
    {"SLICE", kWhole, -2, 32767},
    {"REVERSE", kChoice, 0, 1},
    {"SAMPLE PLAY", kChoice, 0, 3},
    {"LOOP", kChoice, 0, 1},
    {"VOICES", kChoice, 0, 1},
    {"POLY LIMIT", kWhole, 0, 32},
    {"MUTE GROUP", kWhole, 0, 32},
    {"MUTE TARGET", kOwn, 0, 0},
    {"SIMULT PLAY", kOwn, 0, 0},
    {"LAYER PLAY", kChoice, 0, 2},
    {"VEL>LEVEL", kFraction, 0, 1},
    {"ATTACK", kTime, 0, 30},
    {"HOLD", kTime, 0, 30},
    {"DECAY", kTime, 0, 30},
    {"SUSTAIN", kFraction, 0, 1},
    {"RELEASE", kTime, 0, 30},
    {"VEL>ATTACK", kFraction, 0, 1},
    {"VEL>START", kFraction, 0, 1},
    {"WARP", kWhole, 49, 201},
    {"# BEATS", kWhole, 0, 64},
    {"TYPE", kChoice, 0, 30},
    {"CUTOFF", kFreq, 20, 20000},
    {"RESONANCE", kFraction, 0, 1},
    {"ENV AMOUNT", kFraction, 0, 1},
    {"KEY TRACK", kFraction, 0, 1},
    {"VEL>CUTOFF", kFraction, 0, 1},
    {"VEL>ENV", kFraction, 0, 1},
    {"ATTACK", kTime, 0, 30},
    {"HOLD", kTime, 0, 30},
    {"DECAY", kTime, 0, 30},
    {"SUSTAIN", kFraction, 0, 1},
    {"RELEASE", kTime, 0, 30},
    {"OUTPUT", kChoice, 0, 35},
    {"FX SEND 1", kFraction, 0, 1},
    {"FX SEND 2", kFraction, 0, 1},
    {"FX SEND 3", kFraction, 0, 1},
    {"FX SEND 4", kFraction, 0, 1},
    {"LEVEL", kGain, 0, 1.99526},
    {"PAN", kPan, -1, 1},
    {"MUTE", kChoice, 0, 1},
    {"SOLO", kChoice, 0, 1},
    {"LOW", kWhole, 0, 127},
    {"HIGH", kWhole, 0, 127},
    {"ROOT", kWhole, 0, 127},
    {"MODE", kChoice, 0, 2},
    {"GLIDE", kWhole, 0, 2000},
    {"TRANSPOSE", kWhole, -36, 36},
    {"TUNE", kWhole, -36, 36},
    {"FINE", kWhole, -99, 99},
    {"VOICES", kWhole, 0, 32},
    {"COLORS", kChoice, 0, 1},
    {"COLOR", kOwn, 0, 0},
    {"HIT", kChoice, 0, 5},
    {"UNUSED PADS", kChoice, 0, 2},
    {"FOLLOW TRACK", kChoice, 0, 1},
    {"HUE", kWhole, 0, 359},
    {"SAT", kFraction, 0, 1},
    {"BRIGHT", kFraction, 0, 1},
    {"ENVELOPE", kChoice, 0, 1},
    {"DECAY FROM", kChoice, 0, 1},
    {"ENVELOPE", kChoice, 0, 1},  // the filter envelope's rows share the amplitude's records
    {"DECAY FROM", kChoice, 0, 1},
    {"WARP", kChoice, 0, 1},
    {"BPM", kOwn, 20, 999},
    {"BPM SYNC", kChoice, 0, 1},
    {"MODE", kChoice, 0, 1},
    {"STRETCH", kWhole, 50, 200},
};
constexpr int kLastPrm = 74;
// Catches a row added or dropped without moving kLastPrm, but not two rows swapped or an enum
// value that no longer matches its row.
static_assert(sizeof kDefs / sizeof kDefs[0] == kLastPrm + 1);

}  // namespace

ParamDef const& paramDef(Prm p) {
    int id = static_cast<int>(p);
    // Prm is an unsigned byte, so an id can't be negative and the upper bound is the one check
    // needed before indexing.
    if (id > kLastPrm)
        id = 0;
    // FenvMode (68) and FenvDecayFrom (69) answer with rows 66 and 67, so a reference from
    // paramDef doesn't tell the two envelopes apart.
    if (id == 68 || id == 69)
        id -= 2;
    return kDefs[id];
}

namespace {

// NaN compares unequal even to itself, so callers have to test a result with std::isnan, not with
// ==.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// kind 0 follows the program, 1 is a bus and 2 an output. For an output, index 0 is the "Out" pair
// and higher ones are USB pairs; mask bit 1 is the pair's first channel, bit 2 its second, 3 both.
struct Route {
    std::uint8_t kind, index, mask;
};

// Choice index 0 to 35 of "OUTPUT" as destination kind, index and channel mask.
Route routeOf(int i) {
    if (i <= 0)
        return {0, 0, 3};
    // Choices 1 to 8 are the buses, stored from 0: choice 3 is bus index 2, shown as "Bus 3".
    if (i <= 8)
        return {1, static_cast<std::uint8_t>(i - 1), 3};
    i = std::min(i, 35);
    // Choices 9, 10 and 11 are output pair 0 as both channels, first channel and second channel;
    // 10 - 9 and 11 - 9 give the masks 1 and 2 directly.
    if (i == 9)
        return {2, 0, 3};
    if (i == 10 || i == 11)
        return {2, 0, static_cast<std::uint8_t>(i - 9)};
    // Choices 12 to 19 are the USB pairs 1 to 8 with both channels.
    if (i <= 19)
        return {2, static_cast<std::uint8_t>(i - 11), 3};
    // Choices 20 to 35 are single USB channels, two per pair: 20 gives pair 20 / 2 - 9 = 1 with
    // mask 1, 21 the same pair with mask 2, and 35 gives pair 8 with mask 2.
    return {2, static_cast<std::uint8_t>(i / 2 - 9), static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 2)};
}

// The inverse of routeOf: each choice from 0 to 35 comes back as itself. Stored values outside the
// choices are folded in, so a bus index above 7 reads as the last bus, a pair above 8 as pair 8,
// and a mask other than 1 or 2 as both channels.
int routeIndex(Pad const& pad) {
    if (pad.outDest == 0)
        return 0;
    if (pad.outDest == 1)
        return std::min<int>(pad.outSub, 7) + 1;
    if (pad.outSub == 0)
        return pad.outBits == 1 ? 10 : pad.outBits == 2 ? 11 : 9;
    int const pair = std::min<int>(pad.outSub, 8);
    // Pair 3 with mask 1 gives 2 * 3 + 18 = 24, with mask 2 it gives 25, and with both channels 3
    // + 11 = 14. Any change to these offsets has to be matched in routeOf.
    return pad.outBits == 1 ? 2 * pair + 18 : pad.outBits == 2 ? 2 * pair + 19 : pair + 11;
}

double flag(bool on) { return on ? 1.0 : 0.0; }

// Relies on the layer parameters being numbered 2 to 9 without a gap. Sample (1) is outside, so
// get answers NaN for it and set leaves the pad alone.
bool isLayerPrm(int id) { return id >= 2 && id <= 9; }

}  // namespace

// Layer parameters are settled first, and the pad switch handles the rest. Parameters without a
// case there, such as Loop or the key range, come back as NaN.
double get(Pad const& pad, int layer, Prm p) {
    int const id = static_cast<int>(p);
    if (isLayerPrm(id)) {
        if (layer < 0 || layer >= static_cast<int>(pad.layers.size()))
            return kNoValue;
        Layer const& l = pad.layers[static_cast<std::size_t>(layer)];
        switch (p) {
            case Prm::VelLow: return l.velLow;
            case Prm::VelHigh: return l.velHigh;
            case Prm::Tune: return l.semitone;
            case Prm::Fine: return l.cents;
            case Prm::LayerLevel: return l.gain;
            case Prm::LayerPan: return l.pan;
            case Prm::Slice: return l.sliceN;
            // Seven of the eight layer ids have a case above, so this is Reverse; a new id let in
            // by isLayerPrm would also land here.
            default: return flag(l.rev);
        }
    }
    bool const oneShot = pad.trig == 0;
    switch (p) {
        case Prm::SamplePlay: return pad.trig;
        case Prm::Voices: return flag(pad.polyphony == 1);
        // A mono pad reports 0, shown as "Off", since its single voice is already told by
        // "VOICES".
        case Prm::PolyLimit: return pad.polyphony == 1 ? 0.0 : pad.polyphony;
        case Prm::MuteGroup: return pad.mg;
        case Prm::LayerPlay: return pad.lplay;
        case Prm::VelLevel: return pad.velLvl;
        case Prm::AmpAttack: return pad.amp.attack;
        case Prm::AmpHold: return pad.amp.hold;
        case Prm::AmpDecay: return pad.amp.decay;
        case Prm::AmpSustain: return pad.amp.sustain;
        case Prm::AmpRelease: return pad.amp.release;
        case Prm::VelAttack: return pad.velAtk;
        case Prm::VelStart: return pad.velStart;
        // Folds three fields into one scale: 49 is off, 201 follows the sequence and the numbers
        // between are the stretch in percent. Off wins over sync, and a stretch of 87.4 reads as
        // 87.
        case Prm::Warp: return !pad.warp ? 49.0 : pad.warpSync ? 201.0 : std::round(pad.stretch);
        case Prm::FilterType: return pad.ft;
        case Prm::Cutoff: return pad.fc;
        case Prm::Resonance: return pad.fq;
        case Prm::EnvAmount: return pad.fenvAmt;
        case Prm::KeyTrack: return pad.fkey;
        case Prm::VelCutoff: return pad.fvel;
        case Prm::VelEnv: return pad.fvelEnv;
        case Prm::FenvAttack: return pad.fenv.attack;
        case Prm::FenvHold: return pad.fenv.hold;
        case Prm::FenvDecay: return pad.fenv.decay;
        case Prm::FenvSustain: return pad.fenv.sustain;
        case Prm::FenvRelease: return pad.fenv.release;
        case Prm::Output: return routeIndex(pad);
        case Prm::FxSend1:
        case Prm::FxSend2:
        case Prm::FxSend3:
        // FxSend1 is 41, so the four sends map to elements 0 to 3; set uses the same offset.
        case Prm::FxSend4: return pad.sends[static_cast<std::size_t>(id - 41)];
        case Prm::Level: return pad.level;
        case Prm::Pan: return pad.pan;
        case Prm::Mute: return flag(pad.mute);
        case Prm::Solo: return flag(pad.solo);
        case Prm::AmpEnvMode: return oneShot ? flag(pad.amp.ad != 0) : kNoValue;
        // Where the decay starts is a choice of the AD shape alone, so both the One Shot trigger
        // and the AD flag are needed for a value.
        case Prm::AmpDecayFrom: return oneShot && pad.amp.ad != 0 ? flag(pad.amp.decayFromEnd != 0) : kNoValue;
        case Prm::FenvMode: return oneShot ? flag(pad.fenv.ad != 0) : kNoValue;
        case Prm::FenvDecayFrom: return oneShot && pad.fenv.ad != 0 ? flag(pad.fenv.decayFromEnd != 0) : kNoValue;
        case Prm::WarpOn: return flag(pad.warp);
        // A tempo of 20 or below counts as unknown, so exactly 20.0 also gives NaN, although the
        // table's range begins there.
        case Prm::Bpm: return pad.sampleBpm > 20.0 ? pad.sampleBpm : kNoValue;
        case Prm::BpmSync: return flag(pad.warpSync);
        case Prm::WarpMode: return flag(pad.warpAlgo == Pad::kWarpAlgoOther);
        case Prm::Stretch: return pad.stretch;
        default: return kNoValue;
    }
}

void set(Pad& pad, int layer, Prm p, double x) {
    // This has to come before clampTo and the integer cast: clamping doesn't remove a NaN, and
    // converting one to int is undefined.
    if (std::isnan(x))
        return;
    int const id = static_cast<int>(p);
    double const v = clampTo(p, x);
    auto const f = static_cast<float>(v);
    int const n = static_cast<int>(v);  // whole-number parameters are rounded by clampTo
    bool const on = v != 0.0;
    if (isLayerPrm(id)) {
        if (layer < 0 || layer >= static_cast<int>(pad.layers.size()))
            return;
        Layer& l = pad.layers[static_cast<std::size_t>(layer)];
        switch (p) {
            case Prm::VelLow:
                l.velLow = static_cast<std::uint8_t>(n);
                // Moving one end past the other drags it along, which keeps low <= high: low set
                // to 100 on a 20 to 80 layer gives 100 to 100. VelHigh does the same downwards, so
                // high set to 10 gives 10 to 10.
                l.velHigh = std::max(l.velHigh, l.velLow);
                break;
            case Prm::VelHigh:
                l.velHigh = static_cast<std::uint8_t>(n);
                l.velLow = std::min(l.velLow, l.velHigh);
                break;
            case Prm::Tune: l.semitone = n; break;
            case Prm::Fine: l.cents = n; break;
            case Prm::LayerLevel: l.gain = f; break;
            case Prm::LayerPan: l.pan = f; break;
            case Prm::Slice: l.sliceN = static_cast<std::int16_t>(n); break;
            default: l.rev = on; break;
        }
        return;
    }
    bool const oneShot = pad.trig == 0;
    switch (p) {
        // Just the trigger changes here. The envelope modes stay stored while the pad is not One
        // Shot and show again when it returns.
        case Prm::SamplePlay: pad.trig = static_cast<std::uint8_t>(n); break;
        case Prm::Voices:
            // Writes on a real change between poly and mono only, so choosing Poly on a pad with a
            // limit of 4 keeps the 4. Leaving mono gives 0, no limit; the limit held before mono
            // is not brought back.
            if (pad.polyphony == 1 && n == 0)
                pad.polyphony = 0;
            else if (pad.polyphony != 1 && n == 1)
                pad.polyphony = 1;
            break;
        // From 0 one step up asks for 1 and lands on 2; from 2 one step down asks for 1 and lands
        // on 0. A mono pad ignores the limit, or a turn of this field would silently end mono.
        case Prm::PolyLimit:
            if (pad.polyphony == 1)
                break;
            // A limit of one voice is mono, which "VOICES" sets: stepping skips it.
            pad.polyphony = n != 1 ? n : pad.polyphony <= 0 ? 2 : 0;
            break;
        case Prm::MuteGroup: pad.mg = n; break;
        case Prm::LayerPlay: pad.lplay = static_cast<std::uint8_t>(n); break;
        case Prm::VelLevel: pad.velLvl = f; break;
        case Prm::AmpAttack: pad.amp.attack = f; break;
        case Prm::AmpHold: pad.amp.hold = f; break;
        case Prm::AmpDecay: pad.amp.decay = f; break;
        case Prm::AmpSustain: pad.amp.sustain = f; break;
        case Prm::AmpRelease: pad.amp.release = f; break;
        case Prm::VelAttack: pad.velAtk = f; break;
        case Prm::VelStart: pad.velStart = f; break;
        // Splits the folded number back into its three fields. Off and sync both reset the stretch
        // to 100, so a stretch of 80 is lost once the value passes through either end. WarpOn,
        // BpmSync and Stretch each write their own field and leave the other two as they are.
        case Prm::Warp:
            pad.warp = n != 49;
            pad.warpSync = n == 201;
            pad.stretch = n == 49 || n == 201 ? 100.0f : static_cast<float>(n);
            break;
        case Prm::FilterType: pad.ft = static_cast<std::uint8_t>(n); break;
        case Prm::Cutoff: pad.fc = f; break;
        case Prm::Resonance: pad.fq = f; break;
        case Prm::EnvAmount: pad.fenvAmt = f; break;
        case Prm::KeyTrack: pad.fkey = f; break;
        case Prm::VelCutoff: pad.fvel = f; break;
        case Prm::VelEnv: pad.fvelEnv = f; break;
        case Prm::FenvAttack: pad.fenv.attack = f; break;
        case Prm::FenvHold: pad.fenv.hold = f; break;
        case Prm::FenvDecay: pad.fenv.decay = f; break;
        case Prm::FenvSustain: pad.fenv.sustain = f; break;
        case Prm::FenvRelease: pad.fenv.release = f; break;
        case Prm::Output: {
            // Kind, index and mask are replaced together, since an index means a bus or a pair
            // depending on the kind.
            Route const r = routeOf(n);
            pad.outDest = r.kind;
            pad.outSub = r.index;
            pad.outBits = r.mask;
            break;
        }
        case Prm::FxSend1:
        case Prm::FxSend2:
        case Prm::FxSend3:
        case Prm::FxSend4: pad.sends[static_cast<std::size_t>(id - 41)] = f; break;
        case Prm::Level: pad.level = f; break;
        case Prm::Pan: pad.pan = f; break;
        case Prm::Mute: pad.mute = on; break;
        case Prm::Solo: pad.solo = on; break;
        case Prm::AmpEnvMode:
            // The envelope guards match those in get: where get answers NaN the write is dropped,
            // so the stored flags stay as they were.
            if (oneShot)
                pad.amp.ad = on ? 1 : 0;
            break;
        case Prm::AmpDecayFrom:
            if (oneShot && pad.amp.ad != 0)
                pad.amp.decayFromEnd = on ? 1 : 0;
            break;
        case Prm::FenvMode:
            if (oneShot)
                pad.fenv.ad = on ? 1 : 0;
            break;
        case Prm::FenvDecayFrom:
            if (oneShot && pad.fenv.ad != 0)
                pad.fenv.decayFromEnd = on ? 1 : 0;
            break;
        case Prm::WarpOn: pad.warp = on; break;
        case Prm::BpmSync: pad.warpSync = on; break;
        // Every algorithm but kWarpAlgoOther reads as choice 0, and writing choice 0 stores the
        // default one in its place.
        case Prm::WarpMode: pad.warpAlgo = on ? Pad::kWarpAlgoOther : Pad::kWarpAlgo.def; break;
        case Prm::Stretch: pad.stretch = static_cast<float>(n); break;
        default: break;  // held by the program edit model, or no parameter
    }
}

// No index can read outside a list: two-way choices test for non-zero, and longer lists go through
// pick or a range check. The order of each list is the stored number, so entries can't be
// reordered without changing what saved values mean.
char const* enumText(Prm p, int index) {
    static constexpr char const* kOffOn[] = {"Off", "On"};
    static constexpr char const* kTrig[] = {"One Shot", "Note Off", "Note On", "Toggle"};
    static constexpr char const* kPolyMono[] = {"Poly", "Mono"};
    static constexpr char const* kLayerPlay[] = {"Velocity", "Cycle", "Random"};
    static constexpr char const* kFilters[] = {
        "Off",
        "Lowpass 1 Pole",
        "Lowpass 2 Pole",
        "Lowpass 4 Pole",
        "Lowpass 6 Pole",
        "Lowpass 8 Pole",
        "Highpass 1 Pole",
        "Highpass 2 Pole",
        "Highpass 4 Pole",
        "Highpass 6 Pole",
        "Highpass 8 Pole",
        "Bandpass 2 Pole",
        "Bandpass 4 Pole",
        "Bandpass 6 Pole",
        "Bandpass 8 Pole",
        "Bandstop 2 Pole",
        "Bandstop 4 Pole",
        "Bandstop 6 Pole",
        "Bandstop 8 Pole",
        "Bandboost 2 Pole",
        "Bandboost 4 Pole",
        "Bandboost 6 Pole",
        "Bandboost 8 Pole",
        "Model 1",
        "Model 2",
        "Model 3",
        "Vocal 1",
        "Vocal 2",
        "Vocal 3",
        "MPC3000 Lowpass",
        "S950 Lowpass",
    };
    static constexpr char const* kVoiceMode[] = {"Poly", "Mono", "Legato"};
    static constexpr char const* kColors[] = {"One Color", "Per Pad"};
    static constexpr char const* kHit[] = {"Off",           "Classic Velocity", "Fixed", "Off > Velocity",
                                           "Dim > Velocity", "Bright > Velocity"};
    static constexpr char const* kUnused[] = {"Off", "Dim", "Normal"};
    static constexpr char const* kEnvMode[] = {"AHDS", "AD"};
    static constexpr char const* kDecayFrom[] = {"Start", "End"};
    static constexpr char const* kWarpMode[] = {"Pitch", "Time Stretch"};
    // Clamps to the nearest end, so -1 gives the first name and a too large index the last. The
    // filter list differs: an index outside 0 to 30 reads as "Off".
    auto pick = [index](auto const& list) {
        int const last = static_cast<int>(std::size(list)) - 1;
        return list[std::clamp(index, 0, last)];
    };
    switch (p) {
        case Prm::Reverse:
        case Prm::Loop:
        case Prm::Mute:
        case Prm::Solo:
        case Prm::FollowTrack:
        case Prm::WarpOn:
        case Prm::BpmSync: return kOffOn[index != 0];
        case Prm::SamplePlay: return pick(kTrig);
        case Prm::Voices: return kPolyMono[index != 0];
        case Prm::LayerPlay: return pick(kLayerPlay);
        case Prm::FilterType: return index >= 0 && index <= 30 ? kFilters[index] : kFilters[0];
        case Prm::Output: {
            // Static because the function returns a bare pointer, which would dangle if the string
            // were a local. Copy the text before asking for another route.
            static std::string last;
            Route const r = routeOf(index);
            last = route::text(r.kind, r.index, r.mask);
            return last.c_str();
        }
        case Prm::VoiceMode: return pick(kVoiceMode);
        case Prm::Colors: return kColors[index != 0];
        case Prm::Hit: return pick(kHit);
        case Prm::UnusedPads: return pick(kUnused);
        case Prm::AmpEnvMode:
        case Prm::FenvMode: return kEnvMode[index != 0];
        case Prm::AmpDecayFrom:
        case Prm::FenvDecayFrom: return kDecayFrom[index != 0];
        case Prm::WarpMode: return kWarpMode[index != 0];
        default: return "";
    }
}

// Clamping comes before rounding; the whole-number ranges have whole limits, so rounding can't
// leave them. A tune of 40.2 becomes 36, a fine tune of -2.5 becomes -3.
double clampTo(Prm p, double x) {
    ParamDef const& s = paramDef(p);
    double const v = std::clamp(x, s.min, s.max);
    return rounded(s.kind) ? roundHalfAway(v) : v;
}

double toPos(Prm p, double x) {
    ParamDef const& s = paramDef(p);
    switch (s.kind) {
        case kFreq: {
            // The clamp keeps zero and negative input away from the logarithm. Travel is
            // logarithmic: 20 Hz is 0, about 632 Hz is 0.5 and 20 kHz is 1.
            double const v = std::clamp(x, s.min, s.max);
            return std::log(v / s.min) / std::log(s.max / s.min);
        }
        // A square-root taper spends more of the travel on quiet levels: halfway is a quarter of
        // the maximum, near -6 dB, and unity gain sits at about 0.71.
        case kGain: return std::sqrt(std::clamp(x, 0.0, s.max) / s.max);
        case kTime: {
            float const t = static_cast<float>(x * 1000.0);
            // Written as a negated comparison so that NaN also ends at 0, along with everything
            // below 1 ms. 0.1 s is ln(100) / 10.309, about 0.447.
            if (!(t >= 1.0f))
                return 0.0;
            return std::min(std::log(t) / kLnTimeSpan, 1.0f);
        }
        // An empty range gives 0 instead of dividing by zero. The result isn't clamped here, so a
        // value outside its range gives a travel outside 0 to 1, which fromPos pulls back in.
        default: return s.min < s.max ? (x - s.min) / (s.max - s.min) : 0.0;
    }
}

double fromPos(Prm p, double pos) {
    ParamDef const& s = paramDef(p);
    double const t = std::clamp(pos, 0.0, 1.0);
    switch (s.kind) {
        case kFreq: return s.min * std::pow(s.max / s.min, t);
        case kGain: return s.max * t * t;
        // The curve itself would give 1 ms at travel 0, so 0 s needs its own case. A time below 1
        // ms therefore becomes 0 after a trip through toPos and back.
        case kTime: return t == 0.0 ? 0.0 : std::pow(30000.0f, static_cast<float>(t)) / 1000.0f;
        default: return clampTo(p, s.min + (s.max - s.min) * t);
    }
}

double stepped(Prm p, double x, int detents) {
    double const n = detents;
    switch (paramDef(p).kind) {
        case kWhole:
        case kChoice: return clampTo(p, x + n);
        // Snaps to the 0 to 127 grid that text shows before moving, so each detent changes the
        // shown number by one: 0.1 s sits at 56.7, snaps to 57 and goes to 58, about 0.111 s.
        case kTime: return fromPos(p, (roundHalfAway(toPos(p, x) * 127.0) + n) / 127.0);
        // 240 detents span the whole range, each raising the frequency by about 2.9 percent. There
        // is no snapping, so a value between steps keeps its offset.
        case kFreq: return fromPos(p, toPos(p, x) + n / 240.0);
        // One detent is 1/50 of a side, the same unit text uses for "L25" or "R25".
        case kPan: return clampTo(p, x + 0.02 * n);
        case kLevel127: return clampTo(p, (roundHalfAway(x * 127.0) + n) / 127.0);
        // Steps in travel, not in decibels: one detent up from unity adds about 0.2 dB, and the
        // steps grow towards silence.
        case kGain: return fromPos(p, toPos(p, x) + n / 100.0);
        default: return clampTo(p, x + 0.01 * n);
    }
}

std::string text(Prm p, double x) {
    if (std::isnan(x))
        return p == Prm::AmpEnvMode || p == Prm::FenvMode ? "AHDS" : p == Prm::Loop ? "Mixed" : "-";
    char buf[32];
    // The clamp keeps the cast within int, where a larger value would be undefined. The cast cuts
    // the fraction off, so 2.9 prints as 2 for whole numbers that were not rounded first.
    int const cut = static_cast<int>(std::clamp(x, -1e9, 1e9));
    switch (p) {
        case Prm::Tune:
        case Prm::Fine:
        case Prm::Transpose:
        case Prm::ProgramTune:
        case Prm::ProgramFine:
            if (cut == 0)
                return "0";
            std::snprintf(buf, sizeof buf, "%+d", cut);
            return buf;
        case Prm::Slice:
            // -2 is "Pad" and any other negative "All"; slices are stored from 0 and shown from 1,
            // so 0 prints "1".
            if (x < 0)
                return x == -2 ? "Pad" : "All";
            std::snprintf(buf, sizeof buf, "%d", cut + 1);
            return buf;
        case Prm::PolyLimit:
        case Prm::MuteGroup:
            if (x == 0)
                return "Off";
            break;
        case Prm::Warp:
            // The two ends of the folded scale are the states that get writes as 49 and 201; what
            // lies between prints as a percentage.
            if (x <= 49)
                return "Off";
            if (x >= 201)
                return "Seq";
            std::snprintf(buf, sizeof buf, "%d%%", cut);
            return buf;
        case Prm::Beats:
            if (x <= 0)
                return "Detect";
            break;
        case Prm::KeyLow:
        case Prm::KeyHigh:
        case Prm::KeyRoot: return noteName(cut);
        case Prm::Glide:
            if (x == 0)
                return "Off";
            std::snprintf(buf, sizeof buf, "%d ms", cut);
            return buf;
        case Prm::ProgramVoices:
            if (x == 0)
                return "Poly";
            if (x == 1)
                return "Mono";
            break;
        case Prm::Bpm: std::snprintf(buf, sizeof buf, "%.2f", x); return buf;
        case Prm::Stretch: std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(roundHalfAway(x))); return buf;
        default: break;
    }
    // Reached by parameters without a text of their own above, and by those that broke out because
    // the value was not a special one.
    switch (paramDef(p).kind) {
        case kChoice: return enumText(p, static_cast<int>(roundHalfAway(std::clamp(x, -1e9, 1e9))));
        case kWhole: std::snprintf(buf, sizeof buf, "%d", cut); break;
        // Shows the travel as 0 to 127 instead of seconds: 0.1 s prints "57".
        case kTime: {
            int const pos = static_cast<int>(roundHalfAway(toPos(p, x) * 127.0));
            std::snprintf(buf, sizeof buf, "%d", pos);
            break;
        }
        case kFreq:
            if (x >= 1000.0)
                std::snprintf(buf, sizeof buf, "%.1f kHz", x / 1000.0);
            else
                std::snprintf(buf, sizeof buf, "%d Hz", static_cast<int>(roundHalfAway(x)));
            break;
        case kFraction: std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(roundHalfAway(x * 100.0))); break;
        case kSigned: {
            int const v = static_cast<int>(roundHalfAway(x * 100.0));
            if (v == 0)
                std::snprintf(buf, sizeof buf, "0%%");
            else
                std::snprintf(buf, sizeof buf, "%+d%%", v);
            break;
        }
        case kPan: {
            // Rounds before choosing the letter, so anything within 0.01 of the middle prints "C"
            // and no "L0" or "R0" appears.
            int const v = static_cast<int>(roundHalfAway(x * 50.0));
            if (v == 0)
                std::snprintf(buf, sizeof buf, "C");
            else
                std::snprintf(buf, sizeof buf, "%c%d", v < 0 ? 'L' : 'R', v < 0 ? -v : v);
            break;
        }
        case kLevel127: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(roundHalfAway(x * 127.0))); break;
        case kGain:
            // Below 0.001, which is -60 dB, the text is fixed; this also keeps log10 from seeing
            // zero.
            if (x < 0.001)
                std::snprintf(buf, sizeof buf, "-inf dB");
            else
                std::snprintf(buf, sizeof buf, "%+.1f dB", 20.0 * std::log10(x));
            break;
        default: return {};
    }
    return buf;
}

namespace route {

std::string outName(std::uint8_t pair, std::uint8_t mask, bool longForm) {
    // USB numbering starts again at 1, so pairs 0 and 1 both begin at channel 1 and the prefix
    // tells them apart. Pair 3 gives 5: "USB 5/6" for both channels, "USB 6" for mask 2.
    int const d = pair == 0 ? 1 : 2 * pair - 1;
    char const* prefix = !longForm ? "" : pair == 0 ? "Out " : "USB ";
    char buf[32];
    if (mask == 1 || mask == 2)
        std::snprintf(buf, sizeof buf, "%s%d", prefix, mask == 1 ? d : d + 1);
    else
        std::snprintf(buf, sizeof buf, "%s%d/%d", prefix, d, d + 1);
    return buf;
}

std::string text(std::uint8_t kind, std::uint8_t index, std::uint8_t mask) {
    if (kind == 0)
        return "Program";
    char buf[48];
    // Bus indexes are stored from 0 and shown from 1. The "(unplugged)" note goes on USB pairs
    // alone, as pair 0 doesn't depend on the host.
    if (kind == 1)
        std::snprintf(buf, sizeof buf, "Bus %d", index + 1);
    else
        std::snprintf(buf, sizeof buf, "%s%s", outName(index, mask, true).c_str(),
                      index != 0 && !usbHostConnected ? " (unplugged)" : "");
    return buf;
}

// Short forms: bus index 2 is "B3", the first channel of pair 0 is "O1" and USB pair 2 is "U3/4".
// Pair 0 with both channels drops its letter and reads "1/2".
std::string shortText(std::uint8_t kind, std::uint8_t index, std::uint8_t mask) {
    if (kind == 0)
        return "Prg";
    char buf[32];
    if (kind == 1)
        std::snprintf(buf, sizeof buf, "B%d", index + 1);
    else if (index == 0 && mask == 3)
        return "1/2";
    else
        std::snprintf(buf, sizeof buf, "%c%s", index == 0 ? 'O' : 'U', outName(index, mask, false).c_str());
    return buf;
}

}  // namespace route

}  // namespace pm

}  // namespace orvl
