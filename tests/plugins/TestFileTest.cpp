/*
 * Runs the plug-in test on small CLAP files made to pass or fail in known ways, and compares its
 * report. Most tests call testFile in this process; the later ones go through forkTest, which runs
 * the procedure in a child and hands back the report and a problem text. In a report, OK and BAD
 * lines judge one plug-in, KIND lines give the kind found, and a FILE line speaks for the whole
 * file. The stage, the limits and the procedure are shared by the whole process, so the tests that
 * change them put them back.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "Emulation.h"
#include "plugins/ClapHost.h"
#include "plugins/TestProcedures.h"
#include "plugins/TestRunner.h"

using namespace orvl;

namespace {

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

// With AnyKind the test finds each plug-in's kind itself and writes a KIND line before the
// verdict: 0 passes as an effect, 1 as an instrument, 2 as a sample process. Asked for a fixed
// kind, it writes verdicts alone, and a plug-in of another kind is BAD.
TEST(TestFile, VerdictsPerPluginAndKind) {
    struct Case {
        char const* file;
        FxCatalog::Kind kind;
        char const* report;
    } const cases[] = {
        {"orvl_subject_good", FxCatalog::AnyKind,
         "KIND 0 test.subject.gain\nOK test.subject.gain\n"
         "KIND 1 test.subject.synth\nOK test.subject.synth\n"
         "KIND 2 test.subject.halve\nOK test.subject.halve\n"
         "KIND 0 test.subject.slowpage\nOK test.subject.slowpage\n"
         "KIND 0 test.subject.shutpage\nOK test.subject.shutpage\n"},
        // Asked for one kind, every plug-in is held to it.
        {"orvl_subject_good", FxCatalog::Effect,
         "OK test.subject.gain\n"
         "BAD test.subject.synth has no mono or stereo audio input (not an effect?)\n"
         "BAD test.subject.halve has no audio ports\n"
         "OK test.subject.slowpage\nOK test.subject.shutpage\n"},
        {"orvl_subject_good", FxCatalog::Instrument,
         "BAD test.subject.gain has no note input (not an instrument?)\n"
         "OK test.subject.synth\n"
         "BAD test.subject.halve has no audio ports\n"
         "BAD test.subject.slowpage has no note input (not an instrument?)\n"
         "BAD test.subject.shutpage has no note input (not an instrument?)\n"},
        {"orvl_subject_good", FxCatalog::Process,
         "BAD test.subject.gain is not a sample process\n"
         "BAD test.subject.synth is not a sample process\n"
         "OK test.subject.halve\n"
         "BAD test.subject.slowpage is not a sample process\n"
         "BAD test.subject.shutpage is not a sample process\n"},
        {"orvl_subject_loud", FxCatalog::Effect, "BAD test.subject.loud outputs runaway levels (peak 100)\n"},
        {"orvl_subject_starts", FxCatalog::Effect, "OK test.subject.latestart\nOK test.subject.neverstart\n"},
        {"orvl_fixture_noentry", FxCatalog::Effect, "FILE is not a CLAP plugin (no clap_entry)\n"},
        {"orvl_fixture_oldabi", FxCatalog::Effect, "FILE was built for an old CLAP version\n"},
        {"orvl_fixture_failinit", FxCatalog::AnyKind, "FILE failed to start\n"},
        {"orvl_fixture_unloadcrash", FxCatalog::AnyKind, "FILE has no plugin factory\n"},
    };
    for (auto const& c : cases) {
        // Several rows share a file, so the trace needs the kind as well to tell them apart.
        SCOPED_TRACE(std::string(c.file) + " as " + std::to_string(int(c.kind)));
        EXPECT_EQ(testFile(fixture(c.file), c.kind), c.report);
    }
    // testStage belongs to the whole process; this sets a known stage for later tests, whatever
    // the fixtures left in it.
    testStage = "starting";
}

TEST(TestFile, NonFiniteOutputAndUnloadableFiles) {
    // This file holds further plug-ins, so the report is searched for pairs of lines instead of
    // being compared whole.
    std::string kinds = testFile(fixture("orvl_fixture_kinds"), FxCatalog::AnyKind);
    EXPECT_NE(kinds.find("KIND 0 test.kinds.nan\nBAD test.kinds.nan outputs invalid audio (NaN)\n"), std::string::npos)
        << kinds;
    EXPECT_NE(kinds.find("KIND 1 test.kinds.midisynth\nOK test.kinds.midisynth\n"), std::string::npos) << kinds;
    // An error on every block is a failed test, as the program would stop it at the first.
    EXPECT_NE(kinds.find("KIND 0 test.kinds.error\nBAD test.kinds.error fails while processing\n"), std::string::npos)
        << kinds;
    std::string missing = testFile("/nonexistent/x.clap", FxCatalog::Effect);
    // The rest of the line is the reason for the failure, whose wording can differ between
    // systems, so just the start is compared.
    EXPECT_EQ(missing.rfind("FILE can't be loaded: ", 0), 0u) << missing;
    // The first line feed is also the last character: the reason stays on one line.
    EXPECT_EQ(missing.find('\n'), missing.size() - 1);
}

TEST(TestFile, ProcessesOnlyWhatStartedAndStopsOnlyThat) {
    std::string const path = fixture("orvl_subject_starts");
    // Held open across testFile, so that the library isn't unloaded in between and its counter
    // keeps what the test added.
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    auto* unstarted = static_cast<int*>(::dlsym(lib, "fixture_unstarted_calls"));
    ASSERT_NE(unstarted, nullptr);
    *unstarted = 0;
    // One starts at its third try, one never: neither is processed or
    // stopped while not started.
    EXPECT_EQ(testFile(path, FxCatalog::Effect), "OK test.subject.latestart\nOK test.subject.neverstart\n");
    // Read before dlclose, because the pointer leads into the library's own data.
    EXPECT_EQ(*unstarted, 0);
    ::dlclose(lib);
}

TEST(TestFile, RunsForRealInTheChild) {
    ORVL_SKIP_UNDER_EMULATION();  // forked children with alarms and crash handlers
    struct Case {
        char const* file;
        FxCatalog::Kind kind;
        char const* report;
        char const* problem;
    } const cases[] = {
        {"orvl_subject_gain", FxCatalog::AnyKind, "KIND 0 test.subject.plain\nOK test.subject.plain\n", ""},
        {"orvl_subject_crash", FxCatalog::Effect, "", "crashed while being tested"},
        {"orvl_subject_exit", FxCatalog::Effect, "", "failed while being tested"},
        {"orvl_subject_gain", FxCatalog::UnloadTest, "UNLOAD OK\n", ""},
    };
    TestLimits old = testLimits(), quick = old;
    // Takes the waiting out of the unload row; the other limits stay as they were.
    quick.unloadPauseMs = 0;
    setTestLimits(quick);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        std::string problem;
        // The capture redirects descriptor 2 itself, which the child inherits, so the child's
        // crash report is caught too.
        testing::internal::CaptureStderr();
        std::string report = forkTest(fixture(c.file), c.kind, problem);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(problem, c.problem);
        // The crash report names the step and the plug-in's code.
        if (std::string(c.file) == "orvl_subject_crash") {
            EXPECT_NE(err.find("while playing the test audio: " + fixture(c.file)), std::string::npos) << err;
        }
    }
    setTestLimits(old);
}

TEST(TestFile, PluginLogLinesInTheChildGoStraightToStderr) {
    ORVL_SKIP_UNDER_EMULATION();
    // The child logs one line and reports how many were queued. A count of 0 together with the
    // text on stderr shows that the line went past the queue, which nobody would drain once the
    // child has ended.
    TestProcedure old = setTestProcedure([](std::string const&, FxCatalog::Kind) {
        pluginLog(nullptr, CLAP_LOG_WARNING, "from the child");
        return "QUEUED " + std::to_string(drainPluginLog([](char const*) {})) + "\n";
    });
    std::string problem;
    testing::internal::CaptureStderr();
    std::string report = forkTest("/none.clap", FxCatalog::Effect, problem);
    std::string err = testing::internal::GetCapturedStderr();
    setTestProcedure(old);
    EXPECT_EQ(report, "QUEUED 0\n");
    EXPECT_EQ(err, "[orvelin] plugin says: a plugin (warning): from the child\n");
    // The program itself still queues them for its main thread.
    pluginLog(nullptr, CLAP_LOG_WARNING, "from the program");
    // A count of exactly 1 also shows that the child's line never came into this process's queue.
    EXPECT_EQ(drainPluginLog([](char const*) {}), 1u);
}

}  // namespace
