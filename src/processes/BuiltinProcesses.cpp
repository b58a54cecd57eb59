// The seventeen built-in sample processes: their descriptions and the run
// functions that turn parameter values into the engine's settings and hand
// the results to the host. Descriptions are built on first use under the
// guard of function-local statics and never change; run is called on the
// process worker, the other functions on the UI thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/PadFilter.h"
#include "fx/Entries.h"
#include "clap/OrvlExtensions.h"
#include "processes/ProcessEngine.h"
#include "processes/ValueTexts.h"
#include "processes/WholeNumbers.h"

namespace orvl {

namespace {

using fx::ParamDef;
using fx::ProcessDef;
using fx::ProcessHost;
using fx::ProcessRequest;
using proc::rounded;
using proc::truncated;

// Fills in what the descriptions share; the caller still has to set run, and params where the
// process has any. The id is the fixed prefix with the short name behind it, so "copy" becomes
// "orvelin.process.copy".
ProcessDef described(char const* shortName, char const* name, char const* scope, std::int32_t sortOrder,
                     std::uint32_t flags) {
    ProcessDef d;
    d.id = std::string("orvelin.process.") + shortName;
    d.name = name;
    d.scope = scope;
    d.sortOrder = sortOrder;
    // Captured by value because the function outlives this call. The values are ignored, so a null
    // pointer is fine here; a process whose flags depend on its values replaces this function
    // afterwards.
    d.flags = [flags](float const*) { return flags; };
    return d;
}

// A whole-number parameter with its own value text.
ParamDef whole(char const* name, float lo, float hi, float def, std::function<std::string(float)> format) {
    return fx::withText(fx::integer(name, lo, hi, def), std::move(format));
}

// Audio without channels counts as no frames instead of dividing by zero, and an incomplete last
// frame is not counted.
std::uint64_t framesOf(SampleAudio const& a) { return a.channels ? a.data.size() / a.channels : 0; }

// The host gets a bare pointer into the audio, which in deliver is a local that is gone once
// deliver returns. The caller must have checked host and emit; the host's answer is passed on as
// the result.
bool offer(ProcessHost const* host, char const* suffix, SampleAudio const& a) {
    return host->emit(host, suffix, a.rate, a.channels, framesOf(a), a.data.data());
}

// The steps every run function shares once its settings are made: the range
// test where the process has one, the engine, and the one or two results.
bool deliver(ProcessRequest const& request, ProcessHost const* host, Proc proc, bool rangeTest,
             ProcParams const& params) {
    SampleAudio const* audio = request.audio;
    if (!audio || !host || !host->emit)
        return false;
    // The start must lie before the end, with the end limited to the sample: of 100 frames, 40 to
    // 500 passes because 40 < 100, while a start of 100 is refused. An end of 0 is refused here
    // too, although runProcess by itself reads 0 as the sample's end.
    if (rangeTest &&
        (audio->channels == 0 || !(request.start < std::min<std::uint64_t>(request.end, framesOf(*audio)))))
        return false;
    SampleAudio first, second;
    // A refusal by the engine ends the run before anything is offered to the host.
    if (!runProcess(proc, *audio, request.start, request.end, params, first, &second))
        return false;
    // The second result is filled by the split into two mono samples and stays empty otherwise, so
    // its emptiness decides between one unnamed result and an L and R pair.
    if (second.data.empty())
        return offer(host, "", first);
    // Left goes first; if the host refuses it, right is not offered.
    if (!offer(host, " L", first))
        return false;
    return offer(host, " R", second);
}

// A run function for a process without parameters.
auto plainRun(Proc proc, bool rangeTest) {
    // Both settings are captured by value, since the function is stored in a description that
    // outlives this call.
    return [proc, rangeTest](ProcessRequest const& request, ProcessHost const* host) {
        return deliver(request, host, proc, rangeTest, ProcParams{});
    };
}

// A run function that fills the settings from the values first.
template <class Fill>
auto valuesRun(Proc proc, bool rangeTest, Fill fill) {
    return [proc, rangeTest, fill](ProcessRequest const& request, ProcessHost const* host) {
        // Has to come before fill, which indexes the values without a test of its own.
        if (!request.values)
            return false;
        ProcParams params;
        // fill reads the values by position, so v[0] is the first entry of the description's
        // params. Reordering params means changing the matching fill, and any paramShown, suggest
        // or flags function that goes by index.
        fill(request.values, params);
        return deliver(request, host, proc, rangeTest, params);
    };
}

// Trim Silence tells the host which frames it keeps, by the engine's rule.
void reportTrim(ProcessRequest const& request, ProcessHost const* host, float thresholdDb) {
    // The report is optional: a host without moved still gets its trimmed sample from deliver.
    if (!request.audio || !host || !host->moved)
        return;
    SampleAudio const& a = *request.audio;
    std::size_t const ch = a.channels;
    // Audio without one complete frame is reported as the empty range 0 to 0.
    std::uint64_t first = 0, last = 0;
    if (ch != 0 && a.data.size() >= ch) {
        std::uint64_t const frames = a.data.size() / ch;
        // Decibels to amplitude: -20 dB gives 0.1 and -40 dB gives 0.01.
        float const threshold = std::pow(10.0f, thresholdDb / 20.0f);
        // The loudest channel decides, so one channel at or above the threshold keeps the frame.
        // This must stay the exact opposite of the test in trimSilence, or the report and the cut
        // would disagree.
        auto const quiet = [&](std::uint64_t f) {
            float peak = 0.0f;
            for (std::size_t c = 0; c < ch; ++c)
                peak = std::max(peak, std::fabs(a.data[f * ch + c]));
            return peak < threshold;
        };
        while (first < frames && quiet(first))
            ++first;
        last = frames;
        // Stopping at first keeps last from running below it; when every frame is quiet both end
        // at the frame count and the reported range is empty.
        while (first < last && quiet(last - 1))
            --last;
    }
    // Keeping frames 100 to 900 passes 100, 900, 0 and 800.
    host->moved(host, first, last, 0, last - first, false);
}

// Starts at type 1, because filterPart sets up no filter for type 0. A name's place in the list is
// therefore its type less one, which the filter's run function adds back.
std::vector<std::string> filterTypeNames() {
    std::vector<std::string> names;
    for (std::uint32_t t = 1; t < kFilterTypeCount; ++t)
        names.emplace_back(filterTypeName(t));
    return names;
}

// Rounds the way the run function does, so the text shows the rate that will be used.
std::string hzText(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d Hz", rounded(v));
    return buf;
}

// Rounded like the bit depth handed to the engine, so text and result agree.
std::string bitsText(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-bit", rounded(v));
    return buf;
}

// Both fades share this description and differ in names, sort order and the Proc that picks the
// direction.
ProcessDef fadeDef(char const* shortName, char const* name, std::int32_t sortOrder, Proc proc) {
    ProcessDef d = described(shortName, name, "START to END", sortOrder, ORVL_PROCESS_SAME_LENGTH);
    d.params = {fx::withText(fx::ms("LENGTH", 10, 30000, 100), fx::fadeText),
                fx::choice("SHAPE", {"Linear", "Fast start", "Slow start"})};
    // The shape goes on as its place in the list: fade tests for 1 (a logarithmic rise) and 2 (a
    // square), and leaves 0 linear. The order of the three names is therefore fixed by the engine.
    d.run = valuesRun(proc, true, [](float const* v, ProcParams& p) {
        p.fadeMs = rounded(v[0]);
        p.fadeShape = truncated(v[1]);
    });
    return d;
}

}  // namespace

}  // namespace orvl

using namespace orvl;

// The chosen index goes straight to the threshold table kK, so Medium, the default, uses the
// factor 6.0.
fx::ProcessDef const* orvl_process_click_remove() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("click_remove", "Click/Pop Remover", "START to END", 19, ORVL_PROCESS_SAME_LENGTH);
        d.params = {fx::choice("SENSITIVITY", {"Low", "Medium", "High"}, 1)};
        d.run = valuesRun(Proc::ClickRemove, true, [](float const* v, ProcParams& p) { p.clickStrength = truncated(v[0]); });
        return d;
    }();
    return &def;
}

// Runs without the range test, so an empty or reversed selection does not stop a copy.
fx::ProcessDef const* orvl_process_copy() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("copy", "Copy", "the whole sample as a new sample", 5,
                                     ORVL_PROCESS_WHOLE_SAMPLE | ORVL_PROCESS_ALWAYS_NEW);
        d.run = plainRun(Proc::Copy, false);
        return d;
    }();
    return &def;
}

// Not flagged as keeping the length, since the frames after END move up to START. The engine
// refuses a range that covers the whole sample, so a delete cannot leave nothing behind.
fx::ProcessDef const* orvl_process_delete() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("delete", "Delete", "removes START to END", 2, 0);
        d.run = plainRun(Proc::Delete, true);
        return d;
    }();
    return &def;
}

// The engine does the same work for this as for Extract; the flags alone tell the host to treat
// the results differently.
fx::ProcessDef const* orvl_process_discard() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("discard", "Discard", "keeps START to END", 1, ORVL_PROCESS_RESET_TRIM);
        d.run = plainRun(Proc::Discard, true);
        return d;
    }();
    return &def;
}

// Shares the engine's cut with Discard, but is flagged as always making a new sample.
fx::ProcessDef const* orvl_process_extract() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("extract", "Extract", "START to END as a new sample", 4, ORVL_PROCESS_ALWAYS_NEW);
        d.run = plainRun(Proc::Extract, true);
        return d;
    }();
    return &def;
}

// Rises from silence at START; a LENGTH longer than the range is shortened to it.
fx::ProcessDef const* orvl_process_fade_in() {
    static fx::ProcessDef const def = fadeDef("fade_in", "Fade In", 9, Proc::FadeIn);
    return &def;
}

// Mirrors the fade in from the range's end, so the last frame before END becomes silent.
fx::ProcessDef const* orvl_process_fade_out() {
    static fx::ProcessDef const def = fadeDef("fade_out", "Fade Out", 10, Proc::FadeOut);
    return &def;
}

fx::ProcessDef const* orvl_process_filter() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("filter", "Filter", "START to END", 18, ORVL_PROCESS_SAME_LENGTH);
        // The default index 2 is the third name, which is filter type 3.
        d.params = {fx::choice("TYPE", filterTypeNames(), 2),
                    fx::withText(fx::hz("CUTOFF", 20, 20000, 1000), fx::cutoffText),
                    fx::withStep(fx::number("RESONANCE", 0, 1, 0, fx::fractionPct), 0.01)};
        d.run = valuesRun(Proc::Filter, true, [](float const* v, ProcParams& p) {
            // Undoes the gap left by filterTypeNames, so index 0 selects type 1.
            p.filterType = truncated(v[0]) + 1;
            p.filterCutoff = v[1];
            p.filterResonance = v[2];
        });
        return d;
    }();
    return &def;
}

// Rounded to whole decibels before use: 5.6 becomes 6, a factor of about 2. The engine clamps each
// sample to full scale, so a boost can flatten peaks.
fx::ProcessDef const* orvl_process_gain() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("gain", "Gain", "START to END", 8, ORVL_PROCESS_SAME_LENGTH);
        d.params = {whole("GAIN", -24, 24, 0, fx::dbSigned)};
        d.run = valuesRun(Proc::Gain, true,
                          [](float const* v, ProcParams& p) { p.gainDb = static_cast<float>(rounded(v[0])); });
        return d;
    }();
    return &def;
}

// PEAK ends at 0 dB, so the loudest sample in the range is brought to full scale at most.
fx::ProcessDef const* orvl_process_normalize() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("normalize", "Normalize", "START to END", 7, ORVL_PROCESS_SAME_LENGTH);
        d.params = {whole("PEAK", -24, 0, 0, fx::dbInt)};
        d.run = valuesRun(Proc::Normalize, true,
                          [](float const* v, ProcParams& p) { p.normalizeDb = static_cast<float>(rounded(v[0])); });
        return d;
    }();
    return &def;
}

// The two values add up in the engine: 3 semitones and -50 cents make 2.5 semitones. The shifted
// part is spliced in instead of written over the old one, hence the flag for a range that may
// change length.
fx::ProcessDef const* orvl_process_pitch_shift() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("pitch_shift", "Pitch Shift", "START to END", 17, ORVL_PROCESS_RANGE_RESIZES);
        d.params = {whole("SEMITONES", -24, 24, 0, fx::signedOrZero), whole("CENTS", -99, 99, 0, fx::signedOrZero)};
        d.run = valuesRun(Proc::PitchShift, true, [](float const* v, ProcParams& p) {
            p.semitones = rounded(v[0]);
            p.cents = rounded(v[1]);
        });
        return d;
    }();
    return &def;
}

fx::ProcessDef const* orvl_process_resample() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("resample", "Resample", "whole sample", 13, ORVL_PROCESS_WHOLE_SAMPLE);
        d.params = {fx::withStep(fx::number("RATE", 2000, 96000, 44100, hzText), 50.0),
                    whole("BITS", 8, 16, 16, bitsText), fx::choice("ANTI-ALIAS", {"Off", "On"}, 1)};
        d.run = valuesRun(Proc::Resample, false, [](float const* v, ProcParams& p) {
            int const rate = rounded(v[0]);
            // A rate that is not positive becomes 0, which the engine takes as keeping the
            // source's rate; a plain cast would turn a negative number into a huge one.
            p.targetRate = rate > 0 ? static_cast<std::uint32_t>(rate) : 0u;
            p.bitDepth = rounded(v[1]);
            p.antiAlias = truncated(v[2]) == 1;
        });
        // Only RATE follows the sample; false leaves BITS and ANTI-ALIAS without a suggestion.
        d.suggest = [](int index, SampleAudio const& sample, double const*, float& value) {
            if (index != 0)
                return false;
            // Uses the limits of the RATE parameter, so a 192000 Hz sample suggests 96000.
            value = static_cast<float>(std::clamp<std::uint32_t>(sample.rate, 2000, 96000));
            return true;
        };
        return d;
    }();
    return &def;
}

// Frames trade places inside the range, so the length flag holds and nothing outside START to END
// moves.
fx::ProcessDef const* orvl_process_reverse() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("reverse", "Reverse", "START to END", 11, ORVL_PROCESS_SAME_LENGTH);
        d.run = plainRun(Proc::Reverse, true);
        return d;
    }();
    return &def;
}

// Overwrites the range with zeros and keeps its frames, where Delete would close the gap.
fx::ProcessDef const* orvl_process_silence() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("silence", "Silence", "silences START to END", 3, ORVL_PROCESS_SAME_LENGTH);
        d.run = plainRun(Proc::Silence, true);
        return d;
    }();
    return &def;
}

fx::ProcessDef const* orvl_process_stereo_to_mono() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("stereo_to_mono", "Stereo to Mono", "whole sample", 12, 0);
        d.params = {fx::choice("MAKE", {"Sum of both", "Left", "Right", "Split to 2"})};
        // The flags follow the chosen value: index 3 makes two new samples, the other choices one
        // result. Null values get the flags for one result.
        d.flags = [](float const* v) -> std::uint32_t {
            if (v && truncated(v[0]) == 3)
                return ORVL_PROCESS_WHOLE_SAMPLE | ORVL_PROCESS_ALWAYS_NEW | ORVL_PROCESS_SEVERAL;
            return ORVL_PROCESS_WHOLE_SAMPLE;
        };
        // The index is the engine's monoMode: 1 is left, 2 right, 3 the split. For 0 the engine
        // averages the channels instead of adding them up.
        d.run = valuesRun(Proc::StereoToMono, false, [](float const* v, ProcParams& p) { p.monoMode = truncated(v[0]); });
        return d;
    }();
    return &def;
}

fx::ProcessDef const* orvl_process_time_stretch() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("time_stretch", "Time Stretch", "START to END", 16, ORVL_PROCESS_RANGE_RESIZES);
        d.params = {fx::choice("BY", {"Tempo", "Length"}), fx::bpmParam("ORIGINAL TEMPO"), fx::bpmParam("NEW TEMPO"),
                    whole("NEW LENGTH", 25, 400, 100, fx::pctText)};
        d.run = valuesRun(Proc::TimeStretch, true, [](float const* v, ProcParams& p) {
            // Index 0 is Tempo. All four values are passed on whatever the choice, and
            // stretchRatio reads those that belong to it.
            p.byTempo = truncated(v[0]) == 0;
            p.originalTempo = v[1];
            p.newTempo = v[2];
            p.newLengthPercent = rounded(v[3]);
        });
        // The choice itself is shown in either mode, and everything is shown without values. By
        // tempo, indexes 1 and 2 appear; by length, index 3 does: the two sides of the comparison
        // differ in just those cases.
        d.paramShown = [](int index, float const* v) {
            if (index == 0 || !v)
                return true;
            return (truncated(v[0]) == 0) != (index == 3);
        };
        // Both tempo fields start from the host's tempos. ORIGINAL TEMPO takes tempos[1] when it
        // is positive and falls back to tempos[0], which NEW TEMPO takes directly. With 120 and 0
        // both become 120, a ratio of 1 that changes no length.
        d.suggest = [](int index, SampleAudio const&, double const* tempos, float& value) {
            if (!tempos || (index != 1 && index != 2))
                return false;
            value = static_cast<float>(index == 1 && tempos[1] > 0.0 ? tempos[1] : tempos[0]);
            return true;
        };
        return d;
    }();
    return &def;
}

fx::ProcessDef const* orvl_process_trim_silence() {
    static fx::ProcessDef const def = [] {
        fx::ProcessDef d = described("trim_silence", "Trim Silence", "cuts quiet ends", 6, ORVL_PROCESS_WHOLE_SAMPLE);
        d.params = {whole("QUIETER THAN", -90, -20, -50, fx::dbInt)};
        // Written out instead of using valuesRun because the report has to go to the host before
        // the result does.
        d.run = [](fx::ProcessRequest const& request, fx::ProcessHost const* host) {
            if (!request.values)
                return false;
            ProcParams params;
            // One rounded threshold feeds both the report and the engine, which keeps the reported
            // frames equal to those kept.
            params.thresholdDb = static_cast<float>(rounded(request.values[0]));
            reportTrim(request, host, params.thresholdDb);
            return deliver(request, host, Proc::TrimSilence, false, params);
        };
        return d;
    }();
    return &def;
}
