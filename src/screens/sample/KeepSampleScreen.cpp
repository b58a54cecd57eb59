/*
 * Takes a finished recording through naming and preview to a sample in the project, or to nothing.
 * The number of marks picks the form: up to one mark offers a pad and a drum program, more than
 * one offers a way to spread the parts over a new program. The encoders change only nav and focus,
 * draw() shows them, and the project stays untouched until keep() reads them all at once. The
 * preview plays from a pool entry under kPreviewId, which has to be erased on the way out. Popping
 * the screen destroys it, so that comes last.
 */
#include "screens/sample/KeepSampleScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/sample/SampleScreen.h"
#include "ui/NameField.h"
#include "ui/Overlay.h"
#include "ui/Dialog.h"
#include "ui/Page.h"

namespace orvl {

Project const& KeepNav::emptyProject() {
    // LoadSampleNav stores a pointer to its project, so this one must live for the whole run. It
    // has no samples, so the keep screen's name field finds no name in use.
    static Project const none;
    return none;
}

// --- drawing ------------------------------------------------------------------------------------------------

void drawKeepSample(juce::Graphics& g, KeepNav const& nav, std::vector<SampleRecorder::Mark> const& marks,
                    std::string const& programName, int focus, int w, int h, bool editing) {
    LoadSampleView const v = nav.name.view();
    std::array<SoftKey, 3> keys;
    keys[0].text = "DISCARD";
    keys[1].text = "PREVIEW";
    keys[2].text = "KEEP";
    keys[2].dim = v.trimmed.empty();
    std::vector<SettingRow> rows;
    rows.push_back({"NAME", "", false, true});
    if (marks.size() > 1) {
        char const* const modes[] = {"Off", "Non-Destructive", "Pad Parameters"};
        rows.push_back({"NEW PROGRAM", modes[std::clamp(nav.newProgramMode, 0, 2)]});
    } else {
        // A take without marks has no pad, so pad becomes -1 and the row reads "Off" even while
        // nav.assign is true.
        int const pad = marks.empty() ? -1 : marks.front().value;
        rows.push_back({"ASSIGN TO", nav.assign && pad >= 0 && pad < 128 ? padName(pad) : std::string("Off")});
        rows.push_back({"PROGRAM", nav.assign ? programName : std::string("-")});
    }
    RowCell const cell = [&](int index, int y, int height, int width, FieldState state) {
        if (index == 0)
            page::drawNameRow(g, "NAME", v.name, v.cursor, v.used, v.current, nameCharset(), state, y, height, width);
    };
    page::drawListPage(g, w, h, keys, "KEEP SAMPLE", rows, focus, editing, cell, h, 0);
}

// --- the screen ---------------------------------------------------------------------------------------------

KeepSampleScreenA::KeepSampleScreenA(ScreenHost& host, SampleAudio t, std::vector<SampleRecorder::Mark> m, KeepNav n,
                                     SampleEditCalls* edit, KeepSampleCalls* keep)
    : take(std::move(t)), marks(std::move(m)), nav(std::move(n)), host_(host), edit_(edit), keep_(keep) {}

KeepSampleScreenA::~KeepSampleScreenA() {
    // Runs on every way out, including one that used neither DISCARD nor KEEP, so the preview
    // audio never outlasts the screen in the pool.
    stopPreview(true);
    host_.pool().erase(kPreviewId);
}

std::string KeepSampleScreenA::recordedSampleName(Project const& project) {
    for (unsigned n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Sample %03u", n);
        // A name that comes back unchanged is free. With "Sample 001" taken, n = 1 comes back
        // altered and n = 2 is tried next.
        if (uniqueSampleName(project, name) == name)
            return name;
    }
}

void KeepSampleScreenA::encoder(int delta) {
    std::vector<Program*> const drums = drumPrograms(host_.project());
    int const count = static_cast<int>(drums.size());
    if (focus == 0) {
        nav.name.encoder(delta);
    } else if (marks.size() > 1) {
        // Only the direction counts here, so a fast turn of 3 still moves one mode. The program
        // row below moves by the whole delta.
        if (focus == 1 && delta != 0)
            nav.newProgramMode = std::clamp(nav.newProgramMode + (delta > 0 ? 1 : -1), 0, 2);
    } else if (focus == 1) {
        // Without a drum program there is nothing to assign to, so the setting stays as it is.
        if (count > 0 && delta != 0)
            nav.assign = delta > 0;
    } else if (focus == 2) {
        if (count > 0)
            nav.programIndex = std::clamp(nav.programIndex + delta, 0, count - 1);
    }
}

void KeepSampleScreenA::shiftEncoder(int delta) {
    if (delta != 0)
        focus = std::clamp(focus + (delta > 0 ? 1 : -1), 0, rows() - 1);
}

NameFieldSpec KeepSampleScreenA::nameField() {
    NameFieldSpec field;
    if (focus != 0)
        return field;
    field.title = "Sample Name";
    field.text = nav.name.trimmedName();
    field.maxLength = LoadSampleNav::kWidth;
    field.charset = &nameCharset();
    field.onDone = [this](std::string const& typed) { nav.name.setName(typed); };
    return field;
}

void KeepSampleScreenA::stopPreview(bool now) {
    SampleEditCalls* const c = edit_;
    if (now && c)
        c->killAudition();
    else if (!now && c)
        c->stopAudition();
}

void KeepSampleScreenA::softKey(int key, bool) {
    if (key == 0)
        discard();
    else if (key == 1)
        preview();
    else if (key == 2)
        keep();
}

void KeepSampleScreenA::softKeyUp(int key) {
    // Tells a hold from a tap. Pressed at 1000 ms, a release at 1500 stops the preview, while one
    // at 1400 lets it play on until the next press, which preview() takes as a stop.
    if (key == 1 && host_.millis() - host_.softKeyDownMs(1) >= 500)
        stopPreview(false);
}

void KeepSampleScreenA::preview() {
    if (host_.status().auditionSampleId == kPreviewId) {
        stopPreview(false);
        return;
    }
    stopPreview(true);
    // The take is copied into the pool once; later previews reuse that entry.
    if (!host_.pool().get(kPreviewId))
        host_.pool().set(kPreviewId, take);
    // The squared setting makes the gain: a volume of 50 gives 0.5, then 0.25.
    double const v = std::clamp(host_.browserSettings().previewVolume, 0, 100) / 100.0;
    SampleEditCalls* const c = edit_;
    if (c)
        c->audition(kPreviewId, 0, 0, -1, static_cast<float>(v * v));
}

void KeepSampleScreenA::discard() {
    stopPreview(false);
    host_.pool().erase(kPreviewId);
    host_.popScreen();  // the last act: this screen is gone
}

void KeepSampleScreenA::keep() {
    stopPreview(false);
    // An empty name ends here with the preview stopped and nothing else changed; the KEEP key is
    // drawn dim by the same test.
    std::string const trimmed = nav.name.trimmedName();
    if (trimmed.empty())
        return;
    Project& project = host_.project();
    AudioPool& pool = host_.pool();
    std::string const name = uniqueSampleName(project, trimmed);
    pool.erase(kPreviewId);
    // The model holds at most 128 slices: the first 128 parts of a longer take.
    std::size_t const parts = std::min(marks.size(), kMaxParts);
    // A copy, so that take keeps its full length and slice lists while this one is trimmed and
    // moved away.
    SampleAudio audio = take;
    if (audio.fileSliceStarts.size() > parts) {
        audio.fileSliceStarts.resize(parts);
        // The list of ends may be shorter than the starts; the min keeps resize from padding it
        // with zeros.
        audio.fileSliceEnds.resize(std::min(audio.fileSliceEnds.size(), parts));
    }
    std::uint64_t const frames = take.frames();
    std::uint32_t const id = registerSample(project, pool, std::move(audio), name);
    if (marks.size() > 1) {
        if (Sample* s = project.findSample(id)) {
            std::vector<std::uint64_t> starts;
            // The marks themselves become the slice starts, so slice i is the part that pad i of a
            // new program plays.
            for (std::size_t i = 0; i < parts; ++i)
                starts.push_back(marks[i].frame);
            s->slices = SharedList<std::uint64_t>(starts.begin(), starts.end());
            s->chop = 3;
        }
    }
    std::vector<Program*> const drums = drumPrograms(project);
    if (marks.size() == 1) {
        int const pad = marks.front().value;
        // programIndex counts within drumPrograms(), the same list that encoder() and draw() build
        // afresh. The range check also covers a project with no drum program, where index 0 points
        // at nothing.
        if (nav.assign && nav.programIndex >= 0 && nav.programIndex < static_cast<int>(drums.size()) && pad >= 0 &&
            pad < 128) {
            Layer layer;
            layer.sample = id;
            layer.sliceN = -1;
            drums[static_cast<std::size_t>(nav.programIndex)]->pads[static_cast<std::size_t>(pad)].layers = {layer};
        }
    } else if (marks.size() > 1 && nav.newProgramMode != 0) {
        std::string const programName = project.uniqueProgramName(name);
        Program& program = project.addProgram(programName, ProgramType::Drum);
        for (std::size_t i = 0; i < parts; ++i) {
            Layer layer;
            layer.sample = id;
            // Mode 1 refers to slice i of the shared sample. Mode 2 writes the bounds into the
            // pad's own layer, with -2 in place of a slice number.
            if (nav.newProgramMode == 1) {
                layer.sliceN = static_cast<std::int16_t>(i);
            } else {
                layer.sliceN = -2;
                layer.sliceStart = marks[i].frame;
                layer.sliceLoopStart = marks[i].frame;
                // Each part ends where the next begins, and the last at the end of the take: marks
                // at 0, 1000 and 2500 in 4000 frames give 0-1000, 1000-2500 and 2500-4000. The
                // test uses marks.size(), not parts, so with 130 marks the 128th part still ends
                // at the 129th mark.
                layer.sliceEnd = i + 1 < marks.size() ? marks[i + 1].frame : frames;
            }
            Pad& pad = program.pads[i];
            pad.layers = {layer};
            pad.polyphony = 1;
        }
        std::uint32_t const programId = program.id;
        if (keep_)
            keep_->assignProgramToCurrentTrack(programId);
    }
    host_.markEdited();
    NavHost& navHost = host_;  // this screen is gone after the pop
    navHost.popScreen();
    navHost.notify("Sample kept", name, 1500);
}

void KeepSampleScreenA::draw(juce::Graphics& g, int w, int h, bool, bool flag2) {
    std::vector<Program*> const drums = drumPrograms(host_.project());
    std::string const programName = nav.programIndex >= 0 && nav.programIndex < static_cast<int>(drums.size())
                                        ? drums[static_cast<std::size_t>(nav.programIndex)]->name
                                        : std::string("None");
    drawKeepSample(g, nav, marks, programName, focus, w, h, flag2);
}

}  // namespace orvl
