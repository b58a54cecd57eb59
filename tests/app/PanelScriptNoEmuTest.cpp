// scripts/panel against a run folder whose panel FIFO the test reads: the bytes it sends in their
// order, the holds that keep a control down for a time, and the words it refuses.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FifoWatch.h"
#include "TempRoots.h"

namespace orvl::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PanelRun {
    int status = -1;
    double seconds = 0;  // from before the script started to its end
    Bytes sent;
};

// Runs scripts/panel WORDS to its end with the panel FIFO held open for reading, then takes what it wrote.
PanelRun runPanel(std::string const& folder, std::string const& words) {
    PanelRun run;
    int const fd = ::open((folder + "/panel").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return run;
    std::string const command = "ORVL_RUN_DIR='" + folder + "' python3 '" ORVL_PANEL_SCRIPT "' " + words + " 2>/dev/null";
    auto const start = std::chrono::steady_clock::now();
    int const status = std::system(command.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        run.sent.insert(run.sent.end(), buffer, buffer + n);
    ::close(fd);
    return run;
}

Bytes down(std::uint8_t note) { return {0x90, note, 0x7F}; }
Bytes up(std::uint8_t note) { return {0x80, note, 0x00}; }
Bytes padDown(std::uint8_t note, std::uint8_t velocity) { return {0x99, note, velocity}; }
Bytes padUp(std::uint8_t note) { return {0x89, note, 0x00}; }
Bytes joined(std::vector<Bytes> const& parts) {
    Bytes out;
    for (Bytes const& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

constexpr std::uint8_t kPlay = 82, kPush = 111, kShift = 49, kTapTempo = 53, kNoteRepeat = 11;
constexpr std::uint8_t kPad3 = 42, kPad16 = 53;

TEST(PanelScript, HoldKeepsAControlDownPastTheOtherWordsAndForTheTimeGiven) {
    TempDir dir;
    std::string const folder = dir.path().string();
    ASSERT_TRUE(makeFifo(folder + "/panel"));
    struct Case {
        char const* words;
        Bytes sent;
        double atLeast;  // seconds the script takes at the least
    } const cases[] = {
        {"hold play", joined({down(kPlay), up(kPlay)}), 0},
        {"hold shift pad 16", joined({down(kShift), padDown(kPad16, 100), padUp(kPad16), up(kShift)}), 0},
        {"hold 0.4 push", joined({down(kPush), up(kPush)}), 0.4},
        {"hold 0.4 tap-tempo turn +2", joined({down(kTapTempo), {0xB0, 100, 2}, up(kTapTempo)}), 0.4},
        // The one due first goes up first; a pad's velocity stays its own number.
        {"hold 0.5 note-repeat hold 0.2 pad 3 90",
         joined({down(kNoteRepeat), padDown(kPad3, 90), padUp(kPad3), up(kNoteRepeat)}), 0.5},
    };
    for (Case const& c : cases) {
        PanelRun const run = runPanel(folder, c.words);
        EXPECT_EQ(run.status, 0) << c.words;
        EXPECT_EQ(run.sent, c.sent) << c.words;
        EXPECT_GE(run.seconds, c.atLeast) << c.words;
    }
}

TEST(PanelScript, AHoldWithoutAControlOrWithABadTimeSendsNothing) {
    TempDir dir;
    std::string const folder = dir.path().string();
    ASSERT_TRUE(makeFifo(folder + "/panel"));
    // Words are checked before anything is sent: the play of the last is not sent either.
    for (char const* words : {"hold 2", "hold -1 play", "hold nan play", "hold 1 turn +1", "play hold 1"}) {
        PanelRun const run = runPanel(folder, words);
        EXPECT_EQ(run.status, 2) << words;
        EXPECT_TRUE(run.sent.empty()) << words;
    }
}

}  // namespace
}  // namespace orvl::test
