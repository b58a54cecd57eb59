/*
 * Turns normalised parameter values into texts, list indices and whole numbers, and builds the
 * ParamDef rows that carry those texts as formatters. The builders pass through normalised and
 * differ in the step and the formatter they hand it. A formatter decodes its value when it is
 * called, through listIndex for name lists and acvValue for whole-number ranges, so an effect that
 * calls the same helpers acts on the entry the user reads. Apart from constant tables and one list
 * made on first use, no state is kept between calls.
 */
#include "fx/stock/Params.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace orvl::fx {

namespace {

// Throws on null, because constructing a std::string from a null pointer is undefined.
std::string nameOf(char const* name) {
    if (!name)
        throw std::logic_error("a stock parameter needs a name");
    return name;
}

// The row every stock builder starts from: 0 .. 1, kind 9, smoothed.
ParamDef normalised(char const* name, float def, double step, std::function<std::string(float)> format) {
    ParamDef p;
    p.name = nameOf(name);
    p.lo = 0.0f;
    p.hi = 1.0f;
    p.def = def;
    p.kind = kCustom;
    p.curve = kCurveLinear;
    p.step = step;
    p.format = std::move(format);
    p.smooth = true;
    return p;
}

std::string roundedUnit(float v, char const* suffix) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld%s", std::lround(v), suffix);
    return buf;
}

// Texts and beats share one index, so both tables must keep the same order. "None" has a length of
// 1.0 too, so the length alone doesn't tell it from "1/4".
constexpr char const* kSyncTexts[16] = {"None", "8",    "6",   "4",    "3",   "2",    "1",     "1/2",
                                        "1/2.", "1/4",  "1/4.", "1/8", "1/8.", "1/16", "1/16.", "1/32"};
constexpr float kSyncBeats[16] = {1.0f, 32.0f, 24.0f, 16.0f, 12.0f, 8.0f,   4.0f,  2.0f,
                                  1.5f, 1.0f,  0.75f, 0.5f,  0.375f, 0.25f, 0.1875f, 0.125f};

// Runs parallel to the names in syncRates: "1T" is 2.6666667 quarters, "4D" 1.5.
constexpr float kO2Quarters[16] = {8.0f, 6.0f,  5.0f,       4.0f, 3.0f,   2.6666667f, 2.0f,        1.5f,
                                   1.3333334f, 1.0f, 0.75f, 0.6666667f, 0.5f, 0.375f, 0.33333334f, 0.25f};

int division(int index) { return index < 0 ? 0 : index > 15 ? 15 : index; }

}  // namespace

namespace stock {

int listIndex(float v, int n) {
    // The end entries get half-width ranges. With n = 3, v = 0.24 gives 0.98 and entry 0, v = 0.25
    // gives entry 1 and v = 0.75 entry 2.
    int const last = n - 1;
    float const x = std::fma(v, static_cast<float>(last), 0.5f);
    // Written as a negation so that NaN also lands on 0 before the cast to int, which is undefined
    // for it.
    if (!(x > 0.0f))
        return 0;
    if (x >= static_cast<float>(last))
        return last < 0 ? 0 : last;
    return static_cast<int>(x);
}

std::string hzText(float hz) {
    if (hz >= 1000.0f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f kHz", hz / 1000.0f);
        return buf;
    }
    return roundedUnit(hz, " Hz");
}

ParamDef pHz(char const* name, float def, float lo, float hi) {
    // lo must not be zero, as it divides. From 20 to 20000, v = 0.5 gives 20 times the root of
    // 1000, shown as "632 Hz".
    return normalised(name, def, 0.01, [lo, hi](float v) { return hzText(lo * std::pow(hi / lo, v)); });
}

ParamDef pList(char const* name, float def, std::vector<std::string> names) {
    // Counted before names is moved from.
    int const n = static_cast<int>(names.size());
    // One copy of the names, shared by every copy of the formatter.
    auto const list = std::make_shared<std::vector<std::string> const>(std::move(names));
    // One step moves by one entry: five names give 0.25. Fewer than two names would divide by zero
    // or less, hence the fallback.
    double const step = n >= 2 ? 1.0 / (n - 1) : 0.01;
    return normalised(name, def, step, [list, n](float v) {
        return n > 0 ? (*list)[static_cast<std::size_t>(listIndex(v, n))] : std::string();
    });
}

ParamDef pOnOff(char const* name, float def) {
    return normalised(name, def, 1.0, [](float v) { return std::string(v > 0.5f ? "On" : "Off"); });
}

ParamDef pPct(char const* name, float def) {
    return normalised(name, def, 0.01, [](float v) { return roundedUnit(100.0f * v, "%"); });
}

ParamDef pBiPct(char const* name, float def) {
    return normalised(name, def, 0.01, [](float v) {
        // Zero gets its own text because "%+ld" would print "+0%"; v = 0.75 gives "+50%".
        long const n = std::lround(200.0f * v - 100.0f);
        if (n == 0)
            return std::string("0%");
        char buf[32];
        std::snprintf(buf, sizeof buf, "%+ld%%", n);
        return std::string(buf);
    });
}

ParamDef pSqMs(char const* name, float def, float max) {
    // Squaring gives short times more of the travel: with max 1000, v = 0.5 is 250 ms.
    return normalised(name, def, 0.01, [max](float v) { return msText(max * (v * v)); });
}

std::string msText(float ms) {
    char buf[32];
    if (ms >= 1000.0f)
        std::snprintf(buf, sizeof buf, "%.2f s", ms / 1000.0f);
    else if (ms < 10.0f)
        std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    else
        return roundedUnit(ms, " ms");
    return buf;
}

ParamDef pAcv(char const* name, float def, int lo, int hi, std::function<std::string(int)> fmt) {
    int const span = hi - lo;
    // Up to 32 units apart, one step changes the number by one: for 0 .. 4, v = 0.25 gives 1.25
    // and so 1. Wider ranges move in hundredths.
    double const step = span >= 1 && span <= 32 ? 1.0 / span : 0.01;
    // Calling an empty std::function throws, so the default goes in before the formatter captures
    // it.
    if (!fmt)
        fmt = fmtInt;
    return normalised(name, def, step,
                      [lo, hi, fmt = std::move(fmt)](float v) { return fmt(acvdrive::acvValue(v, lo, hi)); });
}

std::string fmtInt(int n) { return std::to_string(n); }

std::string fmtAcvTenthDb(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%1.1f dB", static_cast<float>(n) * 0.1f);
    return buf;
}

std::string fmtAcvMs(int n) { return std::to_string(n) + " ms"; }

char const* acvSyncText(int index) { return kSyncTexts[division(index)]; }
float acvSyncBeats(int index) { return kSyncBeats[division(index)]; }

}  // namespace stock

namespace acvdrive {

int acvValue(float v, int lo, int hi) {
    // The range holds hi - lo + 1 numbers. For 0 .. 100, v = 0.5 gives 50.5 and so 50, while v = 1
    // gives 101 and is capped at hi. A v below 0 isn't held to lo.
    float const x = std::fma(v, static_cast<float>(hi - lo + 1), static_cast<float>(lo));
    if (std::isnan(x))
        return lo;
    if (x >= static_cast<float>(hi))
        return hi;
    // Keeps the cast within int's range. The cast truncates towards zero, so -9.58 becomes -9.
    if (x <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

}  // namespace acvdrive

namespace acvdelay {

std::string pctText(int n) { return std::to_string(n) + "%"; }
std::string syncText(int index) { return stock::acvSyncText(index); }
ParamDef p100(char const* name, float def) { return stock::pAcv(name, def, 0, 100, stock::fmtInt); }

}  // namespace acvdelay

namespace acvdyn {

std::string fmtMix(int n) { return acvdelay::pctText(n); }

}  // namespace acvdyn

namespace o2 {

std::string ratioText(float v) {
    // The factor 0.99 keeps the divisor above zero at v = 1, where the ratio ends at 100:1.
    float const r = 1.0f / std::fma(-v, 0.99f, 1.0f);
    char buf[24];
    std::snprintf(buf, sizeof buf, r < 10.0f ? "%.1f:1" : "%.0f:1", r);
    return buf;
}

std::string timeText(float ms) {
    char buf[24];
    if (ms >= 1000.0f)
        std::snprintf(buf, sizeof buf, "%.2f s", ms / 1000.0f);
    else if (ms < 10.0f)
        std::snprintf(buf, sizeof buf, "%.2f ms", ms);
    else if (ms < 100.0f)
        std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    else
        std::snprintf(buf, sizeof buf, "%ld ms", std::lround(ms));
    return buf;
}

std::string levelText(float db) {
    // Without this, -0.04 would print as "-0.0 dB".
    if (std::fabs(db) < 0.05f)
        return "0.0 dB";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.1f dB", db);
    return buf;
}

std::string gainText(float db) {
    if (std::fabs(db) < 0.05f)
        return "0.0 dB";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%+.1f dB", db);
    return buf;
}

}  // namespace o2

namespace o2filt {

std::vector<std::string> const& syncRates() {
    static std::vector<std::string> const names{"8/4", "6/4", "5/4", "4/4", "3/4", "1T", "2",  "4D",
                                                "2T",  "4",   "8D",  "4T",  "8",   "16D", "8T", "16"};
    return names;
}

float syncQuarters(int index) { return kO2Quarters[division(index)]; }

}  // namespace o2filt

}  // namespace orvl::fx
