/*
 * Turns a stereo signal into a mix of itself, early reflections and a decaying tail, one frame at
 * a time. set converts the 0 .. 1 controls into delays in frames, gains and filter coefficients
 * with the rate prepare stored, so prepare has to come first; process then works from those
 * members. The static helpers for decay time, room and tap positions serve both the sound and the
 * drawing, which keeps the picture in step with what is heard. The definition at the end names the
 * parameters in the order the Param enum indexes them.
 */
#include "fx/stock/O2Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A one-pole's coefficient for a corner at hz, held to 0.45 x rate.
float poleAt(float hz, float rate) { return std::exp(-kTwoPi * std::min(hz, 0.45f * rate) / rate); }

// The band multipliers of TIME LOW and TIME HIGH, 0.25 .. 4.
float bandFactor(float v) { return std::pow(2.0f, (200.0f * v - 100.0f) / 50.0f); }

// A width control's side factor, 0 .. 2.
float widthOf(float v) { return (200.0f * v - 100.0f) / 100.0f + 1.0f; }

// A squared delay law in ms, with finer steps near zero: 0.5 gives 62.5 ms and 1 gives 250 ms.
float sqMs(float v) { return 250.0f * v * v; }

}  // namespace

float StockReverb::decaySeconds(float time) { return (time + 0.45f) / std::max(1.0f - time, 0.001f); }

std::string StockReverb::timeText(float time) {
    if (frozen(time))
        return "+inf";
    float const t = decaySeconds(time);
    char buf[24];
    std::snprintf(buf, sizeof buf, t < 10.0f ? "%.2f s" : "%.1f s", t);
    return buf;
}

int StockReverb::roomOf(float erType) { return stock::listIndex(erType, 16); }

void StockReverb::tapPattern(int room, int channel, float* positions) {
    // The seed depends on room and channel alone, in unsigned arithmetic that may wrap. The same
    // room therefore yields the same taps at each call: set can recompute them without moving the
    // reflections, and drawMain can show those of channel 0. The channel term gives left and right
    // different patterns.
    stock::TapLcg lcg{static_cast<std::uint32_t>(room + 1) * 0x9E3779B9u + 7919u * static_cast<std::uint32_t>(channel)};
    for (int j = 0; j < 12; ++j)
        positions[j] = (static_cast<float>(j) + 0.3f + 0.7f * lcg.next()) / 12.0f;
}

void StockReverb::prepare(float rate) {
    rate_ = rate;
    // Both delays reach 250 ms and process reads one frame further, so 0.26 s is enough: at 48 kHz
    // 12480 frames against the 12001 needed.
    auto const delayLength = static_cast<std::size_t>(std::max(0.26f * rate, 4.0f));
    // The longest reflection span is 130 ms, room 12 at full ER LENGTH, which fits well within
    // 0.25 s.
    auto const erLength = static_cast<std::size_t>(std::max(0.25f * rate, 4.0f));
    for (int c = 0; c < 2; ++c) {
        pre_[c].prepare(delayLength);
        revDelay_[c].prepare(delayLength);
        er_[c].prepare(erLength);
        for (int k = 0; k < 4; ++k) {
            // The right channel's diffusers are 7 % longer, so that the two sides smear the same
            // input differently.
            float const ms = c == 0 ? kDiffMs[k] : kDiffMs[k] * 1.07f;
            diffuser_[c][k].prepare(static_cast<std::size_t>(std::max(rate * ms / 1000.0f, 2.0f)));
        }
        highCut_[c].state = 0.0f;
        erPole_[c].state = 0.0f;
    }
    for (int i = 0; i < 8; ++i) {
        // set never makes a line longer than kLineMs, so 5 % and four frames are spare. A larger
        // ROOM SIZE range would need more here.
        net_[i].prepare(static_cast<std::size_t>(rate * kLineMs[i] / 1000.0f * 1.05f) + 4);
        low_[i].state = high_[i].state = 0.0f;
    }
    lowCut_.clear();
}

void StockReverb::set(float const* p, Ctx const&) {
    float const r = rate_;
    // The exponent runs from 1 to 1000 Hz, but the corner is held at 10 Hz, so the lowest third of
    // LOW CUT sounds the same (1000^(1/3) = 10).
    acvdrive::designBiquad(lowCut_, acvdrive::kHighPass, std::max(std::pow(1000.0f, p[kLowCut]), 10.0f), 0.7071f,
                           1.0f, r);
    preDelay_ = sqMs(p[kPreDelay]) / 1000.0f * r;
    reverbDelay_ = sqMs(p[kReverbDelay]) / 1000.0f * r;
    // The two levels cross with a plateau: at 0.5 both are 1, and to either side just one of them
    // falls. At 0.25 the reflections stay at 1 and the tail is at 0.5.
    erLevel_ = std::min(2.0f * (1.0f - p[kErTailMix]), 1.0f);
    tailLevel_ = std::min(2.0f * p[kErTailMix], 1.0f);

    frozen_ = frozen(p[kTime]);
    // ROOM SIZE scales the eight lines from 30 % to 100 % of their nominal lengths.
    float const size = 0.3f + 0.7f * p[kRoomSize];
    float const lowHz = std::max(20.0f * std::pow(100.0f, p[kFreqLow]), 5.0f);
    float const highHz = std::max(2000.0f * std::pow(10.0f, p[kFreqHigh]), 5.0f);
    float const cLow = poleAt(lowHz, r), cHigh = poleAt(highHz, r);
    float const t = decaySeconds(p[kTime]);
    float const times[3] = {std::max(bandFactor(p[kTimeLow]) * t, 0.05f), std::max(t, 0.05f),
                            std::max(bandFactor(p[kTimeHigh]) * t, 0.05f)};
    for (int i = 0; i < 8; ++i) {
        lineLen_[i] = kLineMs[i] / 1000.0f * size * r;
        low_[i].coef = cLow;
        high_[i].coef = cHigh;
        float* gains[3] = {&gainLow_[i], &gainMid_[i], &gainHigh_[i]};
        // A pass through line i lasts lineLen_ / r seconds and must lose its share of 60 dB, so
        // lines of different length decay together. At full size and 1.9 s the 31.7 ms line gets
        // 10^(-3 x 0.0317 / 1.9), about 0.891. In the freeze the three gains are 1, so the split
        // bands add up to the unchanged line output.
        for (int b = 0; b < 3; ++b)
            *gains[b] = frozen_ ? 1.0f : std::pow(10.0f, -3.0f * (lineLen_[i] / r) / times[b]);
    }
    float const cut = poleAt(std::max(1000.0f * std::pow(20.0f, p[kHighCut]), 5.0f), r);
    highCut_[0].coef = highCut_[1].coef = cut;

    mix_ = p[kMix];
    inWidth_ = widthOf(p[kInputWidth]);
    outWidth_ = widthOf(p[kOutputWidth]);
    // The all-pass coefficient stops at 0.75; it has to stay below 1 or the diffusers would no
    // longer die away.
    diffusion_ = 0.75f * p[kDensity];
    ambience_ = p[kAmbience];

    int const room = roomOf(p[kErType]);
    reflectionsOn_ = room > 0;
    // ER LENGTH shortens the room's span to a quarter at the least. Room 0 has a span of zero, and
    // its taps rest on the one-frame floor below while process skips them.
    float const span = (0.25f + 0.75f * p[kErLength]) * kErMs[room] / 1000.0f * r;
    float const tone = poleAt(std::max(3000.0f + 15000.0f * kErBright[room], 5.0f), r);
    for (int c = 0; c < 2; ++c) {
        erPole_[c].coef = tone;
        float positions[12];
        tapPattern(room, c, positions);
        for (int j = 0; j < 12; ++j) {
            erDelay_[c][j] = std::max(span * positions[j], 1.0f);
            // Later taps are quieter, from 0.45 towards 0.1125 at the end of the span, and each
            // second one is inverted so that the twelve don't all add in phase.
            float const gain = 0.45f * (1.0f - 0.75f * positions[j]);
            erGain_[c][j] = j % 2 == 1 ? -gain : gain;
        }
    }
    tailSeconds_ = (preDelay_ + reverbDelay_) / r + 0.3f;
}

void StockReverb::process(float* left, float* right, int frames, Ctx const&) {
    // The freeze mutes only what enters the diffusers. Pre-delay and early reflections keep
    // running, so new input is still heard as reflections over the held tail.
    float const through = frozen_ ? 0.0f : 1.0f;
    for (int f = 0; f < frames; ++f) {
        float const xL = left[f], xR = right[f];
        // Mid and side are halved sums and differences, so a width of 1 returns the input exactly,
        // 0 makes it mono and 2 doubles the side.
        float const side = (xL - xR) * 0.5f * inWidth_, mid = (xL + xR) * 0.5f;
        float const in[2] = {mid + side, mid - side};
        float diffused[2], early[2];
        for (int c = 0; c < 2; ++c) {
            pre_[c].write(lowCut_.run(in[c], c));
            // The line is read after the write, and the added frame keeps the distance at one or
            // more when the delay is zero.
            float const p = pre_[c].read(preDelay_ + 1.0f);
            float e = 0.0f;
            if (reflectionsOn_) {
                er_[c].write(p);
                for (int j = 0; j < 12; ++j)
                    e += erGain_[c][j] * er_[c].read(erDelay_[c][j]);
                e = erPole_[c].run(e);
            }
            early[c] = e;
            // AMBIENCE feeds the reflections into the tail as well; at 0 the tail sees only the
            // pre-delayed input.
            revDelay_[c].write(p + ambience_ * e);
            float x = revDelay_[c].read(reverbDelay_ + 1.0f) * through;
            for (DelayLine& stage : diffuser_[c])
                x = stage.allpass(x, diffusion_);
            diffused[c] = x;
        }
        float y[8], sum = 0.0f;
        // The eight outputs are all read before any line is written, as the feedback below needs
        // the sum of the complete set.
        for (int i = 0; i < 8; ++i) {
            float const x = net_[i].read(lineLen_[i]);
            float const lo = low_[i].run(x), lp = high_[i].run(x);
            // Two low-passes split the output into three bands by subtraction: below FREQ LOW,
            // between the corners, and above FREQ HIGH. With equal gains the parts cancel back to
            // x.
            y[i] = gainLow_[i] * lo + gainMid_[i] * (lp - lo) + gainHigh_[i] * (x - lp);
            sum += y[i];
        }
        // Taking a quarter of the sum from each output is the Householder matrix for eight lines
        // (2 / 8). It preserves energy, so the decay comes from the band gains, and the factor
        // must change with the number of lines. Even lines take the left diffuser and odd lines
        // the right.
        for (int i = 0; i < 8; ++i)
            net_[i].write(y[i] - sum / 4.0f + 0.5f * diffused[i & 1]);
        float const tails[2] = {0.35f * (y[0] + y[2] + y[4] + y[6]), 0.35f * (y[1] + y[3] + y[5] + y[7])};
        float h[2];
        // HIGH CUT acts on reflections and tail together, after the feedback loop, so it darkens
        // the wet sound without changing the decay.
        for (int c = 0; c < 2; ++c)
            h[c] = highCut_[c].run(erLevel_ * early[c] + tailLevel_ * tails[c]);
        float const wetSide = (h[0] - h[1]) * 0.5f * outWidth_, wetMid = (h[0] + h[1]) * 0.5f;
        left[f] = (1.0f - mix_) * xL + mix_ * (wetMid + wetSide);
        right[f] = (1.0f - mix_) * xR + mix_ * (wetMid - wetSide);
    }
}

// With the freeze the loop gains are 1 and the tail has no end to report.
double StockReverb::tail() const { return frozen_ ? std::numeric_limits<double>::infinity() : tailSeconds_; }

void StockReverb::draw(View& view) {
    if (!view.fns)
        return;
    float p[kCount];
    for (int i = 0; i < kCount; ++i)
        p[i] = view.value(i);
    view.title("O2 Reverb");
    // The band page draws the decay of the three bands; other sections get the room display.
    if (view.section == 2)
        drawBands(view, p);
    else
        drawMain(view, p);
}

void StockReverb::drawMain(View& view, float const* p) {
    int const boxes[4] = {kPreDelay, kRoomSize, kTime, kMix};
    for (int i = 0; i < 4; ++i)
        page::box(view, 4, 28.0f + 33.0f * static_cast<float>(i), 90, 33, boxes[i], "", false);
    page::field(view, 98, 28, 132, 33, kErType, "", false);

    int const room = roomOf(p[kErType]);
    float const er = (0.75f * p[kErLength] + 0.25f) * kErMs[room];
    float const rd = sqMs(p[kReverbDelay]), pd = sqMs(p[kPreDelay]);
    // The display covers at least 150 ms and widens with the delays. A 45 ms room after a 62.5 ms
    // pre-delay gives 1.5 x 107.5 + 40 = 201.25 ms.
    float const span = std::max(1.5f * (std::max(er, rd) + pd) + 40.0f, 150.0f);
    auto const xOf = [span](float ms) { return ms * 84.0f / span + 232.0f; };
    view.fill(232, 30, 84, 29, view.color("inset"));
    std::uint32_t const accent = view.color("accent");
    // A huge decay time makes the frozen tail draw as a flat block.
    float const decayMs = frozen(p[kTime]) ? 1e9f : decaySeconds(p[kTime]) * 1000.0f;
    float const scale = std::min(2.0f * p[kErTailMix], 1.0f) * 0.6f * 25.0f;
    std::uint32_t const shade = page::scaledAlpha(accent, 0.3);
    for (float x = xOf(rd + pd); x < 315.0f; x += 2.0f) {
        // The pixel is turned back into ms after the tail's start, then follows the 60 dB law that
        // set uses for the loop gains.
        float const u = std::pow(10.0f, -3.0f * (((x - 232.0f) / 84.0f) * span - pd - rd) / decayMs);
        view.fill(x, 57.0f - scale * u, 2, scale * u, shade);
    }
    if (room >= 1) {
        float positions[12];
        tapPattern(room, 0, positions);
        float const level = std::min(2.0f * (1.0f - p[kErTailMix]), 1.0f);
        for (float pos : positions) {
            // The same fall with position as erGain_, without its sign or 0.45 factor; bars under
            // one pixel are left out.
            float const h = (1.0f - 0.75f * pos) * level * 25.0f;
            if (h >= 1.0f) {
                float const x = xOf(er * pos + pd);
                view.line(x, 57, x, 57.0f - h, accent, 1);
            }
        }
    }
    view.line(232, 32, 232, 57, view.color("text"), 1);
    view.stroke(232, 30, 84, 29, view.color("line"), 1);

    page::field(view, 98, 61, 62, 33, kErLength, "LENGTH", false);
    page::field(view, 98, 94, 62, 33, kErTailMix, "ER/TAIL", false);
    page::field(view, 160, 61, 78, 33, kInputWidth, "IN WIDTH", false);
    page::field(view, 160, 94, 78, 33, kOutputWidth, "OUT WIDTH", false);
    page::field(view, 160, 127, 78, 33, kReverbDelay, "DELAY", false);
    page::field(view, 238, 61, 78, 33, kAmbience, "", false);
    page::field(view, 238, 94, 78, 33, kDensity, "", false);
    page::field(view, 238, 127, 78, 33, kLowCut, "", false);
}

void StockReverb::drawBands(View& view, float const* p) {
    bool const still = frozen(p[kTime]);
    float const t = decaySeconds(p[kTime]);
    float const low = t * bandFactor(p[kTimeLow]), high = t * bandFactor(p[kTimeHigh]);
    // The time axis in seconds ends 10 % past the longest of the three decays, so their end points
    // stay inside the frame. The freeze has no end point and uses a fixed 10 s.
    float const c = still ? 10.0f : 1.1f * std::max({t, low, high});
    view.fill(4, 29, 312, 64, view.color("inset"));
    // The grid step grows with the axis to limit the number of lines: a 12 s axis gets one each 2
    // s. At 0.5 s or less there is none.
    float const grid = c > 60.0f ? 20.0f : c > 24.0f ? 5.0f : c > 8.0f ? 2.0f : c > 3.0f ? 1.0f : c > 0.5f ? 0.5f : 0.0f;
    if (grid > 0.0f) {
        for (int k = 1; static_cast<float>(k) * grid < c; ++k) {
            float const x = static_cast<float>(k) * grid * 312.0f / c + 4.0f;
            view.line(x, 29, x, 93, view.color("line"), 1);
        }
    }
    struct Band {
        float time, width;
        char const* role;
    } const bands[3] = {{t, 1, "text-dim"}, {low, 2, "good"}, {high, 2, "accent"}};
    // Each line falls from the top left to the band's decay time at the bottom. When frozen, all
    // three lie flat on the same height.
    for (Band const& b : bands) {
        if (still)
            view.line(4, 32, 316, 32, view.color(b.role), b.width);
        else
            view.line(4, 32, b.time * 312.0f / c + 4.0f, 90, view.color(b.role), b.width);
    }
    view.text(256, 51, 26, 20, "LO", 16, 0, view.color("good"));
    view.text(286, 51, 26, 20, "HI", 16, 0, view.color("accent"));
    view.stroke(4, 29, 312, 64, view.color("line"), 1);

    page::field(view, 4, 94, 104, 33, kTimeHigh, "HI TIME", false);
    page::field(view, 108, 94, 104, 33, kFreqHigh, "HI FREQ", false);
    page::field(view, 212, 94, 104, 33, kHighCut, "HI CUT", false);
    page::field(view, 4, 127, 104, 33, kTimeLow, "LO TIME", false);
    page::field(view, 108, 127, 104, 33, kFreqLow, "LO FREQ", false);
    page::field(view, 212, 127, 104, 33, kLowCut, "LO CUT", true);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_reverb() {
    using namespace orvl::fx;
    // Built once, at the first call; later calls return the same address.
    static EffectDef const d = [] {
        using namespace stock;
        EffectDef def;
        def.id = "orvelin.stock.reverb";
        def.name = "O2 Reverb";
        def.feature = "reverb";
        def.order = 310;
        ParamDef time = pPct("TIME", 0.5f);
        time.format = StockReverb::timeText;
        // set and draw index the values with the Param enum, so this order must match it. The
        // ranges given here repeat those computed in set, and the two have to change together.
        def.params = {pHz("LOW CUT", 0.0f, 1.0f, 1000.0f),
                      pSqMs("PRE-DELAY", 0.0f, 250.0f),
                      pPct("ER/TAIL MIX", 0.5f),
                      pPct("ROOM SIZE", 1.0f),
                      std::move(time),
                      pBiPct("TIME HIGH", 0.5f),
                      pHz("FREQ HIGH", 0.5f, 2000.0f, 20000.0f),
                      pHz("HIGH CUT", 0.75f, 1000.0f, 20000.0f),
                      pPct("MIX", 0.5f),
                      pBiPct("INPUT WIDTH", 0.5f),
                      pList("ER TYPE", 0.0f, kReverbRooms),
                      pPct("ER LENGTH", 1.0f),
                      pSqMs("REVERB DELAY", 0.0f, 250.0f),
                      pPct("DENSITY", 1.0f),
                      pPct("AMBIENCE", 0.0f),
                      pBiPct("TIME LOW", 0.5f),
                      pHz("FREQ LOW", 0.5f, 20.0f, 2000.0f),
                      pBiPct("OUTPUT WIDTH", 0.5f)};
        def.make = dsp<StockReverb>();
        def.summary = [](float const* values) { return StockReverb::timeText(values[StockReverb::kTime]); };
        // The numbers are Param indices; pages and cursor each hold all eighteen once, so a new
        // parameter has to be added to both.
        def.pages = {{"Reverb", {1, 4, 8, 2, 13, 0, 3, 10}}, {"Reverb 2", {11, 12, 14, 9, 17}}, {"Hi/Lo Freq", {5, 6, 7, 15, 16}}};
        def.cursor = {1, 3, 4, 8, 10, 11, 2, 9, 17, 12, 14, 13, 0, 5, 6, 7, 15, 16};
        def.busParam = -1;
        return def;
    }();
    return &d;
}
