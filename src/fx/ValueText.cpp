/*
 * Converts parameter values to display text and back, with one clamp shared by both directions. A
 * typed text is trimmed, matched against choice names, then read as a pan position or a number
 * with a unit, and ends in the clamp. Going out, the built-in kind texts show the value as given,
 * while choices and a parameter's own format receive the clamped one. Nothing here keeps state, so
 * the functions may be called in any order.
 */
#include "fx/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvl::fx {

namespace {

// Whole numbers as "%d" writes them, safe for values an int cannot hold.
void intText(char* buf, std::size_t size, double v, char const* suffix) {
    // Casting a double beyond the long long range is undefined, hence the limit just under 2^63.
    // NaN fails the comparison too and goes to the floating-point branch.
    double const r = roundHalfAway(v);
    if (std::fabs(r) < 9.2e18)
        std::snprintf(buf, size, "%lld%s", static_cast<long long>(r), suffix);
    else
        std::snprintf(buf, size, "%.0f%s", r, suffix);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && isSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isSpace(t.back()))
        t.remove_suffix(1);
    return t;
}

// A plain decimal number at the start of t (optional sign, digits, point,
// exponent); what follows is left in t. No "inf" or "nan".
bool leadingNumber(std::string_view& t, double& out) {
    // from_chars accepts no leading plus, so the sign is taken by hand. Requiring a digit or point
    // next also turns away "--5". On failure t and out stay as they were; on success "-3.0 dB"
    // gives -3 and leaves " dB".
    bool negative = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i >= t.size() || !((t[i] >= '0' && t[i] <= '9') || t[i] == '.'))
        return false;
    double v = 0.0;
    auto const [end, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
    // A lone "." is no number, and "1e999" is out of range; both are refused.
    if (ec != std::errc())
        return false;
    out = negative ? -v : v;
    t.remove_prefix(static_cast<std::size_t>(end - t.data()));
    return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

double roundHalfAway(double v) { return std::round(v); }

float clampValue(ParamDef const& p, double value) {
    // NaN compares false with both limits, so it must be replaced before them. Rounding comes
    // last: with limits 0 and 10, 12.7 gives 10 and 3.5 gives 4.
    double v = value;
    if (std::isnan(v))
        v = p.lo;
    if (v < p.lo)
        v = p.lo;
    if (v > p.hi)
        v = p.hi;
    if (isStepped(p))
        v = roundHalfAway(v);
    return static_cast<float>(v);
}

std::string text(ParamDef const& p, float value) {
    if (p.format)
        return p.format(clampValue(p, value));
    // Room for the longest case: a float near -3.4e38 as "%.2f Hz" takes 46 characters and the
    // terminator. The empty start is what an unknown kind or a missing choice returns.
    char buf[48];
    buf[0] = '\0';
    double const v = value;
    switch (p.kind) {
    case kDb:
        // Without this case -0.04 would show as "-0.0 dB".
        if (std::fabs(v) < 0.05)
            std::snprintf(buf, sizeof buf, "0.0 dB");
        else
            std::snprintf(buf, sizeof buf, "%+.1f dB", v);
        break;
    case kHz:
        if (v >= 1000.0)
            std::snprintf(buf, sizeof buf, "%.1f kHz", v / 1000.0);
        else if (v < 10.0)
            std::snprintf(buf, sizeof buf, "%.2f Hz", v);
        else
            intText(buf, sizeof buf, v, " Hz");
        break;
    case kMs:
        if (v >= 1000.0)
            std::snprintf(buf, sizeof buf, "%.2f s", v / 1000.0);
        else if (v < 10.0)
            std::snprintf(buf, sizeof buf, "%.1f ms", v);
        else
            intText(buf, sizeof buf, v, " ms");
        break;
    case kPct:
        intText(buf, sizeof buf, v, "%");
        break;
    case kRatio:
        std::snprintf(buf, sizeof buf, "%.1f:1", v);
        break;
    case kPan: {
        // Pan counts in fiftieths per side: -0.5 becomes "L25", and 0.009 rounds to 0 and shows
        // "C".
        double const r = roundHalfAway(v * 50.0);
        if (r == 0.0 || std::isnan(r))
            std::snprintf(buf, sizeof buf, "C");
        else {
            buf[0] = r < 0 ? 'L' : 'R';
            intText(buf + 1, sizeof buf - 1, std::fabs(r), "");
        }
        break;
    }
    case kChoice: {
        double const index = clampValue(p, value);
        // The limits of the parameter may reach past its list of names, so the index is checked
        // again after the clamp.
        if (index >= 0.0 && index < static_cast<double>(p.choices.size()))
            return p.choices[static_cast<std::size_t>(index)];
        break;
    }
    case kInteger:
        intText(buf, sizeof buf, v, "");
        break;
    case kQ:
    case kCustom:
        std::snprintf(buf, sizeof buf, "%.2f", v);
        break;
    default:
        break;
    }
    return buf;
}

bool parseText(ParamDef const& p, std::string_view raw, float& out) {
    std::string_view t = trimmed(raw);
    if (t.empty())
        return false;
    // Names come before numbers, so a choice whose name starts with a digit is matched as a name.
    // The match is exact, including case, and the first of equal names wins.
    for (std::size_t i = 0; i < p.choices.size(); ++i) {
        if (t == p.choices[i]) {
            out = clampValue(p, static_cast<double>(i));
            return true;
        }
    }
    double v = 0.0;
    if (p.kind == kPan && !p.format) {
        char const side = lower(t.front());
        if (side == 'c' && t.size() == 1) {
            out = clampValue(p, 0.0);
            return true;
        }
        // "L25" becomes -25 / 50 = -0.5. A side letter without a number directly after it fails; a
        // bare number falls through and is taken as the raw -1..1 value.
        if (side == 'l' || side == 'r') {
            std::string_view rest = t.substr(1);
            double amount = 0.0;
            if (!leadingNumber(rest, amount))
                return false;
            v = (side == 'l' ? -amount : amount) / 50.0;
            out = clampValue(p, v);
            return true;
        }
    }
    if (!leadingNumber(t, v))
        return false;
    std::string_view unit = trimmed(t);
    // Only the unit's first letter counts: "1.5 kHz" gives 1500 and "1.50 s" gives 1500, while the
    // m of "20 ms" leaves 20.
    char const first = unit.empty() ? '\0' : lower(unit.front());
    if (p.kind == kHz && first == 'k')
        v *= 1000.0;
    else if (p.kind == kMs && first == 's')
        v *= 1000.0;
    out = clampValue(p, v);
    return true;
}

bool glides(ParamDef const& p) {
    if (!p.smooth || isStepped(p))
        return false;
    // The limit sits a hair above 0.01, so a custom step of 0.01 still glides despite rounding,
    // and a coarser one jumps.
    return !(p.kind == kCustom && p.step > 0.010000001);
}

double defaultStep(std::uint8_t kind) {
    switch (kind) {
    case kDb: return 0.5;
    case kPct: return 1.0;
    case kRatio: return 0.5;
    // 0.02 is one unit of the pan text, which counts 50 to a side.
    case kPan: return 0.02;
    default: return 0.0;
    }
}

double stepOf(ParamDef const& p) { return p.step > 0.0 ? p.step : defaultStep(p.kind); }

}  // namespace orvl::fx
