#pragma once
// The pad parameters the mixer and program screens show as fields: a static
// description per parameter (label, scale kind, range), the knob travel and
// encoder steps of each kind, the value texts, the output-route texts and the
// pad names. Pure functions, no drawing; UI thread.

#include <cstdint>
#include <string>

namespace orvl {

// One byte per parameter; 0 is no parameter.
enum class Prm : std::uint8_t {
    None = 0,
    FxSend1 = 41,
    FxSend2 = 42,
    FxSend3 = 43,
    FxSend4 = 44,
    Level = 45,
    Pan = 46,
};

// "A01" to "H16".
std::string padLabel(int pad);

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
double clampTo(Prm p, double x);
// Knob travel 0 to 1 of a value, and the value at a travel.
double toPos(Prm p, double x);
double fromPos(Prm p, double pos);
// The value moved by encoder detents (negative counts move down).
double stepped(Prm p, double x, int detents);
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
