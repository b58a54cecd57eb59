/*
 * Turns a Q-Link slot into screen text, reading the project through the context and changing
 * nothing. Each function first looks up the target's table row, then lets its flags and category
 * pick the wording. Effect targets depend on fxParam finding the parameter now, so each use has a
 * fallback for null. Value text starts from a knob position of 0 to 1, and the scales here have to
 * agree with those used when the position is written to the project.
 */
#include "sequencer/QLinkText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "model/PadCutoff.h"
#include "sequencer/FxTravel.h"

namespace orvl::qlink {

namespace {

using T = QLinkTarget;

constexpr double kMaxGain = 1.99526;

double clamp01(double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); }
// Halves away from zero.
long nearest(double v) { return std::lround(v); }

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes above 127 can be.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Both halves are needed: a slot with its flag on but a target that lacks kNoteOnMode is printed
// like an ordinary assignment.
bool noteOnMode(QLinkSlot const& slot) { return slot.on && (def(slot.t).flags & kNoteOnMode); }

// "FX n: Name", "-" in place of a name that cannot be found.
std::string effectText(QLinkSlot const& slot, Ctx const& ctx) {
    FxParam const* param = fxParam(slot, ctx);
    return "FX " + std::to_string(slot.fx + 1) + ": " + (param ? param->name : std::string("-"));
}

// Square law: position 0.5 gives a gain of 0.4988 and prints "-6.0 dB". Gains up to 0.00001 (-100
// dB) print "-inf", which also keeps zero away from log10.
std::string levelText(double b) {
    double const g = kMaxGain * b * b;
    return g <= 0.00001 ? std::string("-inf") : fmt("%+.1f dB", 20.0 * std::log10(g));
}

// Rounds before testing for the centre, so a hair off the middle prints "C" and not "R0". Position
// 0.25 gives -25, printed "L25".
std::string panText(double b) {
    long const n = nearest((2.0 * b - 1.0) * 50.0);
    if (n == 0)
        return "C";
    std::string out(n < 0 ? "L" : "R");
    out += std::to_string(n < 0 ? -n : n);
    return out;
}

// Exponential from 1 ms to 30 s: 0.5 gives 173 ms and 1 gives "30.00 s". Position 0 is handled
// apart because the power would yield 1 ms there, not 0.
std::string timeText(double b) {
    if (b == 0)
        return fmt("%.0f ms", 0.0);
    double const t = std::pow(30000.0, b) / 1000.0;
    return t < 1 ? fmt("%.0f ms", t * 1000.0) : fmt("%.2f s", t);
}

}  // namespace

char const* catName(Cat cat) {
    // Indexed by Cat, so the order must follow the enum, and kCatMidi must stay its last value for
    // the bound below.
    static constexpr char const* kNames[] = {"Pad", "Pad FX", "Program", "Track", "Mixer", "Global", "MIDI"};
    return cat <= kCatMidi ? kNames[cat] : "";
}

std::vector<std::uint8_t> targetsIn(Cat cat) {
    std::vector<std::uint8_t> targets;
    // Starts at 1, so target code 0 is never listed.
    for (unsigned t = 1; t < static_cast<unsigned>(kTargetCount); ++t)
        if (def(t).cat == cat)
            targets.push_back(static_cast<std::uint8_t>(t));
    return targets;
}

std::string fmt(char const* format, double value) {
    char buffer[32];
    // snprintf returns the length the full text would have had, not what fitted; the cap at 31
    // keeps the string inside the buffer. A negative return is a format error and yields an empty
    // string.
    int const n = std::snprintf(buffer, sizeof buffer, format, value);
    return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), 31));
}

std::string padName(int pad) {
    pad = std::clamp(pad, 0, 127);
    char buffer[8];  // more than "H16" needs: GCC cannot bound the number
    // Sixteen pads to a letter, numbered from 1: pad 17 is letter 'A' + 1 and number 2, "B02".
    std::snprintf(buffer, sizeof buffer, "%c%02d", 'A' + pad / 16, pad % 16 + 1);
    return buffer;
}

std::string text(QLinkSlot const& slot, Ctx const& ctx, double position) {
    double const b = clamp01(position);
    QLinkTarget const target = qlinkTarget(slot.t);
    // Note On mode has its own scales and must be tested first: PadTune at 0.75 reads "+6.0" here
    // but "+12" in the ordinary switch below. Targets without a case here fall through to the
    // ordinary text.
    if (noteOnMode(slot)) {
        switch (target) {
        case T::PadTune: return fmt("%+.1f", (2.0 * b - 1.0) * 12.0);
        case T::PadCutoff: return fmt("%+.0f", (b - 0.5) * 100.0);
        case T::PadAttack:
        case T::PadDecay: return fmt("%.0f", b * 100.0);
        default: break;
        }
    }
    if (def(target).flags & kEffectParam) {
        FxSlot* fx = nullptr;
        FxParam const* param = fxParam(slot, ctx, &fx);
        // fx is dereferenced only when a parameter was found; a context without targets resolves
        // none, so ctx.targets is not null here either.
        return param ? ctx.targets->text(*fx, *param, fxFromTravel(*param, b)) : std::string("-");
    }
    switch (target) {
    case T::PadLevel:
    case T::TrackVolume:
    case T::BusVolume:
    case T::ReturnVolume:
    case T::MainVolume:
    case T::ProgramLevel: return levelText(b);
    case T::PadPan:
    case T::TrackPan:
    case T::ProgramPan: return panText(b);
    // Rounding to a whole number first prints "+0" where printf alone would show "-0" for a small
    // negative value, and takes halves away from zero.
    case T::PadTune: return fmt("%+.0f", static_cast<double>(nearest(48.0 * b - 24.0)));
    case T::PadCutoff: {
        double const f = cutoffHz(b);
        return f >= 1000 ? fmt("%.1fk", f / 1000.0) : fmt("%.0f Hz", f);
    }
    case T::PadAttack:
    case T::PadDecay:
    case T::PadRelease: return timeText(b);
    case T::PadStretch: return fmt("%.0f%%", static_cast<double>(nearest(150.0 * b + 50.0)));
    case T::PadReverse:
    case T::TrackMute: return b >= 0.5 ? "On" : "Off";
    case T::Tempo: return fmt("%.1f", 270.0 * b + 30.0);
    // Position 0.5 is 63.5 and prints 64.
    case T::MidiCc: return std::to_string(nearest(b * 127.0));
    default: return fmt("%.0f%%", b * 100.0);
    }
}

std::string knobName(QLinkSlot const& slot, Ctx const& ctx) {
    QLinkTarget const target = qlinkTarget(slot.t);
    TargetDef const& row = def(target);
    if (target == T::Off)
        return {};
    if (row.flags & kEffectParam) {
        FxParam const* param = fxParam(slot, ctx);
        if (param)
            return upper(param->name);
        // The parameter cannot be found, so the slot's number, counted from 1, stands in for its
        // name.
        std::string fx = "FX ";
        fx += std::to_string(slot.fx + 1);
        return fx;
    }
    // Sends are stored from 0 and shown from 1, while a controller number is shown as stored: idx
    // 0 reads 1 for a send, idx 74 stays 74.
    std::string name = row.shortName;
    if (target == T::PadSend || target == T::TrackSend)
        name += ' ' + std::to_string(slot.idx + 1);
    else if (target == T::MidiCc)
        name += ' ' + std::to_string(slot.idx);
    return name;
}

std::string summary(QLinkSlot const& slot, Ctx const& ctx) {
    QLinkTarget const target = qlinkTarget(slot.t);
    TargetDef const& row = def(target);
    if (target == T::Off)
        return "Off";
    // A negative pad or track names no particular one, so the bare word is printed. Stored track 2
    // reads "Track 3".
    std::string const pad = slot.pad < 0 ? std::string("Pad") : padName(slot.pad);
    std::string const track = slot.trk < 0 ? std::string("Track") : "Track " + std::to_string(slot.trk + 1);
    std::string const n = std::to_string(slot.idx + 1);
    std::string s;
    switch (row.cat) {
    case kCatPad: s = pad + " " + row.name; break;
    case kCatPadFx: s = pad + " " + effectText(slot, ctx); break;
    case kCatProgram: s = "Program " + (target == T::ProgramEffect ? effectText(slot, ctx) : row.name); break;
    case kCatTrack: s = track + " " + (target == T::TrackEffect ? effectText(slot, ctx) : row.name); break;
    case kCatMixer:
        switch (target) {
        case T::BusVolume: s = "Bus " + n + " Volume"; break;
        case T::BusEffect: s = "Bus " + n + " " + effectText(slot, ctx); break;
        case T::ReturnVolume: s = "Return " + n + " Volume"; break;
        case T::ReturnEffect: s = "Return " + n + " " + effectText(slot, ctx); break;
        case T::MainEffect: s = "Main " + effectText(slot, ctx); break;
        default: s = row.name; break;
        }
        break;
    case kCatMidi: s = "MIDI CC " + std::to_string(slot.idx); break;
    default: s = row.name; break;
    }
    // The category cases wrote only the row's name for sends, so the number is added here for both
    // kinds.
    if (target == T::PadSend || target == T::TrackSend)
        s += " " + n;
    if (noteOnMode(slot))
        s += " (Note On)";
    return s;
}

}  // namespace orvl::qlink

namespace orvl {

std::string qlinkRowName(int slot) {
    if (slot < 0 || slot > 79)
        return {};
    // Eight slots to a bank: bit 4 selects the SHIFT layer and the low two bits the control, 0
    // being the slider. Slot 13 is bank 13 / 8 + 1 = 2, has bit 4 set and leaves 1, so it reads
    // "Bank 2 SHIFT Knob 1". The first bank gets no prefix.
    std::string s;
    if (slot >= 8)
        s = "Bank " + std::to_string(slot / 8 + 1) + " ";
    if (slot & 4)
        s += "SHIFT ";
    return s + (slot % 4 == 0 ? std::string("Slider") : "Knob " + std::to_string(slot % 4));
}

}  // namespace orvl
