// The start-up confirmation's comparison and the wait for a host that
// configures the gadget while it waits.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "BackgroundThreads.h"
#include "SideFixtures.h"
#include "TempRoots.h"
#include "platform/Startup.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Fixture for the confirmation: a fake program file stands in for the running one, and a card
// folder receives the copy to compare. Each test places its own card/orvelin, calls the
// confirmation, then looks at the result, the marker file and the sleeps asked for.
class Confirm : public ::testing::Test {
protected:
    void SetUp() override {
        keepBackgroundThreadsRunning();
        // A stand-in for the running program, a few blocks long.
        std::mt19937 random(7);
        // Three stretches of 65536 bytes and a tail of 1234 make 197842 bytes, so the comparison
        // also has to deal with a short end. The fixed seed gives the same bytes on each run.
        program.resize(3 * 65536 + 1234);
        for (char& c : program)
            c = static_cast<char>(random());
        writeFile(dir / "self", program);
        fs::create_directories(dir / "card");
    }
    // The sleep is replaced by one that notes its length, so the test does not spend the minute.
    // The result and the list are read after the join, which keeps the two threads from touching
    // them at once.
    bool confirm() {
        StartupCheck check;
        check.self = (dir / "self").string();
        check.sleep = [this](std::chrono::seconds s) { slept.push_back(s); };
        bool ok = false;
        std::thread t([&] { ok = confirmStartup((dir / "card").string(), check); });  // goes to background priority
        t.join();
        return ok;
    }
    TempDir dir;
    std::string program;
    std::vector<std::chrono::seconds> slept;
};

TEST_F(Confirm, MarksOnlyTheSameProgram) {
    struct Case {
        char const* name;
        bool present;
        long change;  // byte to change, -1 none
        long cut;     // bytes to cut from the end
        bool marked;
    } const cases[] = {
        {"same", true, -1, 0, true},
        {"one byte of the last block", true, 3 * 65536 + 1000, 0, false},
        {"one byte of the first block", true, 5, 0, false},
        {"shorter", true, -1, 1, false},
        {"missing", false, -1, 0, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go before each case; the marker left by the first case would otherwise make
        // the later ones look confirmed.
        fs::remove(dir / "card/orvelin");
        fs::remove(dir / "card/orvelin.ok");
        slept.clear();
        if (c.present) {
            std::string copy = program.substr(0, program.size() - static_cast<std::size_t>(c.cut));
            // Flipping one bit guarantees a different byte, whatever the random value was, and
            // keeps the size equal.
            if (c.change >= 0)
                copy[static_cast<std::size_t>(c.change)] ^= 0x01;
            writeFile(dir / "card/orvelin", copy);
        }
        EXPECT_EQ(confirm(), c.marked);
        // One 60-second wait is asked for in each case, even when the card holds no program.
        EXPECT_EQ(slept, std::vector<std::chrono::seconds>{60s});
        EXPECT_EQ(fs::exists(dir / "card/orvelin.ok"), c.marked);
        EXPECT_FALSE(fs::exists(dir / "card/orvelin.ok.new"));
        if (c.marked) {
            struct stat st{};
            ASSERT_EQ(::stat((dir / "card/orvelin").c_str(), &st), 0);
            EXPECT_EQ(readFile(dir / "card/orvelin.ok"),
                      std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "\n");
        }
    }
}

TEST_F(Confirm, TheRunningProgramItself) {
    fs::copy_file("/proc/self/exe", dir / "card/orvelin");
    // The self path keeps its default here, so a match with the copy of /proc/self/exe shows that
    // the default names the running executable.
    StartupCheck check;
    check.sleep = [this](std::chrono::seconds s) { slept.push_back(s); };
    auto run = [&] {
        bool ok = false;
        std::thread t([&] { ok = confirmStartup((dir / "card").string(), check); });
        t.join();
        return ok;
    };
    EXPECT_TRUE(run());
    EXPECT_TRUE(fs::exists(dir / "card/orvelin.ok"));
    fs::remove(dir / "card/orvelin.ok");
    std::string copy = readFile(dir / "card/orvelin");
    copy.back() ^= 0x40;  // the last byte, in the last block
    writeFile(dir / "card/orvelin", copy);
    EXPECT_FALSE(run());
    EXPECT_FALSE(fs::exists(dir / "card/orvelin.ok"));
    EXPECT_EQ(slept, (std::vector<std::chrono::seconds>{60s, 60s}));
}

TEST_F(Confirm, NeverWritesThroughALink) {
    writeFile(dir / "card/orvelin", program);
    writeFile(dir / "elsewhere", "kept\n");
    // The link sits at the temporary name used for the marker. The program on the card matches, so
    // the link is the one thing that can make the confirmation fail.
    fs::create_symlink(dir / "elsewhere", dir / "card/orvelin.ok.new");
    EXPECT_FALSE(confirm());
    EXPECT_EQ(readFile(dir / "elsewhere"), "kept\n");
    EXPECT_FALSE(fs::exists(dir / "card/orvelin.ok"));
}

// The state file changes after about 250 ms while the wait is already polling it, so the answer
// has to come from a later read and not the first one.
TEST(HostWait, ComputerThatConfiguresWhileWaiting) {
    TempDir dir;
    ScopedEnv env;
    env.set("ORVL_SYSROOT", dir.path().string());
    writeFile(dir / "sys/class/udc/fe800000.usb/state", "not attached\n");
    std::thread host([&] {
        std::this_thread::sleep_for(250ms);
        writeFile(dir / "sys/class/udc/fe800000.usb/state", "configured\n");
    });
    // Polls enough for the last guard: the wait ends at the change, not at its count.
    int const polls = static_cast<int>(std::chrono::milliseconds(kLastGuard).count());
    EXPECT_TRUE(waitHostConfigured(polls, 1ms));
    host.join();
}

}  // namespace
}  // namespace orvl::test
