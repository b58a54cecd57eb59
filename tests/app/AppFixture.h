#pragma once
// An App on a small new project, with scratch storage roots and a clock the test
// moves: one sequence of two tracks (ids from the project's counter) and a
// drum program on the first. Its background jobs run at normal priority, so
// a busy machine does not starve the jobs a test waits for.

#include <gtest/gtest.h>

#include <memory>

#include "BackgroundThreads.h"
#include "ManualClock.h"
#include "RecordingMidiOut.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

namespace orvl::test {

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

    TempRoots roots;
    ManualClock clock;
    RecordingMidiOut midi;
    std::unique_ptr<Project> project;
    std::unique_ptr<App> app;
};

}  // namespace orvl::test
