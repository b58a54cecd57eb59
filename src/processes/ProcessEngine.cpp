/*
 * Carries out one sample process on a source that stays unchanged and hands back a new audio.
 * runProcess settles the range, then either cuts and splices, edits a part through onRange, or
 * works on the whole sample. It builds its result in a local and moves it out at the end, so a
 * refusal leaves the caller's outputs as they were. Settings are read from ProcParams, with each
 * process using its own fields.
 */
#include "processes/ProcessEngine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/PadFilter.h"
#include "processes/AudioEdit.h"
#include "processes/Declick.h"
#include "processes/resample/Resample.h"
#include "processes/TimeStretch.h"

namespace orvl {

namespace {

// A new process counts as working on a range unless it is listed here, and is then refused for an
// empty one.
bool worksOnRange(Proc proc) {
    switch (proc) {
    case Proc::Copy:
    case Proc::TrimSilence:
    case Proc::StereoToMono:
    case Proc::Resample: return false;
    default: return true;
    }
}

SampleAudio freshLike(SampleAudio const& src) {
    SampleAudio out;
    out.rate = src.rate;
    out.channels = src.channels;
    return out;
}

// The loudest channel stands for the frame, so trimming treats all channels alike.
float framePeak(float const* frame, std::size_t channels) {
    float peak = 0.0f;
    for (std::size_t c = 0; c < channels; ++c)
        peak = std::max(peak, std::fabs(frame[c]));
    return peak;
}

bool trimSilence(SampleAudio const& src, float thresholdDb, SampleAudio& out) {
    std::size_t const ch = src.channels;
    std::size_t const frames = src.frames();
    if (ch == 0 || frames == 0)
        return false;
    float const threshold = std::pow(10.0f, thresholdDb / 20.0f);
    auto const loud = [&](std::size_t f) { return framePeak(src.data.data() + f * ch, ch) >= threshold; };
    std::size_t first = 0;
    while (first < frames && !loud(first))
        ++first;
    // Nothing loud enough means nothing to keep. Past this test a loud frame exists, which is what
    // stops the backward search before last could wrap below 0.
    if (first == frames)
        return false;
    std::size_t last = frames - 1;
    while (!loud(last))
        --last;
    out = src;
    // last is the final frame kept, so the exclusive end is one further.
    out.data.assign(src.data.begin() + static_cast<std::ptrdiff_t>(first * ch),
                    src.data.begin() + static_cast<std::ptrdiff_t>((last + 1) * ch));
    return true;
}

void fade(SampleAudio& part, ProcParams const& p, bool in) {
    std::size_t const ch = part.channels;
    auto const n = static_cast<std::int64_t>(part.frames());
    // Worked out in 64 bits: 30000 ms at 96000 Hz multiplies to 2.88 billion before the division,
    // too much for an int.
    std::int64_t const wanted = static_cast<std::int64_t>(p.fadeMs) * static_cast<std::int64_t>(part.rate) / 1000;
    std::int64_t const len = std::min(n, wanted);
    for (std::int64_t i = 0; i < len; ++i) {
        // len is at least 1 inside the loop. With 4 frames the factors are 0, 0.25, 0.5 and 0.75;
        // full level comes with the frame after the fade.
        float x = static_cast<float>(i) / static_cast<float>(len);
        // Halfway through, shape 1 is at log10(5.5), about 0.74, and shape 2 at 0.25, against 0.5
        // for the straight line.
        if (p.fadeShape == 1)
            x = std::log10(1.0f + 9.0f * x);
        else if (p.fadeShape == 2)
            x = x * x;
        x = std::clamp(x, 0.0f, 1.0f);
        // Counting back from the last frame mirrors the curve, so a fade out ends on the factor 0.
        std::int64_t const f = in ? i : n - 1 - i;
        float* frame = part.data.data() + static_cast<std::size_t>(f) * ch;
        for (std::size_t c = 0; c < ch; ++c)
            frame[c] *= x;
    }
}

// Takes for each new frame the source frame at or before its time, without smoothing. rate must
// not be 0, which resampled sees to.
SampleAudio pickFrames(SampleAudio const& src, std::uint32_t rate) {
    SampleAudio out;
    out.rate = rate;
    out.channels = src.channels;
    std::size_t const ch = src.channels;
    std::size_t const frames = src.frames();
    double const s = src.rate ? static_cast<double>(src.rate) : 1.0;
    double const wanted = static_cast<double>(rate) * static_cast<double>(frames) / s;
    // Tested as a double before it is relied on as an integer, and written so that NaN fails too.
    // The second half keeps m * ch within what the vector can hold.
    if (!(wanted < 0x1p60) || static_cast<std::size_t>(wanted) > out.data.max_size() / std::max<std::size_t>(ch, 1))
        throw std::length_error("resample: result too large");
    auto m = static_cast<std::size_t>(wanted);
    if (frames >= 1 && m == 0)
        m = 1;
    out.data.resize(m * ch);
    for (std::size_t q = 0; q < m; ++q) {
        // Going from 44100 to 22050 Hz, frame 3 comes from frame 6. The limit catches a position
        // that rounds past the last frame.
        auto const from = std::min(static_cast<std::size_t>(static_cast<double>(q) * src.rate / rate), frames - 1);
        std::copy_n(src.data.begin() + static_cast<std::ptrdiff_t>(from * ch), ch,
                    out.data.begin() + static_cast<std::ptrdiff_t>(q * ch));
    }
    return out;
}

SampleAudio resampled(SampleAudio const& src, ProcParams const& p) {
    std::uint32_t const rate = p.targetRate;
    SampleAudio out = rate == 0 || rate == src.rate ? src
                      : p.antiAlias                 ? proc::resample(src, rate)
                                                    : pickFrames(src, rate);
    if (p.bitDepth < 16 && !out.data.empty()) {
        // 8 bits give 128 steps per unit: 0.3 becomes 38.4, then 38, then 0.296875. The inner
        // limit keeps the step count at 1 or more for depths below 1.
        float const steps = std::ldexp(1.0f, std::max(p.bitDepth, 1) - 1);
        for (float& x : out.data)
            x = std::round(x * steps) / steps;
    }
    return out;
}

double stretchRatio(ProcParams const& p) {
    // The ratio is new length over old: from 120 to 90 the part gets 1.33 times as long, and a
    // length of 200 percent gives 2. A new tempo that is not positive keeps the ratio at 1.
    double r = 1.0;
    if (!p.byTempo)
        r = p.newLengthPercent / 100.0;
    else if (p.newTempo > 0.0)
        r = p.originalTempo / p.newTempo;
    // Has to come before the clamp, which would let NaN through.
    if (std::isnan(r))
        r = 1.0;
    return std::clamp(r, 0.25, 4.0);
}

void filterPart(SampleAudio& part, ProcParams const& p) {
    PadFilter filter;
    if (p.filterType != 0)
        filter.setUp(static_cast<std::uint32_t>(p.filterType), p.filterCutoff, p.filterResonance,
                     static_cast<float>(part.rate));
    std::size_t const ch = part.channels;
    std::size_t const frames = part.frames();
    // Frame by frame, so the filter meets each channel's samples in time order, under that
    // channel's index.
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < ch; ++c) {
            float& x = part.data[f * ch + c];
            x = std::clamp(filter.process(static_cast<int>(c), x), -1.0f, 1.0f);
        }
}

}  // namespace

bool runProcess(Proc proc, SampleAudio const& src, std::size_t start, std::size_t end, ProcParams const& params,
                SampleAudio& out, SampleAudio* out2) {
    std::size_t const frames = src.frames();
    // An end of 0 stands for the end of the sample.
    if (end == 0)
        end = frames;
    std::size_t const hi = std::min(end, frames);
    std::size_t const lo = std::min(start, hi);
    // Tests start and not lo, though either would do: lo is already limited to hi and equals it
    // for an empty range.
    if (worksOnRange(proc) && (src.channels == 0 || start >= hi))
        return false;
    std::size_t const ch = src.channels;

    SampleAudio result;
    switch (proc) {
    case Proc::Discard:
    case Proc::Extract: result = edit::extract(src, lo, hi); break;
    case Proc::Delete:
        // Removing every frame is refused, so the result keeps at least one.
        if (lo == 0 && hi == frames)
            return false;
        // An insert without frames makes the splice a plain removal.
        result = proc::splice(src, lo, hi, freshLike(src));
        break;
    case Proc::Silence:
        result = src;
        std::fill(result.data.begin() + static_cast<std::ptrdiff_t>(lo * ch),
                  result.data.begin() + static_cast<std::ptrdiff_t>(hi * ch), 0.0f);
        break;
    case Proc::Copy: result = src; break;
    case Proc::TrimSilence:
        if (!trimSilence(src, params.thresholdDb, result))
            return false;
        break;
    case Proc::Normalize:
        // One peak across all channels of the range gives one factor, so the balance between
        // channels stays. With a peak of 0.5 and a target of 0 dB the factor is 2. A part that is
        // practically silent is written back as it was, since its factor would be enormous.
        result = proc::onRange(src, lo, hi, [&](SampleAudio& part) {
            float peak = 0.0f;
            for (float x : part.data)
                peak = std::max(peak, std::fabs(x));
            if (!(peak > 1e-9))
                return;
            double const factor = std::pow(10.0, params.normalizeDb / 20.0) / peak;
            for (float& x : part.data)
                x = static_cast<float>(x * factor);
        });
        break;
    case Proc::Gain: {
        // 6 dB is a factor of about 2, so a sample at 0.8 ends at the limit of 1.0.
        auto const g = static_cast<float>(std::pow(10.0, params.gainDb / 20.0));
        result = proc::onRange(src, lo, hi, [&](SampleAudio& part) {
            for (float& x : part.data)
                x = std::clamp(x * g, -1.0f, 1.0f);
        });
        break;
    }
    case Proc::FadeIn:
    case Proc::FadeOut:
        result = proc::onRange(src, lo, hi, [&](SampleAudio& part) { fade(part, params, proc == Proc::FadeIn); });
        break;
    case Proc::Reverse:
        result = proc::onRange(src, lo, hi, [&](SampleAudio& part) {
            std::size_t const n = part.frames();
            // Swaps whole frames, so the channels keep their places. Of 5 frames, 0 trades with 4
            // and 1 with 3; the middle one stays.
            for (std::size_t i = 0; i < n / 2; ++i)
                std::swap_ranges(part.data.begin() + static_cast<std::ptrdiff_t>(i * ch),
                                 part.data.begin() + static_cast<std::ptrdiff_t>((i + 1) * ch),
                                 part.data.begin() + static_cast<std::ptrdiff_t>((n - 1 - i) * ch));
        });
        break;
    case Proc::StereoToMono: {
        // With one channel or none there is nothing to combine, and a split would have no right
        // side.
        if (ch < 2)
            return false;
        result = src;
        int const mode = params.monoMode;
        if (mode == 3) {
            edit::convertToMono(result, edit::MonoMode::Left);
            // Both halves come from the untouched source. A caller without a second output gets
            // the left channel alone.
            if (out2) {
                SampleAudio right = src;
                edit::convertToMono(right, edit::MonoMode::Right);
                out = std::move(result);
                *out2 = std::move(right);
                return true;
            }
        } else {
            edit::convertToMono(result, mode == 1   ? edit::MonoMode::Left
                                        : mode == 2 ? edit::MonoMode::Right
                                                    : edit::MonoMode::Mix);
        }
        break;
    }
    case Proc::Resample:
        // A sample without a rate has no time to convert: picking frames would count one
        // source frame as a whole second, the target rate over again per frame.
        if (src.rate == 0)
            return false;
        result = resampled(src, params);
        break;
    case Proc::TimeStretch:
    case Proc::PitchShift: {
        // Each process pins the other's setting to neutral, so leftover values in params have no
        // effect.
        double const ratio = proc == Proc::TimeStretch ? stretchRatio(params) : 1.0;
        double const semitones = proc == Proc::TimeStretch ? 0.0 : params.semitones + params.cents / 100.0;
        SampleAudio const changed = proc::stretch(edit::extract(src, lo, hi), ratio, semitones);
        // The changed part replaces lo to hi at its own length: if 200 frames come back as 400, a
        // sample of 1000 grows to 1200.
        result = proc::splice(src, lo, hi, changed);
        break;
    }
    case Proc::Filter:
        result = proc::onRange(src, lo, hi, [&](SampleAudio& part) { filterPart(part, params); });
        break;
    case Proc::ClickRemove:
        // The part is all that detection and repair see, so their context ends at the range's
        // edges.
        result = proc::onRange(src, lo, hi, [&](SampleAudio& part) { declick::run(part, params.clickStrength); });
        break;
    default: return false;  // a number no process has
    }
    out = std::move(result);
    return true;
}

}  // namespace orvl
