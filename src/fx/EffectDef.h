#pragma once
// Static descriptions of the built-in effects and instruments. Each one is
// built once by its entry function and never changed afterwards; running
// state lives in the Dsp the description makes.
//
// A parameter's CLAP id is its index in `params`; values travel as one float
// per parameter in the parameter's own units.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvl::fx {

class Dsp;

// Parameter kinds: unit and behaviour.
enum Kind : std::uint8_t {
    kDb = 0,       // decibels
    kHz = 1,       // hertz
    kMs = 2,       // milliseconds
    kPct = 3,      // percent
    kRatio = 4,    // n:1
    kPan = 5,      // -1 left .. 1 right
    kChoice = 6,   // index into `choices`
    kInteger = 7,  // whole number
    kQ = 8,        // plain number (a filter Q)
    kCustom = 9,   // plain number with its own `format`
};

// Knob curves; the host uses the logarithmic one only when `lo` is above 0.
inline constexpr std::uint8_t kCurveLinear = 0;
inline constexpr std::uint8_t kCurveLog = 1;

// Side-chain roles.
inline constexpr std::int32_t kSidechainNone = 0;
inline constexpr std::int32_t kSidechainSend = 1;     // passes audio through; the host feeds a bus
inline constexpr std::int32_t kSidechainReceive = 2;  // has a second stereo input "Sidechain"

struct ParamDef {
    std::string name;  // at most 12 characters
    float lo = 0.0f;
    float hi = 1.0f;
    float def = 0.0f;
    std::uint8_t kind = kDb;
    std::uint8_t curve = kCurveLinear;
    std::vector<std::string> choices;
    std::string module;  // "Filter", "Filter/Env"; may be empty
    double step = 0.0;   // 0 or less: the kind's default step
    std::function<std::string(float)> format;  // own value text, in place of the kind's
    bool smooth = true;  // the wrapper glides it; false when the processor glides it itself
};

// A named knob page; only the first eight parameter indices are used.
struct PageDef {
    std::string name;
    std::vector<std::uint32_t> params;
};

struct PresetDef {
    std::string name;
    std::string feature;  // a CLAP preset feature ("bass", "keys", "pad"); may be empty
    std::vector<std::pair<std::uint32_t, float>> values;  // applied over every parameter's def
};

using DspFactory = std::function<std::unique_ptr<Dsp>()>;

struct EffectDef {
    std::string id;       // the CLAP id; projects store it
    std::string name;     // display name
    std::string feature;  // second CLAP feature word; may be empty
    std::int32_t order = 0;  // place among the built-ins (stable by registry order)
    std::vector<ParamDef> params;
    DspFactory make;  // always set
    // Slot-list text from a full value list; empty function or text: none.
    std::function<std::string(float const* values)> summary;
    // A value text that depends on the other values; empty text: the parameter's own.
    std::function<std::string(std::uint32_t index, float const* values)> textWith;
    std::vector<PageDef> pages;
    std::vector<std::uint32_t> cursor;  // cursor order on the effect's own page
    std::string version = "1.0.0";
    bool instrument = false;  // note-driven: a note input and no audio input
    std::int32_t sidechain = kSidechainNone;
    std::int32_t busParam = -1;  // a send's bus parameter (value 1 = the first bus)
    std::vector<PresetDef> presets;
};

// Description helpers. Each makes a complete, smoothed parameter of its kind
// with an even curve unless noted.
ParamDef db(std::string name, float lo, float hi, float def);
ParamDef hz(std::string name, float lo, float hi, float def);  // logarithmic
ParamDef ms(std::string name, float lo, float hi, float def);  // logarithmic
ParamDef pct(std::string name, float lo, float hi, float def);
ParamDef ratio(std::string name, float lo, float hi, float def);
ParamDef pan(std::string name, float def = 0.0f);  // -1 .. 1
ParamDef choice(std::string name, std::vector<std::string> names, float def = 0.0f);  // 0 .. count - 1
ParamDef integer(std::string name, float lo, float hi, float def);
ParamDef q(std::string name, float lo, float hi, float def);  // logarithmic
ParamDef number(std::string name, float lo, float hi, float def, std::function<std::string(float)> format);

ParamDef inModule(ParamDef p, std::string module);
ParamDef withStep(ParamDef p, double step);
ParamDef withText(ParamDef p, std::function<std::string(float)> format);

void asInstrument(EffectDef& def);
void asSidechain(EffectDef& def, std::int32_t busParam);

}  // namespace orvl::fx
