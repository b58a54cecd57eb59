#include "screens/PadParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvl {

std::string padLabel(int pad) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d", static_cast<char>('A' + pad / 16), pad % 16 + 1);
    return buf;
}

namespace pm {

bool usbHostConnected = true;

namespace {

// ln(30000) in single precision: 1 ms is travel 0 and 30 s travel 1.
constexpr float kLnTimeSpan = 10.308952f;

double roundHalfAway(double x) { return std::round(x); }

bool rounded(std::int32_t kind) { return kind == kWhole || kind == kChoice; }

}  // namespace

ParamDef const& paramDef(Prm p) {
    static constexpr ParamDef kEmpty{"", kOwn, 0.0, 0.0};
    static constexpr ParamDef kSend1{"FX SEND 1", kFraction, 0.0, 1.0};
    static constexpr ParamDef kSend2{"FX SEND 2", kFraction, 0.0, 1.0};
    static constexpr ParamDef kSend3{"FX SEND 3", kFraction, 0.0, 1.0};
    static constexpr ParamDef kSend4{"FX SEND 4", kFraction, 0.0, 1.0};
    static constexpr ParamDef kLevelDef{"LEVEL", kGain, 0.0, 1.99526};
    static constexpr ParamDef kPanDef{"PAN", kPan, -1.0, 1.0};
    switch (p) {
        case Prm::FxSend1: return kSend1;
        case Prm::FxSend2: return kSend2;
        case Prm::FxSend3: return kSend3;
        case Prm::FxSend4: return kSend4;
        case Prm::Level: return kLevelDef;
        case Prm::Pan: return kPanDef;
        default: return kEmpty;
    }
}

double clampTo(Prm p, double x) {
    ParamDef const& s = paramDef(p);
    double const v = std::clamp(x, s.min, s.max);
    return rounded(s.kind) ? roundHalfAway(v) : v;
}

double toPos(Prm p, double x) {
    ParamDef const& s = paramDef(p);
    switch (s.kind) {
        case kFreq: {
            double const v = std::clamp(x, s.min, s.max);
            return std::log(v / s.min) / std::log(s.max / s.min);
        }
        case kGain: return std::sqrt(std::clamp(x, 0.0, s.max) / s.max);
        case kTime: {
            float const t = static_cast<float>(x * 1000.0);
            if (!(t >= 1.0f))
                return 0.0;
            return std::min(std::log(t) / kLnTimeSpan, 1.0f);
        }
        default: return s.min < s.max ? (x - s.min) / (s.max - s.min) : 0.0;
    }
}

double fromPos(Prm p, double pos) {
    ParamDef const& s = paramDef(p);
    double const t = std::clamp(pos, 0.0, 1.0);
    switch (s.kind) {
        case kFreq: return s.min * std::pow(s.max / s.min, t);
        case kGain: return s.max * t * t;
        case kTime: return t == 0.0 ? 0.0 : std::pow(30000.0f, static_cast<float>(t)) / 1000.0f;
        default: return clampTo(p, s.min + (s.max - s.min) * t);
    }
}

double stepped(Prm p, double x, int detents) {
    double const n = detents;
    switch (paramDef(p).kind) {
        case kWhole:
        case kChoice: return clampTo(p, x + n);
        case kTime: return fromPos(p, (roundHalfAway(toPos(p, x) * 127.0) + n) / 127.0);
        case kFreq: return fromPos(p, toPos(p, x) + n / 240.0);
        case kPan: return clampTo(p, x + 0.02 * n);
        case kLevel127: return clampTo(p, (roundHalfAway(x * 127.0) + n) / 127.0);
        case kGain: return fromPos(p, toPos(p, x) + n / 100.0);
        default: return clampTo(p, x + 0.01 * n);
    }
}

std::string text(Prm p, double x) {
    if (std::isnan(x))
        return "-";
    char buf[32];
    switch (paramDef(p).kind) {
        case kWhole: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(x)); break;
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
            int const v = static_cast<int>(roundHalfAway(x * 50.0));
            if (v == 0)
                std::snprintf(buf, sizeof buf, "C");
            else
                std::snprintf(buf, sizeof buf, "%c%d", v < 0 ? 'L' : 'R', v < 0 ? -v : v);
            break;
        }
        case kLevel127: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(roundHalfAway(x * 127.0))); break;
        case kGain:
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
    if (kind == 1)
        std::snprintf(buf, sizeof buf, "Bus %d", index + 1);
    else
        std::snprintf(buf, sizeof buf, "%s%s", outName(index, mask, true).c_str(),
                      index != 0 && !usbHostConnected ? " (unplugged)" : "");
    return buf;
}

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
