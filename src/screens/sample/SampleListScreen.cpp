/*
 * Shows the project's samples in name order and acts on the one at the focus index. The index is a
 * position in that order, not an id, so an action takes the sample's id at once, looks the sample
 * up again when a name or confirm window reports back, and then repairs the focus. Changes go to
 * the project and, where audio is concerned, to the pool, followed by markEdited. Auditions and
 * the choice of a sample pass through the owning sample editor, which must outlive this screen.
 */
#include "screens/sample/SampleListScreen.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/RenameScreen.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/LoadSampleScreen.h"
#include "screens/sample/SampleScreen.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/NameField.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

constexpr int kMaxName = 251;
// How long PREVIEW must be held, in milliseconds, for its release to end the audition.
constexpr std::uint32_t kHoldMs = 500;

// Every layer of every program: the 128 drum pads and the keygroups.
template <class Project_, class F>
void eachLayer(Project_& project, F f) {
    // The project type is a template parameter, so a const project hands f const layers. Both
    // lists are walked whatever the program's type, so a layer in the list its type does not use
    // still counts as playing its sample.
    for (auto& program : project.programs) {
        for (auto& pad : program.pads)
            for (auto& layer : pad.layers)
                f(layer);
        for (auto& pad : program.keygroups)
            for (auto& layer : pad.layers)
                f(layer);
    }
}

// Both words bring their own leading space, and 0 takes the plural: 1 gives "1 unused sample", 0
// gives "0 unused samples".
std::string countText(std::size_t n, char const* one, char const* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

SampleListScreenA::SampleListScreenA(ScreenHost& host, SampleScreenA& o, int f) : owner(o), focus(f), host_(host) {
    clampFocus();
}

// Ids in use are gathered first, then the samples are tested against them, which avoids a walk
// through the programs for each sample.
std::vector<std::uint32_t> SampleListScreenA::unusedSamples(Project const& project) {
    std::set<std::uint32_t> used;
    eachLayer(project, [&](Layer const& l) { used.insert(l.sample); });
    std::vector<std::uint32_t> ids;
    for (Sample const& s : project.samples)
        if (!used.count(s.id))
            ids.push_back(s.id);
    return ids;
}

int SampleListScreenA::layersPlaying(Project const& project, std::uint32_t sampleId) {
    int n = 0;
    eachLayer(project, [&](Layer const& l) { n += l.sample == sampleId ? 1 : 0; });
    return n;
}

// The pointer leads into the project's own samples, so it must not be kept across a change to
// them; the deferred actions capture the id instead.
Sample const* SampleListScreenA::focused() const {
    std::vector<Sample const*> const list = host_.project().samplesByName();
    if (focus < 0 || focus >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(focus)];
}

// The inner max keeps the upper bound from falling below the lower one. An empty project gives
// focus 0, for which focused() returns null.
void SampleListScreenA::clampFocus() {
    int const count = static_cast<int>(host_.project().samples.size());
    focus = std::clamp(focus, 0, std::max(0, count - 1));
}

// Needed after a rename or copy, as the new name can move the sample to another place in the
// order. An id that is not found leaves the focus on the first row.
void SampleListScreenA::focusOn(std::uint32_t id) {
    std::vector<Sample const*> const list = host_.project().samplesByName();
    focus = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == id)
            focus = static_cast<int>(i);
}

void SampleListScreenA::encoder(int delta) {
    focus += delta;
    clampFocus();
}

// Picking also changes the pad layer when the editor is bound to one; with an empty list the push
// just closes the screen.
void SampleListScreenA::push() {
    Sample const* s = focused();
    if (!s) {
        host_.popScreen();
        return;
    }
    std::uint32_t const id = s->id;
    SampleEditNav& nav = owner.nav;
    Project& project = host_.project();
    if (nav.programId != 0 && nav.pad >= 0 && nav.layer >= 0) {
        // The pad number is checked against the program's own kind of list before findPad is
        // asked: the keygroup count, or 127 for the other types.
        Program const* program = project.findProgram(nav.programId);
        bool const inProgram = program && (program->type == ProgramType::Keygroup
                                               ? nav.pad < static_cast<int>(program->keygroups.size())
                                               : nav.pad <= 127);
        Pad* pad = inProgram ? project.findPad(nav.programId, nav.pad) : nullptr;
        if (pad && nav.layer < static_cast<int>(pad->layers.size())) {
            // pointLayerAt works from a copy, so it does not depend on the entry in the project.
            Sample const copy = *s;
            pointLayerAt(pad->layers[static_cast<std::size_t>(nav.layer)], copy);
            // Only the first layer sets the pad's tempo, and only from a sample tempo above 20:
            // 120 is taken over, 20 or 0 leaves the pad as it was.
            if (nav.layer == 0 && copy.bpm > 20.0)
                pad->sampleBpm = copy.bpm;
            host_.markEdited();
        }
    }
    // The editor is switched before this screen is popped, and popping comes last because nothing
    // of this screen is used after it.
    owner.showSample(id);
    host_.popScreen();
}

bool SampleListScreenA::pushLong() {
    Sample const* s = focused();
    if (!s)
        return true;
    std::uint32_t const id = s->id;
    // The sample's own id is left out of the comparison, so keeping the name, or one that sameName
    // treats as equal, is not refused.
    auto check = [&h = host_, id](std::string const& name) -> std::string {
        for (Sample const& other : h.project().samples)
            if (other.id != id && sameName(other.name, name))
                return "Name already in use.";
        return {};
    };
    // Runs later, from the name screen, so the sample is found again by id and a missing one ends
    // the action. It uses this screen too, which must stay on the stack below.
    auto action = [this, &h = host_, id](std::string const& name) {
        ScreenHost::UiHold hold(h);
        Sample* target = h.project().findSample(id);
        if (!target)
            return;
        target->name = name;
        h.markEdited();
        focusOn(id);
    };
    host_.pushScreen(std::make_unique<RenameScreenA>(host_, host_, "Rename Sample", s->name, action, nameCharset(),
                                                     check, kMaxName));
    host_.setEditing(false);
    return true;
}

void SampleListScreenA::softKey(int key, bool shift) {
    host_.setEditing(false);
    if (shift) {
        if (key == 1)
            purge();
        else if (key == 2)
            remove();
        return;
    }
    if (key == 0)
        host_.popScreen();
    else if (key == 1)
        preview();
    else if (key == 2)
        copy();
}

void SampleListScreenA::softKeyUp(int key) {
    if (key != 1)
        return;
    SampleEditCalls* const c = owner.calls();
    // PREVIEW works as a tap or a hold: let go after 200 ms, the sample plays on; after 700 ms, it
    // stops with the release.
    if (host_.millis() - host_.softKeyDownMs(1) >= kHoldMs && c)
        c->stopAudition();
}

void SampleListScreenA::preview() {
    Sample const* s = focused();
    if (!s)
        return;
    SampleEditCalls* const c = owner.calls();
    // Pressing PREVIEW on the sample already sounding stops it; on another sample it starts that
    // one.
    if (host_.status().auditionSampleId == s->id) {
        if (c)
            c->stopAudition();
        return;
    }
    // The volume setting is a percentage, squared to give the gain: 100 gives 1.0, 50 gives 0.5 *
    // 0.5 = 0.25.
    float const v = static_cast<float>(host_.browserSettings().previewVolume) / 100.0f;
    if (c)
        c->audition(s->id, 0, 0, -1, v * v);
}

void SampleListScreenA::copy() {
    Sample const* s = focused();
    if (!s)
        return;
    std::uint32_t const source = s->id;
    // Here the source's own name counts as taken as well, since the copy becomes a second sample
    // beside it.
    auto check = [&h = host_](std::string const& name) -> std::string {
        for (Sample const& other : h.project().samples)
            if (sameName(other.name, name))
                return "Name already in use.";
        return {};
    };
    auto action = [this, &h = host_, source](std::string const& name) {
        ScreenHost::UiHold hold(h);
        Project& project = h.project();
        Sample const* from = project.findSample(source);
        if (!from)
            return;
        Sample copy = *from;
        copy.id = project.newId();
        copy.name = name;
        // The id is saved before the copy is moved away. Once push_back has run, from may dangle
        // because the list can reallocate, so the audio is fetched by the source id.
        std::uint32_t const id = copy.id;
        project.samples.push_back(std::move(copy));
        // The new id is given the source's shared audio, without duplicating the sound data here.
        // If the pool has none, the project entry is still made.
        if (std::shared_ptr<SampleAudio const> audio = h.pool().share(source))
            h.pool().put(id, std::move(audio));
        h.markEdited();
        focusOn(id);
    };
    host_.pushScreen(std::make_unique<RenameScreenA>(host_, host_, "Copy Sample",
                                                     uniqueSampleName(host_.project(), s->name), action, nameCharset(),
                                                     check, kMaxName));
    host_.setEditing(false);
}

void SampleListScreenA::remove() {
    Sample const* s = focused();
    if (!s)
        return;
    std::uint32_t const id = s->id;
    std::string const name = s->name;
    int const n = layersPlaying(host_.project(), id);
    std::string text = "Delete " + name + "?";
    if (n == 1)
        text += " 1 pad plays it.";
    else if (n > 1)
        text.append(" ").append(std::to_string(n)).append(" pads play it.");
    OverlayModel m = makeConfirm("DELETE SAMPLE", text, "DO IT");
    m.fields.front().key.assign(1, 'l');
    m.setFocusFirst();
    // Nothing is deleted until the window calls back. By then s may no longer be valid, which is
    // why id and name are captured by value.
    host_.openOverlay(std::move(m), [this, id, name, &h = host_](OverlayModel const&) {
        Project& project = h.project();
        for (Program& program : project.programs) {
            // Layers go before the sample, so no layer is left naming an id that has been removed.
            // The pads themselves stay, with their other layers closing up.
            auto strip = [id](Pad& pad) {
                std::erase_if(pad.layers, [id](Layer const& l) { return l.sample == id; });
            };
            for (Pad& pad : program.pads)
                strip(pad);
            for (Pad& pad : program.keygroups)
                strip(pad);
        }
        std::erase_if(project.samples, [id](Sample const& x) { return x.id == id; });
        h.pool().erase(id);
        h.markEdited();
        // With five samples and the focus on the last, index 4, the deletion leaves four and the
        // focus moves to 3.
        clampFocus();
        h.notify("Sample deleted", name);
    });
}

void SampleListScreenA::purge() {
    std::vector<std::uint32_t> const ids = unusedSamples(host_.project());
    if (ids.empty()) {
        host_.showMessage("PURGE", "There are no unused samples in this project.");
        return;
    }
    std::size_t const n = ids.size();
    OverlayModel m = makeConfirm("PURGE", "Purge " + countText(n, " unused sample?", " unused samples?"), "DO IT");
    m.fields.front().key.assign(1, 'l');
    m.setFocusFirst();
    // The callback removes the ids gathered when the window opened, so the number in the question
    // and in the notice is the same. No layers are stripped, as these samples were chosen for
    // having none.
    host_.openOverlay(std::move(m), [this, ids, &h = host_](OverlayModel const&) {
        Project& project = h.project();
        for (std::uint32_t id : ids) {
            std::erase_if(project.samples, [id](Sample const& x) { return x.id == id; });
            h.pool().erase(id);
        }
        h.markEdited();
        clampFocus();
        std::size_t const count = ids.size();
        h.notify(count == 1 ? "Sample purged" : "Samples purged",
                 countText(count, " unused sample", " unused samples"));
    });
}

void SampleListScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    Theme const& t = theme();
    g.fillAll(t.base);
    std::vector<Sample const*> const list = host_.project().samplesByName();
    int const count = static_cast<int>(list.size());
    bool const any = count > 0;
    if (shift)
        sedraw::softKeys(g, w, "", "PURGE", any ? "DELETE" : "", 0, -1);
    else
        sedraw::softKeys(g, w, "CANCEL", any ? "PREVIEW" : "", any ? "COPY" : "", 0, -1);
    g.setColour(t.text);
    g.setFont(juce::Font(kFontValue));
    g.drawText("Sample Select", 8, 28, w - 16, 26, juce::Justification::centredLeft, false);
    // Rows are 30 high and start at y 54. For a height of 240, 134 / 30 gives 4 rows, and the
    // focus is kept 134 / 60 = 2 rows below the first. With 10 samples and focus 5 the list starts
    // at 3; at focus 9 it is held at 6, so the last page stays full.
    int const visible = (h - 106) / 30;
    int const first = std::clamp(focus - (h - 106) / 60, 0, std::max(0, count - visible));
    for (int r = 0; r < visible && first + r < count; ++r) {
        int const i = first + r;
        int const y = 54 + 30 * r;
        bool const on = i == focus;
        if (on) {
            g.setColour(t.shade.withAlpha(0.22f));
            g.fillRect(0, y, w, 30);
            g.setColour(t.accent);
            g.fillRect(0, y, 4, 30);
        }
        g.setColour(on ? t.accent : t.text);
        fitTextResized(g, juce::String(juce::CharPointer_UTF8(list[static_cast<std::size_t>(i)]->name.c_str())), 12,
                       y, w - 20, 30, juce::Justification::centredLeft, juce::Font(kFontValue));
    }
    // The bar appears only when some samples do not fit.
    if (visible > 0 && visible < count)
        drawScrollBar(g, w - 3, 54, visible * 30, count, visible, first);
}

// The list needs the editor as its owner, so without one nothing opens. The position passed in
// needs no check here, since the constructor clamps it.
void addSampleList(ScreenRegistry& registry) {
    registry.set(ScreenId::sampleList, [](ScreenHost& host, OpenArgs const& args) {
        auto* owner = dynamic_cast<SampleScreenA*>(host.baseScreen(ScreenId::sampleEdit));
        if (!owner)
            return;
        host.pushScreen(std::make_unique<SampleListScreenA>(host, *owner, args.value));
        host.setEditing(false);
    });
}

}  // namespace orvl
