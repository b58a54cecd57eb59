/*
 * Turns a control position of 0..1 into a value of the project. A table describes each target; its
 * flags decide whether set() writes an effect parameter, a pad parameter or something else. Pad
 * and track are taken from the assignment or, when negative there, from the context, and a place
 * that can't be resolved makes set() return false without writing. fxSlot() and fxParam() do the
 * lookup for effects, and the slot screen uses fxSlot() too, so both agree on which effect is
 * meant.
 */
#include "screens/program/QLinkTargets.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "plugins/FxCatalog.h"
#include "screens/mixer/FxTravel.h"

namespace orvl::qlink {

namespace {

// Row n must hold target n, because def() indexes by position while the switches below go by the
// number in the row. A category's rows need not be adjacent: Program has 14, 29 and 30. The flags
// also choose the rows of the slot screen.
constexpr std::array<TargetDef, kTargetCount> kTargets{{
    {0, kCatPad, "Off", "", 0},
    {1, kCatPad, "Level", "LEVEL", kPadParam},
    {2, kCatPad, "Pan", "PAN", kPadParam},
    {3, kCatPad, "Tune", "TUNE", kPadParam | kNoteOnMode},
    {4, kCatPad, "Filter Cutoff", "CUTOFF", kPadParam | kNoteOnMode},
    {5, kCatPad, "Resonance", "RESO", kPadParam},
    {6, kCatPad, "Filter Env", "ENV AMT", kPadParam},
    {7, kCatPad, "Attack", "ATTACK", kPadParam | kNoteOnMode},
    {8, kCatPad, "Decay", "DECAY", kPadParam | kNoteOnMode},
    {9, kCatPad, "Release", "RELEASE", kPadParam},
    {10, kCatPad, "FX Send", "SEND", kPadParam | kSendIndex},
    {11, kCatPad, "Warp Stretch", "STRETCH", kPadParam},
    {12, kCatPad, "Reverse", "REVERSE", kPadParam},
    {13, kCatPadFx, "Effect Setting", "", kPadParam | kEffectParam},
    {14, kCatProgram, "Effect Setting", "", kEffectParam},
    {15, kCatTrack, "Volume", "TRK VOL", kTrackIndex},
    {16, kCatTrack, "Pan", "TRK PAN", kTrackIndex},
    {17, kCatTrack, "FX Send", "TRK SEND", kTrackIndex | kSendIndex},
    {18, kCatTrack, "Effect Setting", "", kTrackIndex | kEffectParam},
    {19, kCatTrack, "Mute", "TRK MUTE", kTrackIndex},
    {20, kCatMixer, "Bus Volume", "BUS VOL", kBusIndex},
    {21, kCatMixer, "Bus Effect", "", kBusIndex | kEffectParam},
    {22, kCatMixer, "Return Volume", "RET VOL", kReturnIndex},
    {23, kCatMixer, "Return Effect", "", kReturnIndex | kEffectParam},
    {24, kCatMixer, "Main Volume", "MAIN VOL", 0},
    {25, kCatMixer, "Main Effect", "", kEffectParam},
    {26, kCatGlobal, "Tempo", "TEMPO", 0},
    {27, kCatGlobal, "Flex Beat Mix", "FLEX MIX", 0},
    {28, kCatMidi, "MIDI CC", "CC", kCcNumber},
    {29, kCatProgram, "Level", "PRG VOL", 0},
    {30, kCatProgram, "Pan", "PRG PAN", 0},
}};

// +6 dB: the top of every level control.
constexpr double kMaxGain = 1.99526;

// An assignment with pad -1 and a context on pad 12 gives 12; one with pad 40 gives 40 whatever is
// selected.
int padIndex(QLinkSlot const& slot, Ctx const& ctx) {
    return std::clamp(slot.pad < 0 ? ctx.pad : static_cast<int>(slot.pad), 0, Program::kPads - 1);
}

// Not clamped, unlike the pad, so each caller must compare the result with its own channel or
// track count.
int trackIndex(QLinkSlot const& slot, Ctx const& ctx) { return slot.trk < 0 ? ctx.track : slot.trk; }

// Pad targets apply to drum programs only; for another type the callers get null and write
// nothing.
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

// Narrowing comes before the comparison. The double 0.1 never equals the stored float 0.1f, so
// comparing them directly would report a change on each call.
bool storeFloat(float& field, double value) { return store(field, static_cast<float>(value)); }

// The square gives finer control at low levels: 0.5 gives about 0.499, and unity gain lies near
// 0.708.
double levelOf(double p) { return kMaxGain * p * p; }
double panOf(double p) { return 2.0 * p - 1.0; }
// 0 s at the bottom, else 1 ms to 30 s on a logarithmic curve.
double timeOf(double p) { return p == 0 ? 0.0 : std::pow(30000.0, p) / 1000.0; }

bool setPadParam(unsigned target, QLinkSlot const& slot, Ctx const& ctx, double p) {
    Program* program = drumProgramOf(ctx);
    if (!program)
        return false;
    Pad& pad = program->pads[padIndex(slot, ctx)];
    switch (target) {
    case 1: return storeFloat(pad.level, levelOf(p));
    case 2: return storeFloat(pad.pan, panOf(p));
    case 3: {
        if (pad.layers.empty())
            return false;
        // The position sets the first layer to -24..24 and the others move by the same amount,
        // which keeps their intervals until one meets the limit of 36. At 0.75 the goal is 12:
        // layers at 5 and 8 move by 7 to 12 and 15.
        int const delta = static_cast<int>(std::round(48.0 * p - 24.0)) - pad.layers.front().semitone;
        for (Layer& layer : pad.layers)
            layer.semitone = std::clamp(layer.semitone + delta, -36, 36);
        return delta != 0;
    }
    // Equal turns multiply the cutoff equally, from 20 to 20000; halfway is about 632.
    case 4: return storeFloat(pad.fc, 20.0 * std::pow(1000.0, p));
    case 5: return storeFloat(pad.fq, p);
    case 6: return storeFloat(pad.fenvAmt, p);
    case 7: return storeFloat(pad.amp.attack, timeOf(p));
    case 8: return storeFloat(pad.amp.decay, timeOf(p));
    case 9: return storeFloat(pad.amp.release, timeOf(p));
    case 10:
        // idx also serves as a CC number up to 127, so it is tested before it indexes the four
        // sends.
        if (slot.idx > 3)
            return false;
        return storeFloat(pad.sends[slot.idx], p);
    // Whole numbers from 50 to 200; halfway gives 125.
    case 11: return storeFloat(pad.stretch, std::round(150.0 * p + 50.0));
    case 12:
        if (pad.layers.empty())
            return false;
        return store(pad.layers.front().rev, p >= 0.5);
    default: return false;
    }
}

bool setOther(unsigned target, QLinkSlot const& slot, Ctx const& ctx, double p) {
    Project& project = *ctx.project;
    int const trk = trackIndex(slot, ctx);
    // Worked out once for the channel targets. The && in their cases stops before the index is
    // used when the channel doesn't exist.
    bool const channelOk = trk >= 0 && trk < static_cast<int>(project.channels.size());
    switch (target) {
    case 15: return channelOk && storeFloat(project.channels[trk].level, levelOf(p));
    case 16: return channelOk && storeFloat(project.channels[trk].pan, panOf(p));
    case 17: return channelOk && slot.idx <= 3 && storeFloat(project.channels[trk].sends[slot.idx], p);
    // Mute belongs to the sequence's track, not to the project's channel, so it needs a sequence
    // and is checked against that sequence's track count.
    case 19:
        if (!ctx.sequence || trk < 0 || trk >= static_cast<int>(ctx.sequence->tracks.size()))
            return false;
        return store(ctx.sequence->tracks[trk].mute, p >= 0.5);
    case 20: return slot.idx < project.buses.size() && storeFloat(project.buses[slot.idx].level, levelOf(p));
    case 22: return slot.idx < project.returns.size() && storeFloat(project.returns[slot.idx].level, levelOf(p));
    case 24: return storeFloat(project.mainLevel, levelOf(p));
    case 29: {
        Program* program = programOf(ctx);
        return program && storeFloat(program->level, levelOf(p));
    }
    case 30: {
        Program* program = programOf(ctx);
        return program && storeFloat(program->pan, panOf(p));
    }
    default: return false;  // off, tempo, Flex Beat mix and MIDI CC are the App's
    }
}

}  // namespace

// A number past the table gives the last row, so the reference is always valid. Callers read the
// target back from the row to work with the clamped number.
TargetDef const& def(unsigned target) { return kTargets[std::min(target, static_cast<unsigned>(kTargetCount - 1))]; }

// Null when there is no project or sequence, or the track is outside the sequence; otherwise
// whatever findProgram() returns, so callers test the result.
Program* programOf(Ctx const& ctx) {
    if (!ctx.project || !ctx.sequence || ctx.track < 0 || ctx.track >= static_cast<int>(ctx.sequence->tracks.size()))
        return nullptr;
    return ctx.project->findProgram(ctx.sequence->tracks[ctx.track].program);
}

FxSlot* fxSlot(QLinkSlot const& slot, Ctx const& ctx) {
    if (!ctx.project)
        return nullptr;
    Project& project = *ctx.project;
    int const fx = std::min<int>(slot.fx, 3);
    switch (def(slot.t).target) {
    case 13: {
        Program* program = drumProgramOf(ctx);
        return program ? &program->pads[padIndex(slot, ctx)].fx[fx] : nullptr;
    }
    case 14: {
        Program* program = programOf(ctx);
        return program ? &program->fx[fx] : nullptr;
    }
    case 18: {
        int const trk = trackIndex(slot, ctx);
        return trk >= 0 && trk < static_cast<int>(project.channels.size()) ? &project.channels[trk].fx[fx] : nullptr;
    }
    case 21: return slot.idx < project.buses.size() ? &project.buses[slot.idx].fx[fx] : nullptr;
    // A return is addressed as two places: 0 is the first and any other number the second.
    case 23: return slot.idx < project.returns.size() ? &project.returns[slot.idx].fx[slot.fx == 0 ? 0 : 1] : nullptr;
    case 25: return &project.mainFx[fx];
    default: return nullptr;
    }
}

// The two out pointers may be null and are written only on success. The setting is checked against
// the plugin loaded now, since the effect may have been replaced by one with fewer parameters.
FxParam const* fxParam(QLinkSlot const& slot, Ctx const& ctx, FxPlugin const** plugin, FxSlot** fx) {
    FxSlot* target = fxSlot(slot, ctx);
    if (!target || target->empty())
        return nullptr;
    FxPlugin const* found = FxCatalog::get().find(target->id);
    if (!found || slot.set >= found->params.size())
        return nullptr;
    if (plugin)
        *plugin = found;
    if (fx)
        *fx = target;
    return &found->params[slot.set];
}

bool set(QLinkSlot const& slot, Ctx const& ctx, double position, bool mayAdd) {
    // Written as comparisons so that NaN, which fails the first one, becomes 0; std::clamp would
    // pass it through.
    double const p = position > 0 ? (position < 1 ? position : 1.0) : 0.0;
    unsigned const target = def(slot.t).target;
    std::uint32_t const flags = def(target).flags;
    // This test must come before the pad test: a pad's effect setting carries both flags, and
    // setPadParam() has no case for it.
    if (flags & kEffectParam) {
        FxSlot* fx = nullptr;
        FxParam const* param = fxParam(slot, ctx, nullptr, &fx);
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
        // The effect holds no value for this parameter yet. The result is true either way, so
        // without mayAdd it does not mean that the value was stored.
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
