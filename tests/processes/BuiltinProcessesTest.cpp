// The seventeen built-in processes: their descriptions, value texts, point
// maps and suggestions, and each one run end to end as the catalogue's
// built-in plug-in through the plug-in host.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ProcessAudio.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "plugins/ClapProcess.h"
#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"
#include "clap/OrvlExtensions.h"
#include "processes/ProcessEngine.h"
#include "processes/ValueTexts.h"

namespace orvl {
namespace {

// Scans the registry for the id built from the short name. An unknown name marks the test as
// failed but does not end it: the caller goes on with a default-made description, so a test that
// then indexes its parameters needs a checked access, as ParameterRows has with at().
fx::ProcessDef const& def(std::string const& shortName) {
    for (fx::ProcessDef const* d : fx::builtinProcesses())
        if (d->id == "orvelin.process." + shortName)
            return *d;
    ADD_FAILURE() << "no process " << shortName;
    // Static, because the function returns a reference: a local object would be gone by the time
    // the caller reads it.
    static fx::ProcessDef const none;
    return none;
}

// Builds the flat value array that flags, paramShown and run take, where the position in params is
// the position in the array. A process without parameters gives an empty vector, whose data() may
// be null, so such a process must not read its values.
std::vector<float> defaults(fx::ProcessDef const& d) {
    std::vector<float> v;
    for (fx::ParamDef const& p : d.params)
        v.push_back(p.def);
    return v;
}

// Compares the registry with the table row by row, so the position counts as well as the content.
// The rows go by id in alphabetical order, while sortOrder is a separate number: "click_remove"
// comes first here and has sort order 19. A new process needs its row at its alphabetical place.
TEST(BuiltinProcesses, EveryDescription) {
    struct Case {
        char const* shortName;
        char const* name;
        char const* scope;
        int sortOrder;
        std::uint32_t flags;
        std::vector<std::string> params;
    } const cases[] = {
        {"click_remove", "Click/Pop Remover", "START to END", 19, 8, {"SENSITIVITY"}},
        {"copy", "Copy", "the whole sample as a new sample", 5, 3, {}},
        {"delete", "Delete", "removes START to END", 2, 0, {}},
        {"discard", "Discard", "keeps START to END", 1, 4, {}},
        {"extract", "Extract", "START to END as a new sample", 4, 2, {}},
        {"fade_in", "Fade In", "START to END", 9, 8, {"LENGTH", "SHAPE"}},
        {"fade_out", "Fade Out", "START to END", 10, 8, {"LENGTH", "SHAPE"}},
        {"filter", "Filter", "START to END", 18, 8, {"TYPE", "CUTOFF", "RESONANCE"}},
        {"gain", "Gain", "START to END", 8, 8, {"GAIN"}},
        {"normalize", "Normalize", "START to END", 7, 8, {"PEAK"}},
        {"pitch_shift", "Pitch Shift", "START to END", 17, 16, {"SEMITONES", "CENTS"}},
        {"resample", "Resample", "whole sample", 13, 1, {"RATE", "BITS", "ANTI-ALIAS"}},
        {"reverse", "Reverse", "START to END", 11, 8, {}},
        {"silence", "Silence", "silences START to END", 3, 8, {}},
        {"stereo_to_mono", "Stereo to Mono", "whole sample", 12, 1, {"MAKE"}},
        {"time_stretch", "Time Stretch", "START to END", 16, 16, {"BY", "ORIGINAL TEMPO", "NEW TEMPO", "NEW LENGTH"}},
        {"trim_silence", "Trim Silence", "cuts quiet ends", 6, 1, {"QUIETER THAN"}},
    };
    auto const& list = fx::builtinProcesses();
    // Fatal on a mismatch, because the loop below uses one index for both the registry and the
    // table and would run past the shorter one.
    ASSERT_EQ(list.size(), std::size(cases));
    for (std::size_t i = 0; i < list.size(); ++i) {
        Case const& c = cases[i];
        fx::ProcessDef const& d = *list[i];
        SCOPED_TRACE(c.shortName);
        EXPECT_EQ(d.id, std::string("orvelin.process.") + c.shortName) << "registry order";
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.scope, c.scope);
        EXPECT_EQ(d.sortOrder, c.sortOrder);
        EXPECT_EQ(d.version, "1.0.0");
        // Both callbacks have to be set before the next lines call flags; a missing one ends the
        // test here and not inside the call.
        ASSERT_TRUE(d.flags && d.run);
        std::vector<float> const v = defaults(d);
        // These flags hold for the default values. For stereo_to_mono they depend on the setting:
        // 1 here, 35 once the split is chosen, as FlagsShownParametersAndSuggestions checks.
        EXPECT_EQ(d.flags(v.data()), c.flags);
        ASSERT_EQ(d.params.size(), c.params.size());
        for (std::size_t k = 0; k < c.params.size(); ++k) {
            EXPECT_EQ(d.params[k].name, c.params[k]);
            EXPECT_TRUE(d.params[k].module.empty());
            EXPECT_TRUE(d.params[k].smooth);
        }
        // The two optional callbacks are checked in both directions: a process that gains
        // paramShown or suggest without being named here fails just as one that loses it.
        EXPECT_EQ(static_cast<bool>(d.paramShown), c.shortName == std::string("time_stretch"));
        EXPECT_EQ(static_cast<bool>(d.suggest),
                  c.shortName == std::string("time_stretch") || c.shortName == std::string("resample"));
        // Compares addresses, not contents. A caller may therefore hold on to a description
        // pointer, as def() does when it returns a reference into the registry.
        EXPECT_EQ(fx::builtinProcesses()[i], list[i]) << "the same description on every call";
    }
}

// Pins the range, default, kind, curve and step of the listed parameters by process and index. The
// index is how hosts and value arrays address a parameter, so swapping two parameters of a process
// fails here even if both keep their own data.
TEST(BuiltinProcesses, ParameterRows) {
    struct Case {
        char const* process;
        std::size_t index;
        float lo, hi, def;
        std::uint8_t kind;
        bool log;
        double step;
        std::size_t choices;
        char const* defaultText;
    } const cases[] = {
        {"click_remove", 0, 0, 2, 1, fx::kChoice, false, 0, 3, "Medium"},
        {"fade_in", 0, 10, 30000, 100, fx::kMs, true, 0, 0, "100 ms"},
        {"fade_out", 1, 0, 2, 0, fx::kChoice, false, 0, 3, "Linear"},
        {"filter", 0, 0, 29, 2, fx::kChoice, false, 0, 30, "Lowpass 4 Pole"},
        {"filter", 1, 20, 20000, 1000, fx::kHz, true, 0, 0, "1.0 kHz"},
        {"filter", 2, 0, 1, 0, fx::kCustom, false, 0.01, 0, "0%"},
        {"gain", 0, -24, 24, 0, fx::kInteger, false, 0, 0, "+0 dB"},
        {"normalize", 0, -24, 0, 0, fx::kInteger, false, 0, 0, "0 dB"},
        {"pitch_shift", 0, -24, 24, 0, fx::kInteger, false, 0, 0, "0"},
        {"pitch_shift", 1, -99, 99, 0, fx::kInteger, false, 0, 0, "0"},
        {"resample", 0, 2000, 96000, 44100, fx::kCustom, false, 50, 0, "44100 Hz"},
        {"resample", 1, 8, 16, 16, fx::kInteger, false, 0, 0, "16-bit"},
        {"resample", 2, 0, 1, 1, fx::kChoice, false, 0, 2, "On"},
        {"stereo_to_mono", 0, 0, 3, 0, fx::kChoice, false, 0, 4, "Sum of both"},
        {"time_stretch", 0, 0, 1, 0, fx::kChoice, false, 0, 2, "Tempo"},
        {"time_stretch", 1, 20, 999, 120, fx::kCustom, false, 0.5, 0, "120.0 BPM"},
        {"time_stretch", 2, 20, 999, 120, fx::kCustom, false, 0.5, 0, "120.0 BPM"},
        {"time_stretch", 3, 25, 400, 100, fx::kInteger, false, 0, 0, "100%"},
        {"trim_silence", 0, -90, -20, -50, fx::kInteger, false, 0, 0, "-50 dB"},
    };
    for (Case const& c : cases) {
        // at() throws when the index does not exist, which also covers the empty description that
        // def() returns for an unknown name.
        fx::ParamDef const& p = def(c.process).params.at(c.index);
        SCOPED_TRACE(std::string(c.process) + " " + p.name);
        EXPECT_EQ(p.lo, c.lo);
        EXPECT_EQ(p.hi, c.hi);
        EXPECT_EQ(p.def, c.def);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.curve, c.log ? fx::kCurveLog : fx::kCurveLinear);
        EXPECT_EQ(p.step, c.step);
        EXPECT_EQ(p.choices.size(), c.choices);
        // A choice needs no formatter because its text is the list entry at the value: the filter
        // type's default 2 picks the third name, "Lowpass 4 Pole". The other kinds in the table
        // have to bring their own format function.
        EXPECT_EQ(static_cast<bool>(p.format), c.kind != fx::kChoice) << "choices show their own texts";
        EXPECT_EQ(fx::text(p, p.def), c.defaultText);
    }
    // The value of a choice is an index into this list, so moving a name changes what an existing
    // number selects. The first, eleventh and last of the thirty names are checked to catch an
    // insertion or a shift.
    std::vector<std::string> const& types = def("filter").params[0].choices;
    EXPECT_EQ(types.front(), "Lowpass 1 Pole");
    EXPECT_EQ(types[10], "Bandpass 2 Pole");
    EXPECT_EQ(types.back(), "S950 Lowpass");
    EXPECT_EQ(def("fade_in").params[1].choices, (std::vector<std::string>{"Linear", "Fast start", "Slow start"}));
    EXPECT_EQ(def("stereo_to_mono").params[0].choices.back(), "Split to 2");
}

// Pins the rounding of the texts near their limits. The cutoff drops the fraction below 1 kHz, so
// 999.9 reads "999 Hz", while the fade time rounds, so 999.6 reads "1000 ms" and changes to
// seconds from 1000 on. Values that round to zero lose their minus sign: -0.4 gives "0 dB" and
// "0".
TEST(BuiltinProcesses, ValueTexts) {
    struct Case {
        // A std::function keeps its own copy of the callable. That matters for the rows that take
        // format from bpmParam("X"), a temporary which is destroyed once the table is built.
        std::function<std::string(float)> fn;
        float value;
        char const* want;
    } const cases[] = {
        {fx::cutoffText, 999.9f, "999 Hz"},   {fx::cutoffText, 1000.0f, "1.0 kHz"}, {fx::cutoffText, 12500.0f, "12.5 kHz"},
        {fx::cutoffText, 20.0f, "20 Hz"},     {fx::fadeText, 999.6f, "1000 ms"},    {fx::fadeText, 1000.0f, "1.0 s"},
        {fx::fadeText, 30000.0f, "30.0 s"},   {fx::fadeText, 10.0f, "10 ms"},       {fx::dbSigned, 0.0f, "+0 dB"},
        {fx::dbSigned, -6.4f, "-6 dB"},       {fx::dbSigned, 2.5f, "+3 dB"},        {fx::dbInt, -50.0f, "-50 dB"},
        {fx::dbInt, -0.4f, "0 dB"},           {fx::signedOrZero, 0.0f, "0"},        {fx::signedOrZero, 12.0f, "+12"},
        {fx::signedOrZero, -5.0f, "-5"},      {fx::signedOrZero, -0.4f, "0"},       {fx::fractionPct, 0.25f, "25%"},
        {fx::fractionPct, 1.0f, "100%"},      {fx::pctText, 400.0f, "400%"},        {fx::pctText, 24.5f, "25%"},
        {fx::bpmParam("X").format, 120.0f, "120.0 BPM"}, {fx::bpmParam("X").format, 97.5f, "97.5 BPM"},
        {def("resample").params[0].format, 44100.0f, "44100 Hz"},
        {def("resample").params[1].format, 16.0f, "16-bit"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.fn(c.value), c.want) << c.value;
    fx::ParamDef const bpm = fx::bpmParam("NEW TEMPO");
    EXPECT_EQ(bpm.name, "NEW TEMPO");
    EXPECT_EQ(bpm.lo, 20.0f);
    EXPECT_EQ(bpm.hi, 999.0f);
    EXPECT_EQ(bpm.def, 120.0f);
    EXPECT_EQ(bpm.step, 0.5);
    // The cutoff ends at 20000, so 50000 is brought down to that limit first and reads "20.0 kHz",
    // not "50.0 kHz".
    EXPECT_EQ(fx::text(def("filter").params[1], 50000.0f), "20.0 kHz") << "clamped before the text";
}

// Covers the three callbacks that answer from current values: flags and paramShown are called
// directly with bare arrays, while suggest is reached through the catalogue and a slot, the way it
// is used outside the tests.
TEST(BuiltinProcesses, FlagsShownParametersAndSuggestions) {
    fx::ProcessDef const& mono = def("stereo_to_mono");
    // 3.4 stands for a value between two choices: it has to count as choice 3, the split, and so
    // give the same flags as 3.0.
    for (float make : {0.0f, 1.0f, 2.0f, 3.0f, 3.4f}) {
        float const v[1] = {make};
        EXPECT_EQ(mono.flags(v), make >= 3.0f ? 35u : 1u) << make;
    }
    // The callbacks get a pointer without a length. Four values are enough for the longest
    // parameter list, that of time_stretch, so no flags function can read past the end here.
    float const odd[4] = {1, 500, 20, 25};
    for (fx::ProcessDef const* d : fx::builtinProcesses())
        if (d != &mono) {
            std::vector<float> const v = defaults(*d);
            EXPECT_EQ(d->flags(odd), d->flags(v.data())) << d->id << ": constant whatever the values";
        }

    fx::ProcessDef const& ts = def("time_stretch");
    // BY chooses which controls make sense. At 0 the two tempos are shown and the length is
    // hidden; at 1 the length is shown and both tempos are hidden. BY itself stays visible in both
    // cases, otherwise there would be no way back.
    for (float by : {0.0f, 1.0f}) {
        float const v[4] = {by, 120, 120, 100};
        std::vector<bool> shown;
        for (int i = 0; i < 4; ++i)
            shown.push_back(ts.paramShown(i, v));
        EXPECT_EQ(shown, by == 0.0f ? (std::vector<bool>{true, true, true, false})
                                    : (std::vector<bool>{true, false, false, true}));
    }

    // Through the host, as the process list asks when it opens.
    FxCatalog const& cat = FxCatalog::get();
    // Expected proposals. Resample proposes the sample's own rate held within 2000 to 96000, so
    // 1000 gives 2000 and 192000 gives 96000. Time stretch proposes the sample tempo as the
    // original tempo, or the project tempo where the sample tempo is 0; the new tempo is the
    // project tempo, 90, in both cases. The length keeps its default of 100.
    struct Suggest {
        char const* process;
        std::uint32_t rate;
        double projectTempo, sampleTempo;
        std::uint32_t param;
        double want;
    } const suggestions[] = {
        {"resample", 22050, 120, 0, 0, 22050}, {"resample", 1000, 120, 0, 0, 2000},
        {"resample", 192000, 120, 0, 0, 96000}, {"resample", 22050, 120, 0, 1, 16},  // no proposal: the default
        {"time_stretch", 44100, 90, 0, 1, 90},  {"time_stretch", 44100, 90, 0, 2, 90},
        {"time_stretch", 44100, 90, 100, 1, 100}, {"time_stretch", 44100, 90, 100, 2, 90},
        {"time_stretch", 44100, 90, 100, 3, 100},
    };
    for (Suggest const& s : suggestions) {
        std::string const id = std::string("orvelin.process.") + s.process;
        FxPlugin const* rec = cat.find(id);
        ASSERT_NE(rec, nullptr) << id;
        FxSlot slot = fxp::make(id, false);
        // The sample has no frames: the proposals in this table depend on the rate and the tempos,
        // not on the sound.
        SampleAudio audio = test::audioOf(s.rate, 2, {});
        // The proposals are written into the slot. Reading them back through the plug-in's value()
        // also covers parameters that got no proposal, which answer with their default.
        processSuggest(*rec, slot, audio, s.projectTempo, s.sampleTempo);
        EXPECT_EQ(rec->value(slot, s.param), s.want) << s.process << " " << s.rate << " " << s.sampleTempo;
    }
}

// A host record that keeps what a run function hands it.
struct Recorder {
    fx::ProcessHost host{};
    std::vector<std::string> suffixes;
    std::vector<std::uint64_t> frames;
    // When set, the host accepts the first result and turns down what follows, to show how a run
    // function handles a refusal halfway through its output.
    bool refuseSecond = false;
    // Counts the calls to moved, since map holds just the latest one and could not show a second
    // report.
    int maps = 0;
    PointMap map;

    Recorder() {
        // The callbacks are lambdas without captures, as plain C function pointers require, so
        // context is their way back to this object. It holds the object's address: a copied or
        // moved Recorder would go on writing into the old one.
        host.context = this;
        host.emit = [](fx::ProcessHost const* h, char const* suffix, uint32_t, uint32_t, uint64_t n, float const*) {
            auto* r = static_cast<Recorder*>(h->context);
            // A refused result is not recorded, so suffixes and frames list the accepted results
            // alone. With nothing recorded yet the first result always passes.
            if (r->refuseSecond && !r->suffixes.empty())
                return false;
            r->suffixes.push_back(suffix);
            r->frames.push_back(n);
            return true;
        };
        host.moved = [](fx::ProcessHost const* h, uint64_t a, uint64_t b, uint64_t c, uint64_t d, bool shift) {
            auto* r = static_cast<Recorder*>(h->context);
            ++r->maps;
            r->map = {a, b, c, d, shift};
        };
    }
};

// Trimming reports its point map once, before success or failure is known to the host: even a
// sample with nothing to keep gets a map, whose new range is empty. The old range is half-open, so
// loud frames 10 to 99 give 10 and 100, which become 0 and 90.
TEST(BuiltinProcesses, TrimSilenceReportsTheFramesItKeeps) {
    std::vector<float> loud(400, 0.0f);
    // Even frames are loud on the left and odd frames on the right. A search of the left channel
    // alone would miss frame 99 and one of the right alone would miss frame 10, so the expected 90
    // frames need both channels.
    for (std::size_t f = 10; f < 100; ++f)
        loud[f * 2 + (f % 2)] = 0.5f;  // loud frames 10 to 99, on either channel
    // The failing rows differ in what they report. The quiet sample of 400 values has 200 frames
    // at about -60 dB, under the -50 dB limit, so the search runs to the end and gives 200 and
    // 200. Without channels, or with one value for two channels, there are no frames and the map
    // is zero throughout.
    struct Case {
        char const* what;
        SampleAudio audio;
        bool ok;
        PointMap want;
    } const cases[] = {
        {"loud from 10 to 99", test::audioOf(44100, 2, loud), true, {10, 100, 0, 90, false}},
        {"quiet throughout", test::audioOf(44100, 2, std::vector<float>(400, 0.001f)), false, {200, 200, 0, 0, false}},
        {"no channels", test::audioOf(44100, 0, {0.5f}), false, {0, 0, 0, 0, false}},
        {"less than a frame", test::audioOf(44100, 2, {0.5f}), false, {0, 0, 0, 0, false}},
    };
    fx::ProcessDef const& trim = def("trim_silence");
    float const v[1] = {-50};
    for (Case const& c : cases) {
        Recorder r;
        // Start and end are both 0, which a process working on a range would refuse. Trimming
        // covers the whole sample and ignores them.
        fx::ProcessRequest const request{&c.audio, 0, 0, v};
        EXPECT_EQ(trim.run(request, &r.host), c.ok) << c.what;
        EXPECT_EQ(r.maps, 1) << c.what;
        EXPECT_EQ(r.map.oldFrom, c.want.oldFrom) << c.what;
        EXPECT_EQ(r.map.oldTo, c.want.oldTo) << c.what;
        EXPECT_EQ(r.map.newFrom, 0u) << c.what;
        EXPECT_EQ(r.map.newTo, c.want.newTo) << c.what;
        EXPECT_FALSE(r.map.shift) << c.what;
        if (c.ok) {
            EXPECT_EQ(r.frames, (std::vector<std::uint64_t>{90})) << c.what;
        }
    }
    Recorder noMaps;
    // moved is optional: the run function has to test it before the call, and a host without it
    // still gets the trimmed audio.
    noMaps.host.moved = nullptr;
    SampleAudio const a = test::audioOf(44100, 2, loud);
    EXPECT_TRUE(trim.run({&a, 0, 0, v}, &noMaps.host)) << "a host without point maps";
}

// A process that works on START to END refuses an empty or reversed range, while one that takes
// the whole sample runs whatever the range says. Resample with 50..10 therefore succeeds and
// normalize with 20..0 fails. One frame, 99..100, is already enough for click_remove.
TEST(BuiltinProcesses, TheRangeTestComesBeforeTheEngine) {
    SampleAudio const audio = test::ramp(44100, 2, 100);
    struct Case {
        char const* process;
        std::uint64_t start, end;
        bool ok;
    } const cases[] = {
        {"normalize", 20, 20, false}, {"normalize", 20, 0, false}, {"normalize", 20, 30, true},
        {"reverse", 0, 0, false},     {"delete", 10, 10, false},   {"click_remove", 99, 100, true},
        {"copy", 20, 20, true},       {"copy", 0, 0, true},        {"resample", 50, 10, true},
        {"stereo_to_mono", 5, 5, true}, {"trim_silence", 7, 7, true},
    };
    for (Case const& c : cases) {
        fx::ProcessDef const& d = def(c.process);
        std::vector<float> const v = defaults(d);
        Recorder r;
        EXPECT_EQ(d.run({&audio, c.start, c.end, v.data()}, &r.host), c.ok) << c.process << " " << c.start << ".." << c.end;
        // A refused range must leave the host without any result, not with an empty or unchanged
        // one.
        EXPECT_EQ(r.suffixes.size(), c.ok ? 1u : 0u);
    }
    SampleAudio const silent = test::audioOf(44100, 0, {});
    Recorder r;
    // The null value pointer is fine because silence has no parameters. The range 0..0 of a sample
    // without frames is empty, so the run has to return false.
    EXPECT_FALSE(def("silence").run({&silent, 0, 0, nullptr}, &r.host));
}

// The split hands over its results one at a time, left before right, and the suffixes are what
// tells them apart. A mono mix gives a single result with an empty suffix.
TEST(BuiltinProcesses, SplitToTwoGivesLeftThenRight) {
    SampleAudio const audio = test::ramp(44100, 2, 50);
    float const split[1] = {3};
    Recorder both;
    EXPECT_TRUE(def("stereo_to_mono").run({&audio, 0, 0, split}, &both.host));
    EXPECT_EQ(both.suffixes, (std::vector<std::string>{" L", " R"}));
    Recorder refused;
    refused.refuseSecond = true;
    // By then the left channel has been accepted, and the run still has to return false: a split
    // with one half missing does not count as done.
    EXPECT_FALSE(def("stereo_to_mono").run({&audio, 0, 0, split}, &refused.host)) << "the host refused R";
    float const sum[1] = {0};
    Recorder one;
    EXPECT_TRUE(def("stereo_to_mono").run({&audio, 0, 0, sum}, &one.host));
    EXPECT_EQ(one.suffixes, (std::vector<std::string>{""}));
}

TEST(BuiltinProcesses, TheFilterTypeIsTheChoicePlusOne) {
    SampleAudio const audio = test::sine(44100, 2, 2000, 3000, 0.5);
    SampleAudio got;
    struct Keep {
        fx::ProcessHost host{};
        SampleAudio* out;
    } keep{{}, &got};
    // Set after construction because the context is the address of keep itself, which the
    // initializer list leaves empty.
    keep.host.context = &keep;
    keep.host.emit = [](fx::ProcessHost const* h, char const*, uint32_t rate, uint32_t ch, uint64_t n, float const* d) {
        SampleAudio& out = *static_cast<Keep*>(h->context)->out;
        // n counts frames, so the buffer holds n * ch interleaved values: 2000 stereo frames are
        // 4000 floats.
        out = test::audioOf(rate, static_cast<std::uint16_t>(ch), std::vector<float>(d, d + n * ch));
        return true;
    };
    float const v[3] = {2, 1000, 0};
    ASSERT_TRUE(def("filter").run({&audio, 0, 2000, v}, &keep.host));
    ProcParams p;
    // The parameter counts its choices from 0 and the engine counts its filter types from 1, so
    // choice 2 has to arrive as type 3. An error of one would still give a working filter, which
    // is why the output is compared value for value with a direct engine run.
    p.filterType = 3;  // "Lowpass 4 Pole"
    p.filterCutoff = 1000;
    SampleAudio want;
    ASSERT_TRUE(runProcess(Proc::Filter, audio, 0, 2000, p, want, nullptr));
    EXPECT_EQ(got.data, want.data);
}

// Every process as the catalogue lists it, run by the host on a short stereo
// sample; one sample of each result checked against the source.
TEST(BuiltinProcesses, EachRunsThroughThePluginHost) {
    SampleAudio src = test::audioOf(44100, 2, std::vector<float>(4410 * 2));
    // The pattern steps through 200 levels between -0.5 and 0.495 and gives neighbours different
    // values, so a result shifted by a frame or with swapped channels is noticed. It leaves 20
    // values, ten stereo frames, at zero on either side for trim_silence to cut: 4410 - 20 = 4390
    // frames.
    for (std::size_t i = 20; i < src.data.size() - 20; ++i)  // ten quiet frames at either end
        src.data[i] = static_cast<float>((i * 7919) % 200) / 200.0f - 0.5f;
    // Indexes the interleaved data: frame f on channel c is at 2 * f + c, so the range from frame
    // 1000 to 2000 covers the indices 2000 to 3999.
    auto const s = [&](std::size_t i) { return src.data[i]; };
    // The factor for +6 dB, 10 to the power 6 / 20, about 1.995. It is a float because the gain
    // check below compares for equality and a double product could round differently.
    float const g6 = static_cast<float>(std::pow(10.0, 0.3));
    using Check = std::function<bool(SampleAudio const&)>;
    // The checks sit at the edges of the range. A 10 ms fade at 44100 Hz is 441 frames, so the
    // fade-in is silent at frame 1000 and leaves frame 1441 alone; the fade-out ends silent at
    // 1999 and leaves 1558 alone. Stretching 1000 frames to 200% adds 1000, hence 5410. An 8-bit
    // result is a whole number once multiplied by 128.
    struct Case {
        char const* process;
        std::vector<std::pair<std::uint32_t, double>> settings;
        std::uint64_t start, end;
        std::vector<std::string> results;
        std::uint16_t channels;
        std::uint64_t frames;
        Check check;
    } const cases[] = {
        {"discard", {}, 1000, 2000, {""}, 2, 1000, [&](SampleAudio const& a) { return a.data[1] == s(2001); }},
        {"delete", {}, 1000, 2000, {""}, 2, 3410, [&](SampleAudio const& a) { return a.data[2000] == s(4000); }},
        {"silence", {}, 1000, 2000, {""}, 2, 4410,
         [&](SampleAudio const& a) { return a.data[2000] == 0.0f && a.data[1999] == s(1999); }},
        {"extract", {}, 1000, 2000, {""}, 2, 1000, [&](SampleAudio const& a) { return a.data[0] == s(2000); }},
        {"copy", {}, 1000, 2000, {""}, 2, 4410, [&](SampleAudio const& a) { return a.data == src.data; }},
        {"trim_silence", {}, 0, 4410, {""}, 2, 4390, [&](SampleAudio const& a) { return a.data[0] == s(20); }},
        {"normalize", {{0, -6}}, 1000, 2000, {""}, 2, 4410,
         [&](SampleAudio const& a) {
             float peak = 0;
             // Runs over both channels of frames 1000 to 1999: the peak is shared by the channels,
             // not set for each one.
             for (std::size_t i = 2000; i < 4000; ++i)
                 peak = std::max(peak, std::fabs(a.data[i]));
             return std::fabs(peak - std::pow(10.0f, -0.3f)) < 1e-6f && a.data[0] == s(0);
         }},
        {"gain", {{0, 6}}, 1000, 2000, {""}, 2, 4410,
         [&](SampleAudio const& a) { return a.data[2001] == std::clamp(s(2001) * g6, -1.0f, 1.0f); }},
        {"fade_in", {{0, 10}}, 1000, 2000, {""}, 2, 4410,
         [&](SampleAudio const& a) { return a.data[2000] == 0.0f && a.data[2 * 1441] == s(2 * 1441); }},
        {"fade_out", {{0, 10}}, 1000, 2000, {""}, 2, 4410,
         [&](SampleAudio const& a) { return a.data[2 * 1999 + 1] == 0.0f && a.data[2 * 1558] == s(2 * 1558); }},
        {"reverse", {}, 1000, 2000, {""}, 2, 4410,
         [&](SampleAudio const& a) { return a.data[2000] == s(3998) && a.data[2001] == s(3999); }},
        {"stereo_to_mono", {}, 0, 0, {""}, 1, 4410,
         [&](SampleAudio const& a) { return a.data[20] == (s(40) + s(41)) / 2.0f; }},
        {"stereo_to_mono", {{0, 3}}, 0, 0, {" L", " R"}, 1, 4410, [&](SampleAudio const& a) { return a.data[20] == s(40); }},
        {"resample", {{0, 22050}, {1, 8}}, 0, 0, {""}, 2, 2205,
         [&](SampleAudio const& a) { return a.rate == 22050 && a.data[1000] * 128.0f == std::round(a.data[1000] * 128.0f); }},
        {"time_stretch", {{0, 1}, {3, 200}}, 1000, 2000, {""}, 2, 5410,
         [&](SampleAudio const& a) { return a.data[1999] == s(1999) && a.data.back() == src.data.back(); }},
        {"pitch_shift", {{0, 12}}, 1000, 2000, {""}, 2, 4410, [&](SampleAudio const& a) { return a.data[1999] == s(1999); }},
        {"filter", {{0, 0}, {1, 200}}, 1000, 2000, {""}, 2, 4410,
         [&](SampleAudio const& a) { return a.data[1999] == s(1999) && a.data[2001] != s(2001); }},
        {"click_remove", {}, 1000, 2000, {""}, 2, 4410, [&](SampleAudio const& a) { return a.data[1999] == s(1999); }},
    };
    FxCatalog const& cat = FxCatalog::get();
    for (Case const& c : cases) {
        std::string const id = std::string("orvelin.process.") + c.process;
        SCOPED_TRACE(id);
        FxPlugin const* rec = cat.find(id);
        ASSERT_NE(rec, nullptr);
        EXPECT_TRUE(rec->builtin);
        FxSlot slot = fxp::make(id, false);
        for (auto const& [param, value] : c.settings)
            slot.set(param, value);
        // The settings have to be in the slot before this call, since the process is created from
        // it.
        auto p = ClapProcess::create(*rec, slot);
        ASSERT_NE(p, nullptr);
        std::vector<ProcessResult> out;
        ASSERT_TRUE(p->run(src, c.start, c.end, out, {}));
        // Fatal, because the loop indexes both lists and the check after it reads out[0]; the
        // table expects at least one result in each row.
        ASSERT_EQ(out.size(), c.results.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].name, c.results[i]);
            EXPECT_EQ(out[i].audio.channels, c.channels);
            EXPECT_EQ(out[i].audio.frames(), c.frames);
        }
        // The check sees the first result alone, which for the split is the left channel.
        EXPECT_TRUE(c.check(out[0].audio));
        EXPECT_EQ(out[0].hasMap, c.process == std::string("trim_silence"));
    }
}

// The catalogue orders by sortOrder, unlike the registry, which goes by id. The numbers may have
// gaps: Resample is 13 and Time Stretch 16, and they still follow each other. Plug-ins that are
// not built in are skipped, so what else is installed does not affect the result.
TEST(BuiltinProcesses, TheCatalogueListsThemInTheirSortOrder) {
    std::vector<std::string> ids;
    for (auto const& rec : FxCatalog::get().processes)
        if (rec->builtin)
            ids.push_back(rec->name);
    EXPECT_EQ(ids, (std::vector<std::string>{"Discard", "Delete", "Silence", "Extract", "Copy", "Trim Silence",
                                             "Normalize", "Gain", "Fade In", "Fade Out", "Reverse", "Stereo to Mono",
                                             "Resample", "Time Stretch", "Pitch Shift", "Filter",
                                             "Click/Pop Remover"}));
}

}  // namespace
}  // namespace orvl
