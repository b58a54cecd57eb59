/*
 * Turns the slices of one sample into single-layer drum pads. ConvertNav holds the choices and
 * decides which rows exist; the drawing, the pad lights and the conversion read the same padCount
 * and startSlice, so what is shown for an existing program is what gets written. The screen feeds
 * the encoder, name keys and pads into that model, and the project's programs stay as they are
 * until convert runs. The sample is kept by id and looked up again for each draw and for the
 * conversion, since it may be gone by then.
 */
#include "screens/sample/ConvertScreen.h"

#include <algorithm>
#include <memory>

#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/browse/SaveName.h"
#include "screens/sample/SampleScreen.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Overlay.h"
#include "ui/Page.h"

namespace orvl {

namespace {

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char raised(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char const* kDash = "\xe2\x80\x93";  // the en dash between a range's ends

}  // namespace

// --- the model ------------------------------------------------------------------------------------------

ConvertNav::ConvertNav(Project const& project, Sample const* sample, int selectedSlice)
    : name(project.uniqueProgramName(sample ? sample->name : std::string()), false, kWidth, nameCharset()) {
    // The drum programs are listed once, when the screen opens. Both lists grow together, so
    // target k stands for entry k - 1 in each.
    for (Program const& p : project.programs) {
        if (p.type != ProgramType::Drum)
            continue;
        programNames.push_back(p.name);
        programIds.push_back(p.id);
    }
    // At least 1 even for a sample without slices, so the clamps below and in the encoder have a
    // valid range; at most 128, one for each pad.
    sliceCount = sample ? std::clamp(static_cast<int>(sample->slices.size()), 1, 128) : 1;
    last = sliceCount - 1;
    first = std::clamp(selectedSlice, 0, sliceCount - 1);
}

// Returns row ids in display order, not positions. focus is a position in this list, so focus 2 is
// the name (id 1) for a new program but the slice mode (id 2) for an existing one. drawConvert has
// to add its rows with the same ids in the same order.
std::vector<int> ConvertNav::rows() const {
    if (newProgram())
        return {0, 8, 1, 7, 9};
    if (mode == 1)
        return {0, 8, 2, 3, 6, 7};
    if (mode == 2)
        return {0, 8, 2, 4, 5, 6, 7};
    return {0, 8, 2, 6, 7};
}

int ConvertNav::row() const {
    std::vector<int> const r = rows();
    return r[static_cast<std::size_t>(std::clamp(focus, 0, static_cast<int>(r.size()) - 1))];
}

void ConvertNav::shiftEncoder(int delta) {
    focus = std::clamp(focus + delta, 0, static_cast<int>(rows().size()) - 1);
}

void ConvertNav::encoder(int delta) {
    if (delta == 0)
        return;
    switch (row()) {
        case 0: target = std::clamp(target + delta, 0, static_cast<int>(programIds.size())); break;
        case 8: type = delta > 0; break;
        case 1: {
            std::string const& set = nameCharset();
            // A typed character still pending counts before the one in the text. The search uses
            // lower case, so a capital steps on from its small letter's place, and a character
            // outside the set starts from index 0. The ends stop; they do not wrap.
            char const from = name.typed != 0 ? name.typed : name.text[static_cast<std::size_t>(name.cursor)];
            std::size_t const at = set.find(lowered(from));
            int const index = at == std::string::npos ? 0 : static_cast<int>(at);
            name.put(set[static_cast<std::size_t>(std::clamp(index + delta, 0, static_cast<int>(set.size()) - 1))]);
            break;
        }
        case 2:
            mode = std::clamp(mode + delta, 0, 2);
            // One moves first without regard to last, so first may have passed it. Opening the
            // range to the final slice restores first <= last, which the two range rows then keep:
            // with 16 slices, first 5 and last 3 become 5 and 15.
            if (mode == 2 && first >= last)
                last = sliceCount - 1;
            break;
        case 3: first = std::clamp(first + delta, 0, sliceCount - 1); break;
        case 4: first = std::clamp(first + delta, 0, std::min(last, sliceCount - 1)); break;
        case 5: last = std::min(sliceCount - 1, std::max(first, last + delta)); break;
        case 6: firstPad = std::clamp(firstPad + delta, 0, 127); break;
        case 7: play = delta > 0 ? 2 : 0; break;
        case 9: assign = !assign; break;
        default: break;
    }
    // TO and SLICES are the rows that change the list, and each keeps its position in the lists
    // that hold it, so the cursor stays on the row being turned.
    focus = std::clamp(focus, 0, static_cast<int>(rows().size()) - 1);
}

int ConvertNav::startSlice() const {
    // All starts at slice 0 whatever first holds; first keeps its value for the other two modes.
    if (mode == 0)
        return 0;
    return std::clamp(first, 0, sliceCount - 1);
}

int ConvertNav::padCount() const {
    // Never lets the run pass pad index 127: from pad index 120, 16 slices fill only 8 pads. A
    // range counts both ends, so first 2 and last 5 give 4 pads.
    int const room = 128 - firstPad;
    if (mode == 0)
        return std::min(room, sliceCount);
    if (mode == 1)
        return 1;
    int const start = startSlice();
    return std::min(room, std::max(1, std::min(last, sliceCount - 1) - start + 1));
}

// --- texts and drawing ------------------------------------------------------------------------------------

juce::String convertNewPadsText(ConvertNav const& nav, Sample const& sample) {
    int const k = static_cast<int>(sample.slices.size());
    // Without Pad Parameters a new program gets all 128 pads, however few slices the sample has;
    // convert uses the same count.
    if (!nav.type || k >= 128)
        return utf8(std::string("All 128 (slices 1") + kDash + "128)");
    if (k == 0)
        return "None";
    if (k == 1)
        return utf8(padName(0) + " (slice 1)");
    return utf8(padName(0) + kDash + padName(k - 1) + " (slices 1" + kDash + std::to_string(k) + ")");
}

namespace {

std::string existingPadsText(ConvertNav const& nav) {
    int const n = nav.padCount();
    // Slices are numbered from 0 inside and from 1 on screen.
    int const s = nav.startSlice() + 1;
    if (n == 1)
        return padName(nav.firstPad) + " (slice " + std::to_string(s) + ")";
    return padName(nav.firstPad) + kDash + padName(nav.firstPad + n - 1) + " (slices " + std::to_string(s) + kDash +
           std::to_string(s + n - 1) + ")";
}

}  // namespace

void drawConvert(juce::Graphics& g, ConvertNav const& nav, Sample const& sample, std::string const& trackName, int w,
                 int h, bool) {
    std::vector<SettingRow> rows;
    std::vector<int> ids;
    // ids runs parallel to rows. An id of -1 marks a row that only informs and cannot take the
    // focus; id 1, the name, is drawn by the cell callback further down.
    auto addRow = [&](std::string label, std::string value, int id) {
        SettingRow r;
        r.label = std::move(label);
        r.value = std::move(value);
        r.info = id < 0;
        r.custom = id == 1;
        rows.push_back(std::move(r));
        ids.push_back(id);
    };
    bool const fresh = nav.newProgram();
    addRow("TO", fresh ? "New Program" : nav.programNames[static_cast<std::size_t>(nav.target - 1)], 0);
    addRow("TYPE", nav.type ? "Pad Parameters" : "Non-Destructive", 8);
    if (fresh) {
        addRow("NAME", "", 1);
        addRow("PADS", convertNewPadsText(nav, sample).toStdString(), -1);
    } else {
        static char const* const kModes[] = {"All", "One", "Range"};
        addRow("SLICES", kModes[std::clamp(nav.mode, 0, 2)], 2);
        if (nav.mode == 1) {
            addRow("SLICE", std::to_string(nav.first + 1) + " of " + std::to_string(nav.sliceCount), 3);
        } else if (nav.mode == 2) {
            addRow("FIRST SLICE", std::to_string(nav.first + 1), 4);
            addRow("LAST SLICE", std::to_string(nav.last + 1), 5);
        }
        addRow("FIRST PAD", padName(nav.firstPad), 6);
        addRow("PADS", existingPadsText(nav), -1);
    }
    if (fresh || nav.mode != 2)
        addRow("VOICES", "Mono", -1);
    addRow("SAMPLE PLAY", nav.play == 2 ? "Note On" : "One Shot", 7);
    if (fresh)
        addRow("ASSIGN TO", nav.assign ? "This Track (" + trackName + ")" : "No Track", 9);
    int cursor = 0;
    // The focus skips the information rows but the drawn list includes them, so the cursor is
    // found by id. With One, focus 5 is SAMPLE PLAY, which is drawn at index 7, after PADS and
    // VOICES.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == nav.row())
            cursor = static_cast<int>(i);
    std::array<SoftKey, 3> keys;
    keys[0].text = "CANCEL";
    keys[2].text = "DO IT";
    // Dimming is only the look of the key; convert itself also refuses an empty name.
    keys[2].dim = fresh && nav.name.trimmedName().empty();
    RowCell const cell = [&](int index, int y, int height, int width, FieldState state) {
        if (ids[static_cast<std::size_t>(index)] == 1)
            drawNameRow(g, nav.name, state, "NAME", y, height, width);
    };
    page::drawListPage(g, w, h, keys, "CONVERT TO PROGRAM", rows, cursor, false, cell, h, -1);
}

// --- the screen -------------------------------------------------------------------------------------------

ConvertScreenA::ConvertScreenA(ScreenHost& host, SampleScreenA& owner)
    : nav(host.project(), owner.nav.sample(), owner.nav.slice), host_(host), owner_(owner),
      sampleId_(owner.nav.sampleId) {}

void ConvertScreenA::flipNameCase() {
    if (nav.row() != 1)
        return;
    // Flips the shared capitals setting, then gives the character under the cursor that case and
    // steps right, so repeated presses alternate the case along the name. The cursor stops on the
    // last place.
    nameCaps() = !nameCaps();
    char& c = nav.name.text[static_cast<std::size_t>(nav.name.cursor)];
    c = nameCaps() ? raised(c) : lowered(c);
    nav.name.cursor = std::min(nav.name.cursor + 1, ConvertNav::kWidth - 1);
    nav.name.typed = 0;
}

void ConvertScreenA::eraseName(bool all) {
    if (nav.row() != 1)
        return;
    std::string& t = nav.name.text;
    if (all) {
        t.assign(ConvertNav::kWidth, ' ');
        nav.name.cursor = 0;
    } else {
        // The space added at the end keeps the text at its full width, so the cursor remains a
        // valid index.
        t.erase(static_cast<std::size_t>(nav.name.cursor), 1);
        t.push_back(' ');
    }
    nav.name.typed = 0;
}

NameFieldSpec ConvertScreenA::nameField() {
    NameFieldSpec field;
    if (nav.row() != 1)
        return field;
    field.title = "Program Name";
    field.text = nav.name.trimmedName();
    field.maxLength = ConvertNav::kWidth;
    field.charset = &nameCharset();
    // Rebuilds the whole name model from the typed text. The callback holds this screen by
    // pointer, so it must not run after the screen is gone.
    field.onDone = [this](std::string const& typed) {
        nav.name = ProjectSaveNav(typed, false, ConvertNav::kWidth, nameCharset());
    };
    return field;
}

void ConvertScreenA::softKey(int key, bool) {
    host_.setEditing(false);
    if (key == 0)
        host_.popScreen();
    else if (key == 2)
        convert();
}

void ConvertScreenA::pad(int n) {
    // A new program is filled from its first pad, so there is no first pad to choose.
    if (nav.newProgram())
        return;
    int bank = 0;
    {
        // The hold covers just the read of the bank. Pad 3 in bank 2 becomes pad index 35.
        ScreenHost::UiHold hold(host_);
        bank = host_.padBank();
    }
    nav.firstPad = std::clamp(n + 16 * bank, 0, 127);
}

// Shows where an existing program would be overwritten: orange for pads in the run that already
// have layers, bright blue for empty pads in the run, dim blue for filled pads outside it. For a
// new program it returns false and leaves the lights untouched.
bool ConvertScreenA::padLeds(std::array<PadColor, 16>& leds, int bank) const {
    if (nav.newProgram())
        return false;
    Program const* program = host_.project().findProgram(nav.programIds[static_cast<std::size_t>(nav.target - 1)]);
    int const n = nav.padCount();
    for (int k = 0; k < 16; ++k) {
        int const pad = 16 * bank + k;
        bool const full = program && pad >= 0 && pad < Program::kPads &&
                          !program->pads[static_cast<std::size_t>(pad)].layers.empty();
        bool const inRun = pad >= nav.firstPad && pad < nav.firstPad + n;
        PadColor& c = leds[static_cast<std::size_t>(k)];
        if (inRun)
            c = full ? PadColor{255, 119, 0} : PadColor{0, 90, 255};
        else
            c = full ? PadColor{0, 36, 102} : PadColor{};
    }
    return true;
}

void ConvertScreenA::draw(juce::Graphics& g, int w, int h, bool, bool shift) {
    Sample const* s = host_.project().findSample(sampleId_);
    if (!s)
        return;
    // This name stays when there is no current sequence or the track number is outside it.
    std::string track = "None";
    {
        ScreenHost::UiHold hold(host_);
        if (Sequence const* seq = host_.project().findSequence(host_.currentSequenceId())) {
            int const t = host_.currentTrack();
            if (t >= 0 && static_cast<std::size_t>(t) < seq->tracks.size())
                track = seq->tracks[static_cast<std::size_t>(t)].name;
        }
    }
    drawConvert(g, nav, *s, track, w, h, shift);
}

namespace {

Layer sliceLayer(Sample const& sample, bool padParameters, int slice, std::uint64_t frames) {
    Layer l;
    l.sample = sample.id;
    // With Pad Parameters the layer takes its own copy of the slice's region and sliceN becomes
    // -2. Otherwise, or when the sample has no such slice, the region stays at its defaults and
    // sliceN carries the slice index: a sample without slices still gives a layer with index 0.
    bool const own = padParameters && slice < static_cast<int>(sample.slices.size());
    PlayRegion const r = own ? sliceRegion(sample, slice, frames) : PlayRegion{};
    l.sliceStart = r.start;
    l.sliceEnd = r.end;
    l.sliceLoopStart = r.loopStart;
    l.lm = r.loopMode;
    l.shape = r.shape;
    l.sliceN = static_cast<std::int16_t>(own ? -2 : slice);
    l.semitone = 0;
    l.cents = 0;
    l.gain = 1.0f;
    l.pan = 0.0f;
    l.velLow = 0;
    l.velHigh = 127;
    l.rev = false;
    l.root = -1;
    l.ktrk = true;
    l.slicePts.clear();
    return l;
}

void fillPad(Pad& pad, Layer layer, Sample const& sample, std::uint8_t play) {
    // Replaces all layers of the pad, not just the first. The pad's tempo changes only when the
    // sample's is above 20; otherwise the old value stays.
    pad.layers = {std::move(layer)};
    pad.trig = play;
    pad.polyphony = 1;
    if (sample.bpm > 20.0)
        pad.sampleBpm = sample.bpm;
}

}  // namespace

void ConvertScreenA::convert() {
    Project& project = host_.project();
    Sample const* found = project.findSample(sampleId_);
    if (!found)
        return;
    // A copy, so the loops below do not depend on a pointer into the project while programs are
    // added or changed.
    Sample const sample = *found;
    std::uint64_t const frames = host_.pool().frames(sampleId_);
    if (nav.newProgram()) {
        std::string const name = nav.name.trimmedName();
        if (name.empty())
            return;
        // An empty or taken name leaves the screen open and the project unchanged, so another can
        // be entered.
        if (project.programNameTaken(name)) {
            host_.showMessage("CONVERT", "Name already in use.");
            return;
        }
        Program& program = project.addProgram(name, ProgramType::Drum);
        int const count = nav.type ? std::min(static_cast<int>(sample.slices.size()), 128) : 128;
        for (int i = 0; i < count; ++i)
            fillPad(program.pads[static_cast<std::size_t>(i)], sliceLayer(sample, nav.type, i, frames), sample,
                    nav.play);
        std::uint32_t const id = program.id;
        // Without an armed track the program is still created, just not assigned.
        if (nav.assign)
            if (Track* t = host_.armedTrack())
                t->program = id;
        host_.markEdited();
        host_.popScreen();
        return;
    }
    // Looked up by id, since the program may have gone after the list was made; then nothing
    // changes and the screen stays.
    Program* program = project.findProgram(nav.programIds[static_cast<std::size_t>(nav.target - 1)]);
    if (!program)
        return;
    int const n = nav.padCount();
    int const start = nav.startSlice();
    // padCount has already cut the run to the room left, so firstPad + i stays below 128. Pads
    // outside the run keep their layers.
    for (int i = 0; i < n; ++i)
        fillPad(program->pads[static_cast<std::size_t>(nav.firstPad + i)],
                sliceLayer(sample, nav.type, start + i, frames), sample, nav.play);
    // Marked before the pop, which comes last because it takes this screen off the stack.
    host_.markEdited();
    host_.popScreen();
}

void addConvert(ScreenRegistry& registry) {
    registry.set(ScreenId::convert, [](ScreenHost& host, OpenArgs const&) {
        // Opens only over a sample editor that has a sample, because the constructor reads the
        // sample, slice and id from it.
        auto* owner = dynamic_cast<SampleScreenA*>(host.baseScreen(ScreenId::sampleEdit));
        if (!owner || !owner->nav.sample())
            return;
        host.pushScreen(std::make_unique<ConvertScreenA>(host, *owner));
        host.setEditing(false);
    });
}

}  // namespace orvl
