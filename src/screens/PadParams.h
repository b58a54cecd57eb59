#pragma once
// The pad parameters the mixer and program screens show as fields: a static
// description per parameter (label, scale kind, range), reading and writing
// them on a pad, the knob travel and encoder steps of each kind, the value
// texts, the output-route texts and the pad names. Pure functions, no
// drawing; UI thread.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

struct Pad;

// One byte per parameter; 0 is no parameter, 1 to 74 the parameters.
enum class Prm : std::uint8_t {
    None = 0,
    Sample = 1,  // the layer's sample; the program edit model edits it
    VelLow = 2,
    VelHigh = 3,
    Tune = 4,  // layer semitones
    Fine = 5,  // layer cents
    LayerLevel = 6,
    LayerPan = 7,
    Slice = 8,
    Reverse = 9,
    SamplePlay = 10,  // trigger mode
    Loop = 11,
    Voices = 12,     // Poly / Mono
    PolyLimit = 13,  // a voice count, never 1
    MuteGroup = 14,
    MuteTarget = 15,
    SimultPlay = 16,
    LayerPlay = 17,
    VelLevel = 18,
    AmpAttack = 19,
    AmpHold = 20,
    AmpDecay = 21,
    AmpSustain = 22,
    AmpRelease = 23,
    VelAttack = 24,
    VelStart = 25,
    Warp = 26,  // warp, sync and stretch folded into one number
    Beats = 27,
    FilterType = 28,
    Cutoff = 29,
    Resonance = 30,
    EnvAmount = 31,
    KeyTrack = 32,
    VelCutoff = 33,
    VelEnv = 34,
    FenvAttack = 35,
    FenvHold = 36,
    FenvDecay = 37,
    FenvSustain = 38,
    FenvRelease = 39,
    Output = 40,  // the route folded into one choice
    FxSend1 = 41,
    FxSend2 = 42,
    FxSend3 = 43,
    FxSend4 = 44,
    Level = 45,
    Pan = 46,
    Mute = 47,
    Solo = 48,
    KeyLow = 49,
    KeyHigh = 50,
    KeyRoot = 51,
    VoiceMode = 52,
    Glide = 53,
    Transpose = 54,
    ProgramTune = 55,
    ProgramFine = 56,
    ProgramVoices = 57,
    Colors = 58,
    Color = 59,
    Hit = 60,
    UnusedPads = 61,
    FollowTrack = 62,
    Hue = 63,
    Sat = 64,
    Bright = 65,
    AmpEnvMode = 66,
    AmpDecayFrom = 67,
    FenvMode = 68,
    FenvDecayFrom = 69,
    WarpOn = 70,
    Bpm = 71,
    BpmSync = 72,
    WarpMode = 73,
    Stretch = 74,
};

// "A01" to "H16" (not clamped; callers pass 0 to 127).
std::string padLabel(int pad);
// A list of pads as "A01–A04" when each is one above the one before, else a
// count ("5 pads"); one pad as its label, none as "-". The list is not sorted.
std::string padRangeText(std::vector<int> const& pads);

namespace pm {

// Scale kinds: how a value is clamped, moved by the knob and the encoder, and shown.
enum Kind : std::int32_t {
    kWhole = 0,
    kChoice = 1,
    kTime = 2,
    kFreq = 3,
    kFraction = 4,
    kSigned = 5,
    kPan = 6,
    kLevel127 = 7,
    kGain = 8,
    kOwn = 9,
};

struct ParamDef {
    char const* label;
    std::int32_t kind;
    double min;
    double max;
};

// The parameter's record; the empty record (no label, kind 9, 0 to 0) for an unknown id.
ParamDef const& paramDef(Prm p);

// The value on a pad in the parameter's unit, NaN where the pad has none
// (layer parameters on a missing layer, envelope modes off One Shot pads,
// parameters the program edit model holds).
double get(Pad const& pad, int layer, Prm p);
// Writes a clamped (and for whole numbers and choices rounded) value; NaN is
// ignored, layer parameters need an existing layer.
void set(Pad& pad, int layer, Prm p, double x);

double clampTo(Prm p, double x);
// Knob travel 0 to 1 of a value, and the value at a travel.
double toPos(Prm p, double x);
double fromPos(Prm p, double pos);
// The value moved by encoder detents (negative counts move down).
double stepped(Prm p, double x, int detents);
// The name of a choice; empty for parameters without choices. The text of
// "OUTPUT" lives in one buffer that the next call for "OUTPUT" overwrites.
char const* enumText(Prm p, int index);
std::string text(Prm p, double x);

// False while no computer has configured the USB device; the main loop sets it.
extern bool usbHostConnected;

namespace route {

// "Out 1/2", "USB 3", or without the prefix ("1/2", "3") in the short form.
std::string outName(std::uint8_t pair, std::uint8_t mask, bool longForm);
std::string text(std::uint8_t kind, std::uint8_t index, std::uint8_t mask);
std::string shortText(std::uint8_t kind, std::uint8_t index, std::uint8_t mask);

}  // namespace route

}  // namespace pm

}  // namespace orvl
