#pragma once
// An App on a small new project, with scratch storage roots and a clock the test
// moves: one sequence of two tracks (ids from the project's counter) and a
// drum program on the first. Its background jobs run at normal priority, so
// a busy machine does not starve the jobs a test waits for.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "BackgroundThreads.h"
#include "ManualClock.h"
#include "RecordingMidiOut.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

namespace orvl::test {

// Stands in for the Main screen's link: what a test gives answers, the rest
// goes to the Main screen when there is one (else as if there were none).
struct MainLinkStandIn final : MainLink {
    explicit MainLinkStandIn(App& owner) : app(owner) {}

    int sequenceIndex() const override {
        return sequenceIndexFn ? sequenceIndexFn() : main() ? main()->sequenceIndex() : -1;
    }
    void selectSequence(int index, int track) override {
        if (selectSequenceFn)
            selectSequenceFn(index, track);
        else if (main())
            main()->selectSequence(index, track);
    }
    void setPosition(double tick, double step) override {
        if (setPositionFn)
            setPositionFn(tick, step);
        else if (main())
            main()->setPosition(tick, step);
    }
    int noteIndex() const override { return noteIndexFn ? noteIndexFn() : main() ? main()->noteIndex() : 0; }
    void setPadBank(int bank) override {
        if (setPadBankFn)
            setPadBankFn(bank);
        else if (main())
            main()->setPadBank(bank);
    }
    std::optional<StepPosition> stepPosition() const override {
        return stepPositionFn ? stepPositionFn() : main() ? main()->stepPosition() : std::nullopt;
    }
    void stepNow(int n) override {
        if (stepNowFn)
            stepNowFn(n);
        else if (main())
            main()->stepNow(n);
    }
    MainLink* main() const {
        return app.stack.baseAs<MainLink>(ScreenId::main);
    }

    App& app;
    std::function<int()> sequenceIndexFn;
    std::function<void(int, int)> selectSequenceFn;
    std::function<void(double, double)> setPositionFn;
    std::function<int()> noteIndexFn;
    std::function<void(int)> setPadBankFn;
    std::function<std::optional<StepPosition>()> stepPositionFn;
    std::function<void(int)> stepNowFn;
};

// The App's stand-in link, made on first use.
inline MainLinkStandIn& mainLinkStandIn(App& app) {
    if (!app.mainLinkStandIn)
        app.mainLinkStandIn = std::make_unique<MainLinkStandIn>(app);
    return static_cast<MainLinkStandIn&>(*app.mainLinkStandIn);
}

inline Project smallProject(bool loop = true) {
    Project p = newProject();
    p.bpm = 120.0;
    Program& prog = p.addProgram("Kit", ProgramType::Drum);
    Sequence& s = p.addSequence("Seq");
    s.loop = loop;
    for (int i = 0; i < 2; ++i) {
        Track& t = s.tracks.emplace_back();
        t.id = p.newId();
        t.name = i == 0 ? "Drums" : "Bass";
        t.program = i == 0 ? prog.id : 0;
    }
    return p;
}

// The small project whose first pad sounds a note as long as the looping bar, of the sample `sample`.
inline Project soundingProject(std::uint32_t sample) {
    Project p = smallProject(true);
    p.programs.front().pads[0].layers.emplace_back().sample = sample;
    NoteEvent n;
    n.n = 0;
    n.v = 127;
    n.d = 3840;
    p.sequences.front().tracks.front().events.push_back(n);
    return p;
}

class AppTest : public ::testing::Test {
protected:
    AppTest() { keepBackgroundThreadsRunning(); }
    void make(Project p) {
        project = std::make_unique<Project>(std::move(p));
        app = std::make_unique<App>(*project, clock);
        app->midiOut().setDevice(&midi);
    }
    void SetUp() override { make(smallProject()); }

    Sequence& seq() { return project->sequences.front(); }
    std::uint32_t seqId() { return project->sequences.front().id; }
    // A Q-Link knob (0..2) picked up at one position and turned to another, with or without SHIFT.
    void turnKnob(int knob, bool shift, int pickUp, int to) {
        app->ui.shiftHeld = shift;
        app->onKnob(knob, 1, pickUp);
        app->onKnob(knob, 1, to);
        app->ui.shiftHeld = false;
    }

    TempRoots roots;
    ManualClock clock;
    RecordingMidiOut midi;
    std::unique_ptr<Project> project;
    std::unique_ptr<App> app;
};

}  // namespace orvl::test
