/*
 * Lists the processes, turns the selected one into the rows and texts of the page, and works out
 * result names and how sample points move. The row picks an entry, the entry and its settings
 * decide what fields() returns, and focusIndex picks from that list, so changing a setting can
 * change which rows exist. Settings are kept in slots by plug-in id and survive a change of row.
 * No audio is processed here; the screen runs the job and then asks for a name and a point map.
 */
#include "screens/sample/ProcessNav.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "model/Project.h"
#include "plugins/FxCatalog.h"
#include "screens/PadParams.h"
#include "ui/Dialog.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

constexpr int kNameWidth = 251;

ProjectSaveNav nameModel(std::string const& text) { return ProjectSaveNav(text, false, kNameWidth, nameCharset()); }

// An empty list gives 0, which is not a valid index there, so entry() tests for that case first.
int clampIndex(int i, std::size_t n) { return n ? std::clamp(i, 0, int(n) - 1) : 0; }

// The stems in the order the page shows them: Drums, Bass, Vocals, Other.
constexpr int kShownStems[4] = {1, 2, 0, 3};

}  // namespace

std::string stemName(int stem) {
    static char const* const names[4] = {"Vocals", "Drums", "Bass", "Other"};
    return stem >= 0 && stem < 4 ? names[stem] : "";
}

// A slice gets only the plug-ins that forSliceId() accepts, and none of the entries without a
// plug-in. Entries hold bare pointers into the catalogue, which must outlive this model.
ProcessNav::ProcessNav(bool slice) : name(nameModel("")), forSlice(slice) {
    for (auto const& p : FxCatalog::get().processes)
        if (!slice || forSliceId(p->id))
            entries.push_back({p.get(), 0, p->name});
    if (!slice) {
        entries.push_back({nullptr, 1, "Separate Stems"});
        entries.push_back({nullptr, 2, "Remove Stems"});
        entries.push_back({nullptr, 3, "Bass Tone Extractor"});
    }
}

// With no entries this is a blank entry of kind 0 without a plug-in, so code that finds kind 0
// must still test the plug-in pointer.
ProcessNav::Entry const& ProcessNav::entry() const {
    static Entry const empty;
    return entries.empty() ? empty : entries[std::size_t(clampIndex(row, entries.size()))];
}

bool ProcessNav::isStems() const { return entry().kind == 1 || entry().kind == 2; }

// Creates the settings on first use. The const methods go through slotCopy() instead, which leaves
// the map alone and starts from defaults when nothing is stored.
FxSlot& ProcessNav::slot() {
    FxPlugin const* p = entry().plugin;
    FxSlot& s = slots[p ? p->id : std::string()];
    if (p)
        s.id = p->id;
    return s;
}

FxSlot ProcessNav::slotCopy() const {
    FxPlugin const* p = entry().plugin;
    auto it = slots.find(p ? p->id : std::string());
    FxSlot s = it == slots.end() ? FxSlot{} : it->second;
    if (p)
        s.id = p->id;
    return s;
}

double ProcessNav::value(std::uint32_t param) const {
    FxPlugin const* p = entry().plugin;
    return p ? p->value(slotCopy(), param) : 0.0;
}

// The flags can depend on the current parameter values, so a result kept from before a change may
// be out of date.
std::uint32_t ProcessNav::flags() const {
    FxPlugin const* p = entry().plugin;
    return p ? processFlags(*p, slotCopy()) : 0;
}

bool ProcessNav::makesNewSample() const {
    Entry const& e = entry();
    return e.kind == 1 || e.kind == 3 || (e.kind == 0 && e.plugin && (flags() & ORVL_PROCESS_ALWAYS_NEW));
}

// The order here is the order in which the focus moves. Remove Stems runs on past its stem rows to
// the RESULT row: with New Sample it gives kinds 0, 9 to 13, 2 and 8, and with Replace the name
// row 8 drops out.
std::vector<PField> ProcessNav::fields() const {
    std::vector<PField> out{{0, 0}};
    Entry const& e = entry();
    if (e.kind == 3) {
        for (int k : {3, 4, 5, 6, 7, 8})
            out.push_back({k, 0});
        return out;
    }
    if (e.kind == 1 || e.kind == 2) {
        for (int k : {9, 10, 11, 12, 13})
            out.push_back({k, 0});
        if (e.kind == 1) {
            out.push_back({14, 0});
            out.push_back({8, 0});
            return out;
        }
    }
    std::uint32_t const f = flags();
    if (e.kind == 0 && e.plugin) {
        FxSlot const s = slotCopy();
        for (FxParam const& p : e.plugin->params)
            if (processParamShown(*e.plugin, p.id, s))
                out.push_back({1, p.id});
    }
    bool const alwaysNew = e.plugin && (f & ORVL_PROCESS_ALWAYS_NEW);
    if (!alwaysNew)
        out.push_back({2, 0});
    // A replaced sample keeps its name.
    bool const keepsName = replace && (e.kind == 2 || !e.plugin || !alwaysNew);
    if (!keepsName)
        out.push_back({8, 0});
    return out;
}

// The list can get shorter when a parameter is hidden or RESULT changes, so the stored index is
// clamped on each read. Kind 0 is always present, so there is a row to return.
PField ProcessNav::focus() const {
    std::vector<PField> const f = fields();
    return f[std::size_t(clampIndex(focusIndex, f.size()))];
}

std::string ProcessNav::text(PField const& field) const {
    char buf[64];
    Entry const& e = entry();
    switch (field.kind) {
    case 0: return e.name;
    case 1: return e.plugin ? e.plugin->text(field.param, value(field.param), slotCopy()) : std::string();
    case 2: return replace ? "Replace" : "New Sample";
    case 3: std::snprintf(buf, sizeof buf, "%ld Hz", std::lround(cutoffHz)); return buf;
    case 4: return std::to_string(oscillations);
    case 5: {
        long long const starts = bassTone.startCount(oscillations);
        if (starts <= 0)
            return "None";
        // startCrossing counts from 0 but is shown from 1.
        std::snprintf(buf, sizeof buf, "%d of %lld", startCrossing + 1, starts);
        return buf;
    }
    case 6: {
        double const hz = bassTone.pitch(startCrossing, oscillations);
        // Written as a negation so that a NaN pitch also shows as a dash.
        if (!(hz > 0))
            return "-";
        std::snprintf(buf, sizeof buf, "%.1f Hz \xC2\xB7 %s", hz, BassTone::noteName(hz).c_str());
        return buf;
    }
    case 7: return bassPad < 0 ? "None" : padLabel(bassPad);
    case 8: return name.trimmedName();
    case 9: return model == 1 ? "Spleeter" : "Demucs";
    case 10:
    case 11:
    case 12:
    case 13: {
        // Kinds 10 to 13 are display positions, not stem numbers: kind 10 is position 0, which is
        // stem 1, Drums.
        int const stem = kShownStems[field.kind - 10];
        if (e.kind == 1)
            return separateStems[stem] ? "Yes" : "No";
        if (e.kind == 2)
            return removeStems[stem] ? "Remove" : "Keep";
        return "";
    }
    case 14: return stemsPad < 0 ? "None" : padLabel(stemsPad);
    default: return "";
    }
}

// Removed stems are named in display order, so "Loop" without Vocals and Bass becomes "Loop no
// Bass Vocals". Processes with several results keep the plain base because each result adds its
// own suffix later.
std::string ProcessNav::suggestedName(std::string const& base) const {
    Entry const& e = entry();
    if (e.kind == 3)
        return base + " Bass " + BassTone::noteName(bassTone.pitch(startCrossing, oscillations));
    if (e.kind == 1 || (e.kind == 0 && e.plugin && (flags() & ORVL_PROCESS_SEVERAL)))
        return base;
    if (e.kind == 2) {
        std::string n = base + " no";
        for (int stem : kShownStems)
            if (removeStems[stem]) {
                n += ' ';
                n += stemName(stem);
            }
        return n;
    }
    return base + " " + e.name;
}

void ProcessNav::refreshName(Project const& project, std::string const& base) {
    std::string n = suggestedName(base);
    Entry const& e = entry();
    // Stems and split results are made unique once their suffix is on.
    bool const suffixed = e.kind == 1 || (e.kind == 0 && e.plugin && (flags() & ORVL_PROCESS_SEVERAL));
    if (!suffixed)
        n = uniqueSampleName(project, n);
    if (!nameEdited)
        name = nameModel(n);
}

// The suffix goes on before the uniqueness test, since the full name is what must not clash. A
// blank name falls back to the suggestion.
std::string ProcessNav::finalName(Project const& project, std::string const& base,
                                  std::string const& suffix) const {
    std::string t = name.trimmedName();
    if (t.empty())
        t = suggestedName(base);
    return uniqueSampleName(project, t + suffix);
}

// The callback captures this, so the model must stay alive and in place for as long as the
// returned request can be used.
NameFieldSpec ProcessNav::nameRequest(bool busy) {
    if (busy || focus().kind != 8)
        return {};
    return {"Sample Name", name.trimmedName(), name.maxLength, name.allowed,
            [this](std::string const& typed) { enterName(typed); }};
}

void ProcessNav::enterName(std::string const& typed) {
    std::size_t const width = std::size_t(std::max(name.maxLength, 0));
    // The text is a fixed-width row of cells padded with spaces, so it is blanked to full width
    // before the typed characters go in.
    name.text.assign(width, ' ');
    setNameText(name.text, typed, name.allowed ? *name.allowed : nameCharset());
    name.typed = 0;
    name.cursor = 0;
    nameEdited = true;
}

void ProcessNav::eraseName(bool all) {
    if (all) {
        name.text.assign(std::size_t(std::max(name.maxLength, 0)), ' ');
        name.cursor = 0;
        return;
    }
    if (name.cursor >= 0 && std::size_t(name.cursor) < name.text.size()) {
        // The rest moves one cell left and a space fills the end, which keeps the width: "ABCD"
        // with the cursor on B becomes "ACD ".
        name.text.erase(std::size_t(name.cursor), 1);
        name.text.push_back(' ');
    }
}

void ProcessNav::flipNameCase() {
    bool const wasOn = nameCaps();
    // The caps state lives outside this model. The letter under the cursor follows the new state,
    // and the cursor then steps on, stopping at the last cell.
    nameCaps() = !wasOn;
    if (name.cursor >= 0 && std::size_t(name.cursor) < name.text.size()) {
        char& c = name.text[std::size_t(name.cursor)];
        if (wasOn && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (!wasOn && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    name.cursor = std::min(name.cursor + 1, std::max(int(name.text.size()) - 1, 0));
}

bool ProcessNav::forSliceId(std::string const& id) {
    static char const* const safe[] = {"extract", "silence",     "normalize", "gain",   "fade_in",
                                       "fade_out", "reverse",    "pitch_shift", "filter", "click_remove"};
    std::string const prefix = "orvelin.process.";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (id.rfind(prefix, 0) != 0)
        return false;
    std::string const rest = id.substr(prefix.size());
    return std::any_of(std::begin(safe), std::end(safe), [&](char const* s) { return rest == s; });
}

std::pair<std::uint64_t, std::uint64_t> processSliceRange(Sample const* sample, SampleAudio const* audio, int n) {
    if (!sample || !audio)
        return {0, 0};
    // The changed link is only passed to the call; the sample's own setting stays as it is.
    Sample::SliceLink const link =
        sample->sliceLink == Sample::SliceLink::Thru ? Sample::SliceLink::Lock : sample->sliceLink;
    return sample->slice(n, audio->frames(), link);
}

// The first two numbers are a range in the old sample and the next two are where it lies in the
// result. The tests run from the most specific case down: a map supplied by the process wins, then
// equal length, then a whole-sample change.
PointMap processPointMap(ProcessResult const& result, std::uint64_t s, std::uint64_t e, std::uint64_t total,
                         std::uint32_t flags, bool newSample) {
    if (result.hasMap)
        return result.map;
    std::uint64_t const ch = result.audio.channels;
    std::uint64_t const f = ch ? result.audio.data.size() / ch : 0;
    bool const rangeOnly = flags & ORVL_PROCESS_RESET_TRIM;
    if (!rangeOnly && f == total)
        return {0, f, 0, f, true};
    if (!rangeOnly && (flags & ORVL_PROCESS_WHOLE_SAMPLE))
        return {0, total, 0, f, true};
    if (!rangeOnly && !newSample) {
        // Clamping gives s1 <= e1 <= total, without which the unsigned sums below could wrap.
        std::uint64_t const s1 = std::min(s, total);
        std::uint64_t const e1 = std::min(std::max(e, s1), total);
        // The length change is put down to the processed range. With 1000 frames, range 200 to 400
        // and a result of 900, the range now ends at 900 + 400 - 1000 = 300. A result too short to
        // hold the parts outside the range leaves it empty at s1.
        std::uint64_t const afterEnd = total + s1 - e1 < f ? f + e1 - total : s1;
        return {s1, e1, s1, afterEnd, true};
    }
    // Here the result stands for the range alone, so 200 to 400 maps to 0 up to the result's
    // length.
    std::uint64_t const s2 = std::min(total, s);
    std::uint64_t const e2 = std::min(total, std::max(s2, e));
    return {s2, e2, 0, f, false};
}

}  // namespace orvl
