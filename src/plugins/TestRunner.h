#pragma once
// Tests of card plug-in files run in a forked child, so that a crash, a hang
// or a misbehaving plug-in ends only the child. Outcomes are kept in the test
// cache per fingerprint and kind. Catalogue thread only.

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugins/FxCatalog.h"

namespace orvl {

// What the child runs for a kind; returns the report text. The real tests
// (runTestProcedure) unless a test of the runner sets its own.
using TestProcedure = std::string (*)(std::string const& file, FxCatalog::Kind kind);
// Returns the one set before. With null set, a child fails every test.
TestProcedure setTestProcedure(TestProcedure procedure);

// How many test children have been started, for tests that a rescan starts none.
std::uint64_t testChildrenStarted();

struct TestLimits {
    unsigned alarmMs = 60000;
    unsigned unloadAlarmMs = 150000;
    // The parent gives up this long after the child's alarm should have ended it.
    unsigned parentMarginMs = 5000;
    // Well under the test cache's record limit.
    std::size_t reportLimit = 8u * 1024 * 1024;
    unsigned unloadPauseMs = 500;
};
TestLimits const& testLimits();
void setTestLimits(TestLimits const& limits);

// Uses a stored outcome when the file is unchanged, else runs the test and
// stores it (unless it took too long).
std::string cachedProbe(std::string const& file, std::string const& fingerprint, int kind, std::string& problem);
// One test now, no cache. `problem` is set from how the child ended.
std::string forkTest(std::string const& file, FxCatalog::Kind kind, std::string& problem);
bool passesUnloadTest(std::string const& file, std::string const& fingerprint, std::string const& name);
// The verdict of an unload test already run (and its log line when it failed).
bool unloadTestPassed(std::string const& report, std::string const& problem, std::string const& name);

// The step the test child is in and the file it tests, for its crash report.
extern char const* volatile testStage;
extern char const* volatile testedPath;

void testCrashHandler(int signal, siginfo_t* info, void* context);
void writeCodeAddress(void const* address);

}  // namespace orvl
