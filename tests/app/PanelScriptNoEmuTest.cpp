// scripts/panel against a run folder whose panel FIFO the test reads: the bytes it sends in their
// order, the holds that keep a control down for a time, the waits between words, and the words it
// refuses.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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
    std::vector<double> at;  // when each byte of `sent` was read, in seconds from the same start
};

// Runs scripts/panel WORDS to its end, reading the panel FIFO as the script writes it.
PanelRun runPanel(std::string const& folder, std::string const& words) {
    PanelRun run;
    int const fd = ::open((folder + "/panel").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return run;
    std::string const command = "ORVL_RUN_DIR='" + folder + "' python3 '" ORVL_PANEL_SCRIPT "' " + words + " 2>/dev/null";
    auto const start = std::chrono::steady_clock::now();
    auto const since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    auto const take = [&] {
        std::uint8_t buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            run.sent.insert(run.sent.end(), buffer, buffer + n);
            run.at.insert(run.at.end(), static_cast<std::size_t>(n), since());
        }
    };
    std::atomic<bool> ended{false};
    int status = -1;
    std::thread script([&] {
        status = std::system(command.c_str());
        ended.store(true);
    });
    // Until the script closes its end (a refused line never opens it): the timeout only looks at `ended`.
    for (bool closed = false; !closed && !ended.load();) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 20);
        take();
        closed = (p.revents & POLLHUP) != 0;
    }
    script.join();
    run.seconds = since();
    take();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST(PanelScript, WaitPausesBeforeTheNextWordWithTheHeldControlsDown) {
    TempDir dir;
    std::string const folder = dir.path().string();
    ASSERT_TRUE(makeFifo(folder + "/panel"));
    struct Case {
        char const* words;
        Bytes sent;
        std::size_t after;  // the first byte sent after the wait
        double wait;
    } const cases[] = {
        // The tempo window opens after half a second of TAP TEMPO: the turn must come later.
        {"hold 1 tap-tempo wait 0.8 turn +5", joined({down(kTapTempo), {0xB0, 100, 5}, up(kTapTempo)}), 3, 0.8},
        {"play wait 0.8 pad 3", joined({down(kPlay), up(kPlay), padDown(kPad3, 100), padUp(kPad3)}), 6, 0.8},
        // A wait at the end keeps the held control down for it.
        {"hold shift wait 0.8", joined({down(kShift), up(kShift)}), 3, 0.8},
    };
    for (Case const& c : cases) {
        PanelRun const run = runPanel(folder, c.words);
        EXPECT_EQ(run.status, 0) << c.words;
        EXPECT_EQ(run.sent, c.sent) << c.words;
        if (run.sent != c.sent)
            continue;
        EXPECT_GE(run.seconds, c.wait) << c.words;
        // Half the wait at the least between the bytes either side of it: the reader may be late on a busy machine.
        EXPECT_GE(run.at[c.after] - run.at[c.after - 1], c.wait / 2) << c.words;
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

// The power key goes where the run's program reads it: under ORVL_SYSROOT when that is set, else
// under the run folder's root; never into a path that is not the program's FIFO. Not finding the
// key, it names ORVL_SYSROOT, which the run may have and the script not.
TEST(PanelScript, PowerPressesTheKeyTheRunReads) {
    enum class Given { none, same, other };  // the ORVL_SYSROOT the script gets
    struct Case {
        char const* name;
        bool sysroot;  // the run's ORVL_SYSROOT names a folder of its own
        Given given;
        bool fifo;     // the key is a FIFO there (else a plain file)
        int status;
        char const* says;  // in what the script says; "" not looked at
    } const cases[] = {
        {"the run folder's root", false, Given::none, true, 0, ""},
        {"ORVL_SYSROOT", true, Given::same, true, 0, ""},
        {"a plain file where the key goes", true, Given::same, false, 2, "not the program's stand-in"},
        {"the run's ORVL_SYSROOT not given", true, Given::none, true, 2,
         "is the program running? scripts/dev run; for a run with ORVL_SYSROOT, give scripts/panel the same "
         "ORVL_SYSROOT"},
        {"another ORVL_SYSROOT given", true, Given::other, true, 2, "is the program running with ORVL_SYSROOT=%?"},
    };
    constexpr std::size_t kRecords = 4 * 24;  // key down, sync, key up, sync
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string const folder = dir.path().string();
        std::string const sysroot = c.sysroot ? folder + "/sysroot" : folder + "/root";
        std::filesystem::create_directories(sysroot + "/dev/input");
        std::string const key = sysroot + "/dev/input/event0";
        ASSERT_TRUE(makeFifo(folder + "/panel"));
        if (c.fifo)
            ASSERT_TRUE(makeFifo(key));
        else
            std::ofstream(key) << "";
        int const panel = ::open((folder + "/panel").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int const keyFd = ::open(key.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(panel, 0);
        ASSERT_GE(keyFd, 0);
        std::string const other = folder + "/other";
        std::string const env = c.given == Given::same    ? "ORVL_SYSROOT='" + sysroot + "' "
                                : c.given == Given::other ? "ORVL_SYSROOT='" + other + "' "
                                                          : std::string("env -u ORVL_SYSROOT ");
        std::string const command =
            env + "ORVL_RUN_DIR='" + folder + "' python3 '" ORVL_PANEL_SCRIPT "' power 2>'" + folder + "/said'";
        int const status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
        std::ifstream said(folder + "/said");
        std::string const text((std::istreambuf_iterator<char>(said)), {});
        std::string says = c.says;
        if (std::size_t const at = says.find('%'); at != std::string::npos)
            says.replace(at, 1, other);
        EXPECT_NE(text.find(says), std::string::npos) << text;
        std::uint8_t buffer[4096];
        ssize_t const n = ::read(keyFd, buffer, sizeof buffer);
        EXPECT_EQ(n < 0 ? 0u : static_cast<std::size_t>(n), c.status == 0 ? kRecords : 0u);  // only a key found is pressed
        ::close(keyFd);
        ::close(panel);
    }
}

}  // namespace
}  // namespace orvl::test
