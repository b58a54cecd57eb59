// The guard that puts the stock gadget back when the program dies: forked
// children under a subreaper (not under emulation, whose user-mode fork and
// exec of the program itself do not behave like the unit's).

#include "platform/SysRoot.h"
#include "platform/UsbChannels.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GadgetFixture.h"

namespace {

int runGuardAndEnd(bool reload) {
    pid_t const harness = fork();
    if (harness == 0) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        int ready[2];
        if (pipe(ready) != 0)
            _exit(90);
        pid_t const program = fork();
        if (program == 0) {
            usbch::startGuard();
            if (usbch::guardFd() < 0)
                _exit(91);
            if (reload && !usbch::tellGuardReload())
                _exit(92);
            char const c = 'x';
            if (write(ready[1], &c, 1) != 1)
                _exit(93);
            for (;;)
                pause();
        }
        char c;
        if (read(ready[0], &c, 1) != 1)
            _exit(94);
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        int status = 0;
        pid_t const guard = waitpid(-1, &status, 0);
        _exit(guard > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 95);
    }
    int status = 0;
    waitpid(harness, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(UsbGuard, RestoresStockWhenTheProgramIsKilled) {
    Gadget g;
    std::string error;
    ASSERT_TRUE(usbch::setConfig(usbch::kSixteen, error)) << error;
    testing::internal::CaptureStderr();
    int const status = runGuardAndEnd(false);
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    g.expectStock();
    EXPECT_NE(log.find("[orvelin] usb guard: the app ended; USB audio back to stereo for stock (done)\n"),
              std::string::npos)
        << log;
}

TEST(UsbGuard, LeavesTheGadgetAloneAfterReloadOrWhenStock) {
    {
        Gadget g;
        std::string error;
        ASSERT_TRUE(usbch::setConfig(usbch::kSixteen, error)) << error;
        auto const before = g.snapshot();
        EXPECT_EQ(runGuardAndEnd(true), 0);
        EXPECT_EQ(g.snapshot(), before) << "\"R\" keeps sixteen channels for the restarted program";
    }
    {
        Gadget g;
        g.put("UDC", "\n");  // a restore would fail loudly: the stock form must be left alone
        auto const before = g.snapshot();
        testing::internal::CaptureStderr();
        EXPECT_EQ(runGuardAndEnd(false), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(g.snapshot(), before);
    }
}

// With the guard gone the reload's "R" is a failed write, not the end of the
// program (which ignores SIGPIPE, as this child does).
TEST(UsbGuard, TheReloadsWordToAGuardThatIsGoneIsAFailedWrite) {
    pid_t const child = fork();
    if (child == 0) {
        ::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        if (pipe(ends) != 0)
            _exit(90);
        ::close(ends[0]);  // the guard has ended
        usbch::guardFd() = ends[1];
        bool const told = usbch::tellGuardReload();
        int const error = errno;
        usbch::guardFd() = -1;
        bool const nobody = usbch::tellGuardReload();
        _exit(!told && error == EPIPE && !nobody ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
