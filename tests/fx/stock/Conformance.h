/*
 * Runs one EffectDef through four checks that append their faults as texts to one shared vector,
 * so a fault found early does not stop the later checks. conformanceProblems takes the description
 * and its texts first, then the pages of a bare processor, and last running plug-in instances at
 * each rate and block size. The value sets come from settings, and the text, page and sound checks
 * rely on its order and on labels that start with "parameter" to tell single-parameter settings
 * from those that move the whole effect. stockEntries and entryDef find the registry entries and
 * definitions to feed in.
 */
#pragma once
// What every stock effect owes the framework, checked on its description,
// its texts, its page and its sound through the CLAP plug-in. The run
// returns its problems as texts (empty: conforms), so a test can also show
// that each kind of fault is caught.

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AllocGuard.h"
#include "OwnEffectKit.h"
#include "StockKit.h"
#include "WrapperHarness.h"
#include "fx/PluginState.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "fx/stock/StockFx.h"

namespace orvl::fx::test {

// checkDescription reads entry and stockValues, checkSound the rest. Each pair of rate and block
// size starts its own instance, 4 x 4 = 16 with the defaults, so shorter lists make a faster run.
struct Conformance {
    std::string entry;      // the registry's entry name; the id follows from it
    long stockValues = -1;  // the values the stock table carries; -1: its row for the id
    std::vector<double> rates{32000.0, 44100.0, 48000.0, 96000.0};
    // No entry may be 0: checkSound advances by the block size and would never finish a setting.
    std::vector<std::uint32_t> blocks{1, 31, 256, 1024};
    std::size_t frames = 512;  // per setting, and at least two blocks
};

namespace conformance_detail {

// A default stream prints six significant digits, so 44100 / 1000 reads "44.1" and 0.0f reads "0";
// values that differ only beyond that look alike in a message.
inline std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The leading word "parameter" is more than wording: settings builds its labels from this text,
// and the checks compare that prefix. The index must be below params.size().
inline std::string paramName(EffectDef const& def, std::size_t i) {
    return "parameter " + std::to_string(i) + " " + def.params[i].name;
}

// One value per parameter, in the description's order, with a label that both names the setting in
// problems and tells its kind by its prefix.
struct Setting {
    std::string label;
    std::vector<float> values;
};

// Every parameter at its default, all at 0, all at 1, then each parameter
// at 0, its default and 1 with the others at their defaults.
inline std::vector<Setting> settings(EffectDef const& def) {
    std::vector<float> defaults;
    for (ParamDef const& p : def.params)
        defaults.push_back(p.def);
    // The three whole-effect settings must stay in front, because checkTexts and checkPage stop at
    // the first "parameter" label. With 4 parameters the list holds 3 + 4 x 3 = 15 settings.
    std::vector<Setting> out;
    out.push_back({"the defaults", defaults});
    out.push_back({"every value at 0", std::vector<float>(defaults.size(), 0.0f)});
    out.push_back({"every value at 1", std::vector<float>(defaults.size(), 1.0f)});
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        for (float v : {0.0f, def.params[i].def, 1.0f}) {
            Setting s{paramName(def, i) + " at " + num(v), defaults};
            s.values[i] = v;
            out.push_back(std::move(s));
        }
    }
    return out;
}

inline void checkDescription(EffectDef const& def, Conformance const& c, std::vector<std::string>& problems) {
    std::string const want = idForEntry(c.entry);
    if (def.id != want)
        problems.push_back("the id is \"" + def.id + "\", not \"" + want + "\"");
    std::size_t const n = def.params.size();
    for (std::size_t i = 0; i < n; ++i) {
        ParamDef const& p = def.params[i];
        std::string const where = paramName(def, i);
        // The size counts bytes, so a character outside ASCII takes more than one of the 12.
        if (p.name.empty() || p.name.size() > 12)
            problems.push_back(where + ": a name of " + std::to_string(p.name.size()) + " characters (1 to 12 fit)");
        if (p.kind != kCustom)
            problems.push_back(where + ": kind " + std::to_string(p.kind) + ", not 9");
        if (p.lo != 0.0f || p.hi != 1.0f)
            problems.push_back(where + ": the range " + num(p.lo) + " .. " + num(p.hi) + ", not 0 .. 1");
        // Written as a negated "inside" test so that a NaN default, for which both comparisons are
        // false, is reported too.
        if (!(p.def >= p.lo && p.def <= p.hi))
            problems.push_back(where + ": the default " + num(p.def) + " lies outside its range");
    }
    for (PageDef const& page : def.pages) {
        if (page.params.size() > 8)
            problems.push_back("page \"" + page.name + "\" has " + std::to_string(page.params.size()) +
                               " parameters (at most 8)");
        for (std::uint32_t index : page.params)
            if (index >= n)
                problems.push_back("page \"" + page.name + "\" names parameter " + std::to_string(index) +
                                   ", which does not exist");
    }
    // An empty cursor order is accepted. Otherwise n entries, all below n and none repeated, must
    // name each parameter exactly once.
    if (!def.cursor.empty()) {
        std::vector<int> seen(n, 0);
        bool permutation = def.cursor.size() == n;
        for (std::uint32_t index : def.cursor) {
            // The range test comes first and keeps seen from being read past its end. For n = 3
            // and the order 0, 2, 2, the second 2 finds seen[2] at 1 and fails.
            if (index >= n || seen[index]++)
                permutation = false;
        }
        if (!permutation)
            problems.push_back("the cursor order is not a permutation of the parameters");
    }
    long values = c.stockValues;
    if (values < 0) {
        stockfx::Copy const* row = stockfx::byId(def.id);
        if (!row)
            problems.push_back("the stock table has no row for \"" + def.id + "\"");
        // A missing row leaves -1, which skips the count comparison below, so the one fault is not
        // reported twice.
        values = row ? static_cast<long>(row->valueCount()) : -1;
    }
    if (values >= 0 && static_cast<std::size_t>(values) != n)
        problems.push_back("the stock table carries " + std::to_string(values) + " values, the description " +
                           std::to_string(n) + " parameters");
}

inline void checkTexts(EffectDef const& def, std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < def.params.size(); ++i) {
        ParamDef const& p = def.params[i];
        for (float v : {0.0f, p.def, 1.0f}) {
            std::string const where = paramName(def, i) + ": the text at " + num(v);
            // A throw becomes a problem of this one value and the loop goes on; only exceptions
            // derived from std::exception are turned into texts.
            try {
                std::string const t = text(p, v);
                if (t.empty())
                    problems.push_back(where + " is empty");
                else if (t.size() > 64)
                    problems.push_back(where + " is " + std::to_string(t.size()) + " characters long");
            } catch (std::exception const& e) {
                problems.push_back(where + " throws: " + e.what());
            }
        }
    }
    if (!def.summary)
        return;
    for (Setting const& s : settings(def)) {
        // Summaries are tried at the three whole-effect settings only; the first single-parameter
        // label ends the loop.
        if (s.label.rfind("parameter", 0) == 0)
            break;
        try {
            std::string const t = def.summary(s.values.data());
            if (t.size() > 255)
                problems.push_back("the summary at " + s.label + " is " + std::to_string(t.size()) +
                                   " characters long (at most 255 are shown)");
        } catch (std::exception const& e) {
            problems.push_back("the summary at " + s.label + " throws: " + e.what());
        }
    }
}

// One first problem per kind of call that leaves the page.
inline void checkOnPage(PageCanvas const& canvas, std::string const& where, std::vector<std::string>& problems) {
    for (Draw const& d : canvas.draws) {
        if (!onPage(d)) {
            problems.push_back(where + ": a " + d.op + " leaves the 320 x 160 page (" + num(d.x) + ", " + num(d.y) +
                               ", " + num(d.w) + ", " + num(d.h) + ")");
            return;
        }
    }
}

// One processor serves all the draws and sees neither prepare nor set here, so a page must be able
// to draw from a newly made instance.
inline void checkPage(EffectDef const& def, std::vector<std::string>& problems) {
    std::unique_ptr<Dsp> dsp = def.make ? def.make() : nullptr;
    if (!dsp) {
        problems.push_back("the description makes no processor");
        return;
    }
    if (!dsp->hasView())
        return;
    // An effect that lists no pages still has section 0 drawn.
    int const sections = def.pages.empty() ? 1 : static_cast<int>(def.pages.size());
    for (int s = 0; s < sections; ++s) {
        std::string const section = "section " + std::to_string(s);
        PageCanvas bare(def);
        View none;
        // Only host, effect and section are filled in, while fns keeps the default of View;
        // whatever the page draws regardless is recorded in bare.
        none.host = &bare;
        none.effect = &def;
        none.section = s;
        dsp->draw(none);
        if (!bare.draws.empty())
            problems.push_back(section + " draws without a canvas");
        for (Setting const& setting : settings(def)) {
            if (setting.label.rfind("parameter", 0) == 0)
                break;
            PageCanvas canvas(def);
            canvas.values.assign(setting.values.begin(), setting.values.end());
            canvas.view.section = s;
            dsp->draw(canvas.view);
            checkOnPage(canvas, section + " at " + setting.label, problems);
        }
        // Here the values stay as PageCanvas sets them up and only the focus moves: each parameter
        // is drawn once focused and once being edited, in every section.
        for (std::size_t i = 0; i < def.params.size(); ++i) {
            for (bool editing : {false, true}) {
                PageCanvas canvas(def);
                canvas.view.section = s;
                canvas.view.cursor = static_cast<std::int32_t>(i);
                canvas.view.editing = editing;
                dsp->draw(canvas.view);
                checkOnPage(canvas, section + " with " + paramName(def, i) + (editing ? " edited" : " focused"),
                            problems);
            }
        }
    }
}

// The page of a live instance, through the screen extension.
inline void checkLivePage(Instance const& fx, EffectDef const& def, std::string const& where,
                          std::vector<std::string>& problems) {
    // A plug-in without the screen extension has no live page to check, which is not a problem in
    // itself.
    auto const* screen = fx.ext<orvl_plugin_screen_t>(ORVL_EXT_SCREEN);
    if (!screen)
        return;
    PageCanvas canvas(def);
    orvl_screen_focus_t focus{};
    focus.cursor = -1;
    screen->draw(fx.plugin(), &canvas, canvas.view.fns, &focus);
    checkOnPage(canvas, where + ", the live page", problems);
}

// A linear congruential generator modulo 2^32 with a fixed seed, so a failure repeats with the
// same input. The top 24 bits fit a float exactly: 0 gives -3.981, 8388608 gives 0 and 16777215
// just under 3.981.
struct Noise {
    std::uint32_t state = 12345u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return 3.981f * (static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f);  // +12 dBFS
    }
};

inline void checkSound(EffectDef const& def, Conformance const& c, std::vector<std::string>& problems) {
    std::vector<Setting> const all = settings(def);
    for (double rate : c.rates) {
        for (std::uint32_t block : c.blocks) {
            std::string const at = num(rate / 1000.0) + " kHz in blocks of " + std::to_string(block);
            // The settings follow one another on this one instance without a reset, so each starts
            // from the sound state the one before left behind.
            Instance fx(def, rate, kMaxBlockFrames);
            if (!fx.initOk() || !fx.activeOk()) {
                problems.push_back("the plug-in does not start at " + at);
                continue;
            }
            Noise noise;
            Stereo buf(block);
            // Both flags latch, so each pair of rate and block size reports at most one allocation
            // and one bad output, each with the setting where it first showed.
            bool allocated = false, wild = false;
            // Blocks of 1024 run 2048 frames, two blocks; blocks of 31 run 17 blocks, 527 frames,
            // as the last one passes 512.
            std::size_t const frames = std::max<std::size_t>(c.frames, 2 * std::size_t{block});
            for (Setting const& s : all) {
                // The first settings glide there from the one before (set
                // then runs every 32 frames); each parameter's own values
                // arrive at once, as a loaded state's do.
                if (s.label.rfind("parameter", 0) != 0) {
                    for (std::size_t i = 0; i < s.values.size(); ++i)
                        fx.setValue(static_cast<clap_id>(i), s.values[i]);
                } else if (!fx.load(stateText(def, s.values).c_str())) {
                    problems.push_back("the plug-in refuses the state of " + s.label);
                }
                for (std::size_t done = 0; done < frames; done += block) {
                    // The output is read back from the same buffer, so it needs fresh noise before
                    // every block.
                    for (std::uint32_t k = 0; k < block; ++k) {
                        buf.l[k] = noise.next();
                        buf.r[k] = noise.next();
                    }
                    std::size_t allocations = 0;
                    {
                        // The guard spans the run alone, and its count is taken before it ends;
                        // the strings built for problems allocate and must stay outside this
                        // scope.
                        orvl::test::AllocGuard guard;
                        fx.run(buf, block);
                        allocations = guard.count();
                    }
                    if (allocations != 0 && !allocated) {
                        allocated = true;
                        problems.push_back("set or process allocates at " + at + ", " + s.label);
                    }
                    // The break below leaves only the loop over the two channels; the test of wild
                    // ends this one.
                    for (std::uint32_t k = 0; k < block && !wild; ++k) {
                        for (float y : {buf.l[k], buf.r[k]}) {
                            if (!std::isfinite(y) || std::fabs(y) >= 1e5f) {
                                wild = true;
                                problems.push_back(std::string(std::isfinite(y) ? "the output reaches 1e5"
                                                                                : "the output is not finite") +
                                                   " at " + at + ", " + s.label);
                                break;
                            }
                        }
                    }
                }
            }
            // Drawn after the last setting, so the page shows an instance that has already
            // processed sound.
            checkLivePage(fx, def, at, problems);
        }
    }
}

}  // namespace conformance_detail

inline std::vector<std::string> conformanceProblems(EffectDef const& def, Conformance const& c) {
    std::vector<std::string> problems;
    conformance_detail::checkDescription(def, c, problems);
    conformance_detail::checkTexts(def, problems);
    conformance_detail::checkPage(def, problems);
    conformance_detail::checkSound(def, c, problems);
    return problems;
}

// The stock entries the registry holds, by entry name.
inline std::vector<std::string> stockEntries() {
    // Entries whose get is null are skipped, and rfind at position 0 tests for the prefix at the
    // start of the name only.
    std::vector<std::string> out;
    for (EffectEntry const& e : effectEntries())
        if (e.get && std::string(e.name).rfind("orvl_effect_stock_", 0) == 0)
            out.push_back(e.name);
    return out;
}

inline EffectDef const* entryDef(std::string const& entry) {
    // Returns null for an unknown name and also for an entry whose get is null, so the caller has
    // to test the result.
    for (EffectEntry const& e : effectEntries())
        if (e.get && entry == e.name)
            return e.get();
    return nullptr;
}

}  // namespace orvl::fx::test
