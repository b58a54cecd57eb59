/*
 * Edits a sample's tempo, key and root in an overlay model and touches the sample only on
 * confirmation. openTempoKeyScreen builds the rows, notes their opening values and pushes the
 * screen; encoder then changes the rows and draw renews the tempo text. The done callback finds
 * the sample by id and compares the tempo and key rows with their opening values to decide whether
 * to write them.
 */
#include "screens/sample/TempoKeyScreen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Detect.h"
#include "model/Project.h"
#include "screens/ScreenHost.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

OverlayField* row(OverlayModel& m, char const* key) {
    for (OverlayField& f : m.fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

}  // namespace

std::string tempoTenthsText(int tenths) {
    if (tenths <= TempoKeyScreenA::kNoTempo)
        return "?";
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

void TempoKeyScreenA::encoder(int steps) {
    if (steps == 0 || model.focus < 0 || model.focus >= static_cast<int>(model.fields.size()))
        return;
    OverlayField& f = model.fields[static_cast<std::size_t>(model.focus)];
    if (f.key == "bpm") {
        if (f.value <= kNoTempo) {
            if (steps > 0)
                f.value = 1200;
        } else {
            // The floor of 200 lies one above kNoTempo, so turning left stops at 20.0 and cannot
            // land on the "?" value.
            f.value = std::min(9990, std::max(200, f.value + steps));
        }
        return;
    }
    model.edit(steps);
    OverlayField* key = row(model, "key");
    OverlayField* root = row(model, "root");
    // Entries 1 to 12 and 13 to 24 share tonics, hence the modulo: entry 10 with root 64 gives 9 +
    // 60 = 69. In the top octave the sum can reach 131, so it is clamped to 127.
    if (f.key == "key" && key && root && key->index > 0)
        root->index = std::clamp((key->index - 1) % 12 + 12 * (root->index / 12), 0, 127);
}

void TempoKeyScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    // encoder changes only the number, so the shown text is rebuilt from it here.
    if (OverlayField* bpm = row(model, "bpm"))
        bpm->text = tempoTenthsText(bpm->value);
    ActionsScreenA::draw(g, w, h, shift, editing);
}

OverlayModel tempoKeyModel(Sample const& sample) {
    Sample const* s = &sample;
    OverlayModel m;
    m.title = "BPM / KEY";
    OverlayField bpm;
    bpm.key = "bpm";
    bpm.label = "BPM";
    bpm.kind = OverlayField::Kind::text;
    bpm.min = 200;
    bpm.max = 9990;
    // 120.04 becomes 1200, and a tempo of 15 is raised to 200; zero or less opens as "?".
    bpm.value = s->bpm > 0 ? static_cast<int>(std::clamp(std::lround(10.0 * s->bpm), 200L, 9990L))
                           : TempoKeyScreenA::kNoTempo;
    bpm.text = tempoTenthsText(bpm.value);
    std::vector<std::string> keys{"?"};
    for (int k = 0; k < 24; ++k)
        keys.push_back(detect::keyText(k));
    std::vector<std::string> notes;
    for (int n = 0; n < 128; ++n)
        notes.push_back(noteName(n));
    m.fields = {std::move(bpm), listRow("key", "Key", std::move(keys), s->key < 0 ? 0 : std::min(s->key, 23) + 1),
                listRow("root", "Root", std::move(notes), s->root)};
    m.setFocusFirst();
    return m;
}

void openTempoKeyScreen(ScreenHost& host, std::uint32_t sampleId) {
    Sample const* s = host.project().findSample(sampleId);
    if (!s || !host.pool().share(sampleId))
        return;
    OverlayModel m = tempoKeyModel(*s);
    // Rounding may have changed the tempo, so an untouched row must not be written back: a sample
    // at 120.04 keeps its value.
    int const bpm0 = m.fields[0].value;
    int const key0 = m.fields[1].index;
    auto done = [sampleId, bpm0, key0, &h = host](OverlayModel const& model) {
        ScreenHost::UiHold hold(h);
        if (!h.project().findSample(sampleId))
            return;
        int const tenths = model.intValue("bpm");
        int const entry = model.listIndex("key");
        int const note = model.listIndex("root");
        if (tenths != bpm0)
            setSampleTempoIn(h.project(), sampleId, tenths / 10.0);
        Sample* s = h.project().findSample(sampleId);
        // Undoes the shift of the rows: entry 0, "?", is stored as -1.
        if (entry != key0)
            s->key = entry - 1;
        s->root = std::clamp(note, 0, 127);
        h.markEdited();  // the App's soft-key step, named by this screen, records it
    };
    host.pushScreen(std::make_unique<TempoKeyScreenA>(host, std::move(m), std::move(done)));
    host.setEditing(false);
}

}  // namespace orvl
