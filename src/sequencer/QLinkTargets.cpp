/*
 * Maps a control position from 0 to 1 onto a setting in the project, and reads the setting back as
 * a position. get and set take the same path: the flags in the target's table row lead to an
 * effect parameter, to a pad of the current drum program, or to the remaining track, program and
 * mixer settings. The target is looked up anew on each call from the slot and the Ctx, and no
 * state is kept here. Without a target, get returns -1 and set returns false. The curves for
 * writing and their inverses for reading have to be changed together.
 */
#include "sequencer/QLinkTargets.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/PadCutoff.h"
#include "sequencer/FxTravel.h"

namespace orvl::qlink {

namespace {

using T = QLinkTarget;

// The slot's value for the id, else the listed default, else 0.
double slotValue(FxSlot const& slot, std::uint32_t id, FxTargets const& targets) {
    for (auto const& [paramId, v] : slot.values)
        if (paramId == id)
            return v;
    for (FxParam const& p : targets.params(slot))
        if (p.id == id)
            return p.def;
    return 0.0;
}

// Rows follow the target codes, not the categories, which is why two program rows stand last. The
// flags decide which path get and set take.
constexpr std::array<TargetDef, kTargetCount> kTargets{{
    {T::Off, kCatPad, "Off", "", 0},
    {T::PadLevel, kCatPad, "Level", "LEVEL", kPadParam},
    {T::PadPan, kCatPad, "Pan", "PAN", kPadParam},
    {T::PadTune, kCatPad, "Tune", "TUNE", kPadParam | kNoteOnMode},
    {T::PadCutoff, kCatPad, "Filter Cutoff", "CUTOFF", kPadParam | kNoteOnMode},
    {T::PadResonance, kCatPad, "Resonance", "RESO", kPadParam},
    {T::PadFilterEnv, kCatPad, "Filter Env", "ENV AMT", kPadParam},
    {T::PadAttack, kCatPad, "Attack", "ATTACK", kPadParam | kNoteOnMode},
    {T::PadDecay, kCatPad, "Decay", "DECAY", kPadParam | kNoteOnMode},
    {T::PadRelease, kCatPad, "Release", "RELEASE", kPadParam},
    {T::PadSend, kCatPad, "FX Send", "SEND", kPadParam | kSendIndex},
    {T::PadStretch, kCatPad, "Warp Stretch", "STRETCH", kPadParam},
    {T::PadReverse, kCatPad, "Reverse", "REVERSE", kPadParam},
    {T::PadEffect, kCatPadFx, "Effect Setting", "", kPadParam | kEffectParam},
    {T::ProgramEffect, kCatProgram, "Effect Setting", "", kEffectParam},
    {T::TrackVolume, kCatTrack, "Volume", "TRK VOL", kTrackIndex},
    {T::TrackPan, kCatTrack, "Pan", "TRK PAN", kTrackIndex},
    {T::TrackSend, kCatTrack, "FX Send", "TRK SEND", kTrackIndex | kSendIndex},
    {T::TrackEffect, kCatTrack, "Effect Setting", "", kTrackIndex | kEffectParam},
    {T::TrackMute, kCatTrack, "Mute", "TRK MUTE", kTrackIndex},
    {T::BusVolume, kCatMixer, "Bus Volume", "BUS VOL", kBusIndex},
    {T::BusEffect, kCatMixer, "Bus Effect", "", kBusIndex | kEffectParam},
    {T::ReturnVolume, kCatMixer, "Return Volume", "RET VOL", kReturnIndex},
    {T::ReturnEffect, kCatMixer, "Return Effect", "", kReturnIndex | kEffectParam},
    {T::MainVolume, kCatMixer, "Main Volume", "MAIN VOL", 0},
    {T::MainEffect, kCatMixer, "Main Effect", "", kEffectParam},
    {T::Tempo, kCatGlobal, "Tempo", "TEMPO", 0},
    {T::FlexMix, kCatGlobal, "Flex Beat Mix", "FLEX MIX", 0},
    {T::MidiCc, kCatMidi, "MIDI CC", "CC", kCcNumber},
    {T::ProgramLevel, kCatProgram, "Level", "PRG VOL", 0},
    {T::ProgramPan, kCatProgram, "Pan", "PRG PAN", 0},
}};

// def() finds a target's row by its code.
constexpr bool rowsInCodeOrder() {
    for (std::size_t i = 0; i < kTargets.size(); ++i)
        if (code(kTargets[i].target) != i)
            return false;
    return true;
}
static_assert(rowsInCodeOrder());

// +6 dB: the top of every level control.
constexpr double kMaxGain = 1.99526;

// A negative pad means the pad given by ctx. The clamp covers both sources, so the result can
// index pads directly, unlike trackIndex, whose callers check the range.
int padIndex(QLinkSlot const& slot, Ctx const& ctx) {
    return std::clamp(slot.pad < 0 ? ctx.pad : static_cast<int>(slot.pad), 0, Program::kPads - 1);
}

int trackIndex(QLinkSlot const& slot, Ctx const& ctx) { return slot.trk < 0 ? ctx.track : slot.trk; }

Program* drumProgramOf(Ctx const& ctx) {
    Program* program = programOf(ctx);
    return program && program->type == ProgramType::Drum ? program : nullptr;
}

// Stores a value and reports whether it changed.
template <class T>
bool store(T& field, T value) {
    bool const changed = field != value;
    field = value;
    return changed;
}

// The value is narrowed before it is compared. Otherwise a double such as 0.1, which no float
// holds exactly, would count as a change on each call.
bool storeFloat(float& field, double value) { return store(field, static_cast<float>(value)); }

// The square gives finer control at low levels: position 0.5 gives a gain of about 0.499, and a
// gain of 1 sits near 0.708.
double levelOf(double p) { return kMaxGain * p * p; }
double panOf(double p) { return 2.0 * p - 1.0; }
// 0 s at the bottom, else 1 ms to 30 s on a logarithmic curve.
double timeOf(double p) { return p == 0 ? 0.0 : std::pow(30000.0, p) / 1000.0; }

bool setPadParam(QLinkTarget target, QLinkSlot const& slot, Ctx const& ctx, double p) {
    Program* program = drumProgramOf(ctx);
    if (!program)
        return false;
    Pad& pad = program->pads[padIndex(slot, ctx)];
    switch (target) {
    case T::PadLevel: return storeFloat(pad.level, levelOf(p));
    case T::PadPan: return storeFloat(pad.pan, panOf(p));
    case T::PadTune: {
        if (pad.layers.empty())
            return false;
        // The position sets the first layer, from -24 to 24, and the others move by the same
        // amount: at 0.75, layers at 0 and 7 go to 12 and 19. A layer stopped by the clamp loses
        // its interval: one at 30 goes to 36, and comes back to 24 when the first returns to 0.
        int const delta = static_cast<int>(std::round(48.0 * p - 24.0)) - pad.layers.front().semitone;
        for (Layer& layer : pad.layers)
            layer.semitone = std::clamp(layer.semitone + delta, -36, 36);
        return delta != 0;
    }
    case T::PadCutoff: return storeFloat(pad.fc, cutoffHz(p));
    case T::PadResonance: return storeFloat(pad.fq, p);
    case T::PadFilterEnv: return storeFloat(pad.fenvAmt, p);
    case T::PadAttack: return storeFloat(pad.amp.attack, timeOf(p));
    case T::PadDecay: return storeFloat(pad.amp.decay, timeOf(p));
    case T::PadRelease: return storeFloat(pad.amp.release, timeOf(p));
    case T::PadSend:
        if (slot.idx > 3)
            return false;
        return storeFloat(pad.sends[slot.idx], p);
    // The stretch is stored as a whole number from 50 to 200; position 0.5 gives 125.
    case T::PadStretch: return storeFloat(pad.stretch, std::round(150.0 * p + 50.0));
    case T::PadReverse:
        if (pad.layers.empty())
            return false;
        // Only the first layer is switched, and getPadParam reads that same layer.
        return store(pad.layers.front().rev, p >= 0.5);
    default: return false;
    }
}

// The project must not be null, which set checks first. Levels, pans and sends of tracks are in
// project.channels but mute is in the sequence's tracks, so trk is checked against the size of the
// list it indexes.
bool setOther(QLinkTarget target, QLinkSlot const& slot, Ctx const& ctx, double p) {
    Project& project = *ctx.project;
    int const trk = trackIndex(slot, ctx);
    bool const channelOk = trk >= 0 && trk < static_cast<int>(project.channels.size());
    switch (target) {
    case T::TrackVolume: return channelOk && storeFloat(project.channels[trk].level, levelOf(p));
    case T::TrackPan: return channelOk && storeFloat(project.channels[trk].pan, panOf(p));
    case T::TrackSend: return channelOk && slot.idx <= 3 && storeFloat(project.channels[trk].sends[slot.idx], p);
    case T::TrackMute:
        if (!ctx.sequence || trk < 0 || trk >= static_cast<int>(ctx.sequence->tracks.size()))
            return false;
        return store(ctx.sequence->tracks[trk].mute, p >= 0.5);
    case T::BusVolume: return slot.idx < project.buses.size() && storeFloat(project.buses[slot.idx].level, levelOf(p));
    case T::ReturnVolume:
        return slot.idx < project.returns.size() && storeFloat(project.returns[slot.idx].level, levelOf(p));
    case T::MainVolume: return storeFloat(project.mainLevel, levelOf(p));
    case T::ProgramLevel: {
        Program* program = programOf(ctx);
        return program && storeFloat(program->level, levelOf(p));
    }
    case T::ProgramPan: {
        Program* program = programOf(ctx);
        return program && storeFloat(program->pan, panOf(p));
    }
    default: return false;  // off, tempo, Flex Beat mix and MIDI CC are the App's
    }
}

double clamp01(double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); }
// The inverse of levelOf. The clamp keeps negative gains away from the square root and shows gains
// above the top as 1.
double levelPosition(double gain) { return std::sqrt(std::clamp(gain, 0.0, kMaxGain) / kMaxGain); }
double panPosition(double pan) { return clamp01((pan + 1.0) / 2.0); }
// The inverse of timeOf: 1 ms to 30 s on ln(ms) / ln(30000).
double timePosition(double seconds) {
    // 0.1732 s is 173.2 ms and reads as about 0.5. Anything under 1 ms reads as the bottom, since
    // timeOf goes from 0 s straight to about 1 ms.
    double const ms = seconds * 1000.0;
    return ms < 1.0 ? 0.0 : std::min(std::log(ms) / 10.308952, 1.0);
}

double getPadParam(QLinkTarget target, QLinkSlot const& slot, Ctx const& ctx) {
    Program const* program = drumProgramOf(ctx);
    if (!program)
        return -1.0;
    Pad const& pad = program->pads[padIndex(slot, ctx)];
    switch (target) {
    case T::PadLevel: return levelPosition(pad.level);
    case T::PadPan: return panPosition(pad.pan);
    // Layers may lie up to 36 semitones away, beyond the 24 of this control. A first layer at 30
    // reads as 1, and writing that position back moves it to 24.
    case T::PadTune: return pad.layers.empty() ? -1.0 : clamp01((pad.layers.front().semitone + 24.0) / 48.0);
    case T::PadCutoff:  // a NaN cutoff reads as the bottom
        // The low limit has to stay the first argument: std::max returns the first one when the
        // comparison with a NaN is false.
        return cutoffPosition(std::max(kCutoffLowHz, static_cast<double>(pad.fc)));
    case T::PadResonance: return clamp01(pad.fq);
    case T::PadFilterEnv: return clamp01(pad.fenvAmt);
    case T::PadAttack: return timePosition(pad.amp.attack);
    case T::PadDecay: return timePosition(pad.amp.decay);
    case T::PadRelease: return timePosition(pad.amp.release);
    case T::PadSend: return slot.idx > 3 ? -1.0 : clamp01(pad.sends[slot.idx]);
    case T::PadStretch: return clamp01((pad.stretch - 50.0) / 150.0);
    case T::PadReverse: return pad.layers.empty() ? -1.0 : (pad.layers.front().rev ? 1.0 : 0.0);
    default: return -1.0;
    }
}

// The range checks match those in setOther, so a setting that cannot be written for lack of a
// target reads as -1.
double getOther(QLinkTarget target, QLinkSlot const& slot, Ctx const& ctx) {
    Project const& project = *ctx.project;
    int const trk = trackIndex(slot, ctx);
    bool const channelOk = trk >= 0 && trk < static_cast<int>(project.channels.size());
    switch (target) {
    case T::TrackVolume: return channelOk ? levelPosition(project.channels[trk].level) : -1.0;
    case T::TrackPan: return channelOk ? panPosition(project.channels[trk].pan) : -1.0;
    case T::TrackSend: return channelOk && slot.idx <= 3 ? clamp01(project.channels[trk].sends[slot.idx]) : -1.0;
    case T::TrackMute:
        if (!ctx.sequence || trk < 0 || trk >= static_cast<int>(ctx.sequence->tracks.size()))
            return -1.0;
        return ctx.sequence->tracks[trk].mute ? 1.0 : 0.0;
    case T::BusVolume: return slot.idx < project.buses.size() ? levelPosition(project.buses[slot.idx].level) : -1.0;
    case T::ReturnVolume:
        return slot.idx < project.returns.size() ? levelPosition(project.returns[slot.idx].level) : -1.0;
    case T::MainVolume: return levelPosition(project.mainLevel);
    case T::ProgramLevel: {
        Program const* program = programOf(ctx);
        return program ? levelPosition(program->level) : -1.0;
    }
    case T::ProgramPan: {
        Program const* program = programOf(ctx);
        return program ? panPosition(program->pan) : -1.0;
    }
    default: return -1.0;
    }
}

}  // namespace

// The index is not checked, so the code has to be below kTargetCount. A raw number goes through
// qlinkTarget first, as in the overload below.
TargetDef const& def(QLinkTarget target) { return kTargets[code(target)]; }
TargetDef const& def(unsigned target) { return def(qlinkTarget(target)); }

// Goes by ctx.track, not by the slot's trk, so pad and program targets follow the current track
// even when the slot names another one. Callers have to expect null.
Program* programOf(Ctx const& ctx) {
    if (!ctx.project || !ctx.sequence || ctx.track < 0 || ctx.track >= static_cast<int>(ctx.sequence->tracks.size()))
        return nullptr;
    return ctx.project->findProgram(ctx.sequence->tracks[ctx.track].program);
}

// The result points into the project's own data, so it should be looked up again after an edit and
// not be kept.
FxSlot* fxSlot(QLinkSlot const& slot, Ctx const& ctx) {
    if (!ctx.project)
        return nullptr;
    Project& project = *ctx.project;
    // Numbers above 3 fall back to the fourth effect instead of failing.
    int const fx = std::min<int>(slot.fx, 3);
    switch (qlinkTarget(slot.t)) {
    case T::PadEffect: {
        Program* program = drumProgramOf(ctx);
        return program ? &program->pads[padIndex(slot, ctx)].fx[fx] : nullptr;
    }
    case T::ProgramEffect: {
        Program* program = programOf(ctx);
        return program ? &program->fx[fx] : nullptr;
    }
    case T::TrackEffect: {
        int const trk = trackIndex(slot, ctx);
        return trk >= 0 && trk < static_cast<int>(project.channels.size()) ? &project.channels[trk].fx[fx] : nullptr;
    }
    case T::BusEffect: return slot.idx < project.buses.size() ? &project.buses[slot.idx].fx[fx] : nullptr;
    case T::ReturnEffect:
        // Only two effects are reached on a return: 0 is the first, and any higher number gives
        // the second.
        return slot.idx < project.returns.size() ? &project.returns[slot.idx].fx[slot.fx == 0 ? 0 : 1] : nullptr;
    case T::MainEffect: return &project.mainFx[fx];
    default: return nullptr;
    }
}

// fx is written only when a parameter is found, so callers test the result before they use it. A
// slot without an effect gives null.
FxParam const* fxParam(QLinkSlot const& slot, Ctx const& ctx, FxSlot** fx) {
    FxSlot* target = ctx.targets ? fxSlot(slot, ctx) : nullptr;
    if (!target || target->empty())
        return nullptr;
    FxParam const* param = ctx.targets->target(*target, slot.set);
    if (!param)
        return nullptr;
    if (fx)
        *fx = target;
    return param;
}

double get(QLinkSlot const& slot, Ctx const& ctx) {
    QLinkTarget const target = qlinkTarget(slot.t);
    std::uint32_t const flags = def(target).flags;
    // Effects are tested first, because PadEffect also carries kPadParam and would otherwise end
    // in getPadParam, which has no case for it.
    if (flags & kEffectParam) {
        FxSlot* fx = nullptr;
        FxParam const* param = fxParam(slot, ctx, &fx);
        if (!param)
            return -1.0;
        // The clamp keeps v at min or above, as the logarithm needs. On a log scale from 20 to
        // 20000, a value of 200 reads as ln(10) / ln(1000), one third of the travel. A log
        // parameter whose min is not above 0 is read as linear.
        double const v = std::clamp(slotValue(*fx, param->id, *ctx.targets), param->min, param->max);
        if (param->logScale && param->min > 0)
            return std::log(v / param->min) / std::log(param->max / param->min);
        return param->min < param->max ? (v - param->min) / (param->max - param->min) : 0.0;
    }
    if (flags & kPadParam)
        return getPadParam(target, slot, ctx);
    // The pad path needs no such test, as programOf makes it.
    if (!ctx.project)
        return -1.0;
    return getOther(target, slot, ctx);
}

bool set(QLinkSlot const& slot, Ctx const& ctx, double position, bool mayAdd) {
    // The comparisons are arranged so that a NaN fails the first one and becomes 0.
    double const p = position > 0 ? (position < 1 ? position : 1.0) : 0.0;
    QLinkTarget const target = qlinkTarget(slot.t);
    std::uint32_t const flags = def(target).flags;
    if (flags & kEffectParam) {
        FxSlot* fx = nullptr;
        FxParam const* param = fxParam(slot, ctx, &fx);
        if (!param)
            return false;
        double const value = fxFromTravel(*param, p);
        for (auto& pair : fx->values) {
            if (pair.first == param->id) {
                bool const changed = pair.second != value;
                pair.second = value;
                return changed;
            }
        }
        // A parameter that the slot does not list yet is added only with mayAdd. The result is
        // true either way, so with mayAdd false it does not mean that a value was stored.
        if (mayAdd)
            fx->set(param->id, value);
        return true;
    }
    if (flags & kPadParam)
        return setPadParam(target, slot, ctx, p);
    if (!ctx.project)
        return false;
    return setOther(target, slot, ctx, p);
}

}  // namespace orvl::qlink
