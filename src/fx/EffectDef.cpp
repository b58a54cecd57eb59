/*
 * Fills in parameter and effect descriptions so that the entry functions can list them in one
 * expression each. The unit helpers pass through make, which fixes the kind and curve and leaves
 * the other fields at their defaults. The in and with helpers take a finished ParamDef by value
 * and hand it back, so they can be nested around any of the others.
 */
#include "fx/EffectDef.h"

namespace orvl::fx {

namespace {

ParamDef make(std::string name, float lo, float hi, float def, std::uint8_t kind, std::uint8_t curve) {
    ParamDef p;
    p.name = std::move(name);
    p.lo = lo;
    p.hi = hi;
    p.def = def;
    p.kind = kind;
    p.curve = curve;
    return p;
}

}  // namespace

ParamDef db(std::string name, float lo, float hi, float def) { return make(std::move(name), lo, hi, def, kDb, kCurveLinear); }
ParamDef hz(std::string name, float lo, float hi, float def) { return make(std::move(name), lo, hi, def, kHz, kCurveLog); }
ParamDef ms(std::string name, float lo, float hi, float def) { return make(std::move(name), lo, hi, def, kMs, kCurveLog); }
ParamDef pct(std::string name, float lo, float hi, float def) { return make(std::move(name), lo, hi, def, kPct, kCurveLinear); }
ParamDef ratio(std::string name, float lo, float hi, float def) {
    return make(std::move(name), lo, hi, def, kRatio, kCurveLinear);
}
ParamDef pan(std::string name, float def) { return make(std::move(name), -1.0f, 1.0f, def, kPan, kCurveLinear); }
ParamDef integer(std::string name, float lo, float hi, float def) {
    return make(std::move(name), lo, hi, def, kInteger, kCurveLinear);
}
ParamDef q(std::string name, float lo, float hi, float def) { return make(std::move(name), lo, hi, def, kQ, kCurveLog); }

ParamDef choice(std::string name, std::vector<std::string> names, float def) {
    // The highest index is one below the count, so three names give 0 .. 2. An empty list is
    // caught first because size() - 1 would wrap to a huge unsigned value. This has to come before
    // names is moved from.
    float const hi = names.empty() ? 0.0f : static_cast<float>(names.size() - 1);
    ParamDef p = make(std::move(name), 0.0f, hi, def, kChoice, kCurveLinear);
    p.choices = std::move(names);
    return p;
}

ParamDef number(std::string name, float lo, float hi, float def, std::function<std::string(float)> format) {
    ParamDef p = make(std::move(name), lo, hi, def, kCustom, kCurveLinear);
    p.format = std::move(format);
    return p;
}

ParamDef inModule(ParamDef p, std::string module) {
    p.module = std::move(module);
    return p;
}

ParamDef withStep(ParamDef p, double step) {
    p.step = step;
    return p;
}

// Replaces only the text; kind and curve stay as the wrapped helper set them.
ParamDef withText(ParamDef p, std::function<std::string(float)> format) {
    p.format = std::move(format);
    return p;
}

void asInstrument(EffectDef& def) { def.instrument = true; }

// Sets the role and its bus parameter together; busParam is an index into params, not a bus
// number.
void asSidechain(EffectDef& def, std::int32_t busParam) {
    def.sidechain = kSidechainSend;
    def.busParam = busParam;
}

}  // namespace orvl::fx
