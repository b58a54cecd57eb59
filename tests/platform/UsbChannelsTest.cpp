/*
 * Runs the USB gadget code against a folder tree built by the Gadget fixture, then reads the files
 * and links back. Calls such as mask and setConfig take no path, so the fixture has to exist
 * before them. relinkWith writes the attributes and remakes the links it is given; setConfig also
 * unbinds the device, sets the identity strings, rolls back a failed step and binds again.
 * Failures come from directories or /dev/full standing where a plain file or link belongs. The
 * interrupt-thread test adds its own proc entries and records scheduler calls through a hook.
 */
#include "platform/SysRoot.h"
#include "platform/UsbChannels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "TempRoots.h"

#include "GadgetFixture.h"

namespace {

TEST(UsbChannels, ReadsLinesAndNeverCreatesFiles) {
    Gadget g;
    g.put("a", "first\nsecond\n");
    g.put("b", "no newline");
    EXPECT_EQ(usbch::readLine((g.root() / "a").string()), "first");
    EXPECT_EQ(usbch::readLine((g.root() / "b").string()), "no newline");
    EXPECT_EQ(usbch::readLine((g.root() / "missing").string()), "");
    // writeStr replaces the old content and adds the newline itself.
    EXPECT_TRUE(usbch::writeStr((g.root() / "b").string(), "x"));
    EXPECT_EQ(g.get("b"), "x\n");
    EXPECT_FALSE(usbch::writeStr((g.root() / "missing").string(), "x"));
    EXPECT_FALSE(fs::exists(g.root() / "missing"));
    // A device that never ends reads as one bounded buffer, not forever.
    EXPECT_EQ(usbch::readLine("/dev/zero").size(), 4096u);
}

TEST(UsbChannels, MaskAndFormReadDecimalAndHex) {
    Gadget g;
    struct Case {
        char const* chmask;  // nullptr: no audio function
        unsigned want;
    };
    // A decimal or 0x number reads the same with or without a newline; an empty or missing
    // attribute counts as mask 0.
    Case const cases[] = {{"3\n", 3}, {"0xffff\n", 0xFFFF}, {"65535", 0xFFFF}, {"", 0}, {nullptr, 0}};
    for (Case const& c : cases) {
        if (c.chmask)
            g.put("functions/uac2.audio/p_chmask", c.chmask);
        else
            fs::remove(g.root() / "functions/uac2.audio/p_chmask");
        EXPECT_EQ(usbch::mask(), c.want) << (c.chmask ? c.chmask : "missing");
    }
    g.put("functions/uac2.audio/p_chmask", "0xFFFF\n");
    g.put("functions/uac2.audio/c_terminal_type", "0x603\n");
    usbch::Config const c = usbch::current();
    EXPECT_EQ(c.chmask, 0xFFFFu);
    // Nothing in this test writes the sample size or the request number, so both come from the
    // fixture's starting files.
    EXPECT_EQ(c.ssize, 4);
    EXPECT_EQ(c.reqNumber, 8u);
    EXPECT_EQ(c.terminalType, 0x603);
}

TEST(UsbChannels, IdentityFollowsTheMask) {
    Gadget g;
    struct Case {
        char const* serial;
        unsigned chmask;
        char const* wantSerial;
        char const* wantProduct;
    };
    // Mask 3 removes the suffix and 0xFFFF adds it once. The serial is first cut at its first
    // dash, so ABC-1-2 becomes ABC plus the suffix, not ABC-1-2 plus the suffix. With no base left
    // the serial stays as it is, but the product name still changes.
    Case const cases[] = {
        {"ABC123-ORVELINLN\n", 3, "ABC123\n", "MPC Sample\n"},
        {"ABC123\n", 0xFFFF, "ABC123-ORVELINLN\n", "Orvelin\n"},
        {"ABC123-ORVELINLN\n", 0xFFFF, "ABC123-ORVELINLN\n", "Orvelin\n"},
        {"ABC-1-2\n", 0xFFFF, "ABC-ORVELINLN\n", "Orvelin\n"},
        {"-ORVELINLN\n", 3, "-ORVELINLN\n", "MPC Sample\n"},  // no base: serial left alone
        {"", 0xFFFF, "", "Orvelin\n"},
    };
    for (Case const& c : cases) {
        g.put("strings/0x409/serialnumber", c.serial);
        usbch::setIdentityFor(c.chmask);
        EXPECT_EQ(g.get("strings/0x409/serialnumber"), c.wantSerial) << c.serial;
        EXPECT_EQ(g.get("strings/0x409/product"), c.wantProduct) << c.serial;
    }

    struct Ours {
        char const* serial;
        char const* product;
        bool want;
    };
    // Both strings have to match, and the product exactly: a trailing space is enough to fail.
    Ours const ours[] = {
        {"ABC123-ORVELINLN", "Orvelin", true},
        {"-ORVELINLN", "Orvelin", false},  // nothing before the suffix
        {"ABC123-ORVELINLN", "MPC Sample", false},
        {"ABC123", "Orvelin", false},
        {"ABC123-ORVELINLN", "Orvelin ", false},
    };
    for (Ours const& o : ours) {
        g.put("strings/0x409/serialnumber", o.serial);
        g.put("strings/0x409/product", o.product);
        EXPECT_EQ(usbch::ourIdentity(), o.want) << o.serial << " / " << o.product;
    }
}

TEST(UsbChannels, HostAddressCarriesTheStockBit) {
    Gadget g;
    struct Case {
        char const* addr;
        unsigned chmask;
        char const* want;
        bool localBefore;
    };
    // The bit is 0x02 of the first octet, which marks a locally administered address. Mask 3 sets
    // it (0x10 | 0x02 = 0x12) and 0xFFFF clears it (0x12 becomes 0x10). 0xFD already has it clear,
    // so only its letters change to lower case.
    Case const cases[] = {
        {"12:34:56:78:9a:bc\n", 3, "12:34:56:78:9a:bc\n", true},
        {"12:34:56:78:9a:bc\n", 0xFFFF, "10:34:56:78:9a:bc\n", true},
        {"10:34:56:78:9a:bc\n", 3, "12:34:56:78:9a:bc\n", false},
        {"FD:34:56:78:9a:bc\n", 0xFFFF, "fd:34:56:78:9a:bc\n", false},
        {"12:34:56:78:9a:bc:de\n", 0xFFFF, "10:34:56:78:9a:bc\n", true},  // cut to 17
        {"12:34:56\n", 0xFFFF, "12:34:56\n", false},                      // too short: untouched
        {"zz:34:56:78:9a:bc\n", 3, "zz:34:56:78:9a:bc\n", false},         // not hex: untouched
    };
    for (Case const& c : cases) {
        g.put("functions/ncm.network/host_addr", c.addr);
        EXPECT_EQ(usbch::hostAddrLocal(), c.localBefore) << c.addr;
        std::string error;
        // With an empty list no function is relinked, yet the address is still rewritten, so that
        // step doesn't depend on the links.
        ASSERT_TRUE(usbch::relinkWith({c.chmask, 4, 8, 0}, {}, error)) << error;
        EXPECT_EQ(g.get("functions/ncm.network/host_addr"), c.want) << c.addr;
    }
}

TEST(UsbChannels, SixteenChannelsAndBackToStock) {
    Gadget g;
    std::string error;
    ASSERT_TRUE(usbch::setConfig(usbch::kSixteen, error)) << error;
    // Numbers are written in decimal, whatever form was read before: 65535 is 0xFFFF, and the
    // terminal type 1539 below is 0x603.
    EXPECT_EQ(g.get("functions/uac2.audio/p_chmask"), "65535\n");
    EXPECT_EQ(g.get("functions/uac2.audio/p_ssize"), "4\n");
    EXPECT_EQ(g.get("functions/uac2.audio/req_number"), "16\n");
    EXPECT_EQ(g.get("functions/uac2.audio/c_terminal_type"), "1539\n");
    EXPECT_EQ(g.get("functions/uac2.audio/function_name"), "Orvelin Audio\n");
    EXPECT_EQ(g.get("functions/uac2.audio/if_ctrl_name"), "Orvelin Audio\n");
    EXPECT_EQ(g.get("functions/ncm.network/host_addr"), "10:34:56:78:9a:bc\n");
    EXPECT_EQ(g.get("UDC"), "fe800000.usb\n") << "bound again";
    EXPECT_EQ(g.links(), Gadget::allLinks()) << "the stock system's extra function is linked again too";
    EXPECT_TRUE(usbch::ourIdentity());
    EXPECT_FALSE(usbch::hostAddrLocal());
    EXPECT_FALSE(usbch::isStock());

    ASSERT_TRUE(usbch::setConfig(usbch::kStockStereo, error)) << error;
    g.expectStock();
    EXPECT_TRUE(usbch::isStock());

    // A terminal type of 0 leaves the attribute as it is.
    ASSERT_TRUE(usbch::setConfig({0xFFFF, 4, 16, 0}, error)) << error;
    // 513 was written by the return to stock just before; the first sixteen-channel form had set
    // 1539.
    EXPECT_EQ(g.get("functions/uac2.audio/c_terminal_type"), "513\n");
}

TEST(UsbChannels, RefusedFormsChangeNothing) {
    struct Case {
        char const* name;
        void (*inject)(Gadget const&);
        char const* wantError;
    };
    Case const cases[] = {
        {"unbound", [](Gadget const& g) { g.put("UDC", "\n"); }, "the USB device isn't bound"},
        {"unbind refused",
         [](Gadget const& g) {
             // /dev/full reads as zero bytes, so the device still looks bound, but every write to
             // it fails with ENOSPC. That makes the unbind itself the step that fails.
             fs::remove(g.root() / "UDC");
             fs::create_symlink("/dev/full", g.root() / "UDC");
         },
         "unbind: No space left on device"},
    };
    for (Case const& c : cases) {
        Gadget g;
        c.inject(g);
        // Taken after the injection, so the comparison shows only what setConfig changed.
        auto const before = g.snapshot();
        std::string error;
        EXPECT_FALSE(usbch::setConfig(usbch::kSixteen, error)) << c.name;
        EXPECT_EQ(error, c.wantError) << c.name;
        EXPECT_EQ(g.snapshot(), before) << c.name;
    }
}

TEST(UsbChannels, AFailedStepRollsBackAndBindsAgain) {
    struct Case {
        char const* attr;  // replaced by a folder: every write to it fails, even as root
        char const* wantError;
    };
    Case const cases[] = {
        {"p_chmask", "p_chmask: Is a directory"},
        {"p_ssize", "p_ssize: Is a directory"},
    };
    for (Case const& c : cases) {
        Gadget g;
        fs::path const attr = g.root() / "functions/uac2.audio" / c.attr;
        fs::remove(attr);
        fs::create_directory(attr);
        std::string error;
        EXPECT_FALSE(usbch::setConfig(usbch::kSixteen, error)) << c.attr;
        EXPECT_EQ(error, c.wantError);
        // In the p_chmask case this path is the injected folder and has no text to read. In the
        // p_ssize case the mask had already been written when the next attribute failed, so it has
        // to be back at 3.
        if (fs::is_regular_file(g.root() / "functions/uac2.audio/p_chmask")) {
            EXPECT_EQ(g.get("functions/uac2.audio/p_chmask"), "3\n") << "the old mask written back";
        }
        EXPECT_EQ(g.get("functions/uac2.audio/req_number"), "8\n");
        EXPECT_EQ(g.get("strings/0x409/serialnumber"), "ABC123\n");
        EXPECT_EQ(g.get("strings/0x409/product"), "MPC Sample\n");
        EXPECT_EQ(g.get("UDC"), "fe800000.usb\n");
        EXPECT_EQ(g.links(), Gadget::allLinks());
    }
}

TEST(UsbChannels, RelinkReportsTheLinkStepThatFailed) {
    {
        Gadget g;
        // A real directory in place of the link can't be removed by unlink, which fails with
        // EISDIR on Linux.
        fs::remove(g.root() / "configs/c.1/ncm.network");
        fs::create_directory(g.root() / "configs/c.1/ncm.network");
        std::string error;
        EXPECT_FALSE(usbch::relinkWith(usbch::kSixteen, {"uac2.audio", "ncm.network"}, error));
        EXPECT_EQ(error, "unlink ncm.network: Is a directory");
        EXPECT_EQ(g.get("functions/uac2.audio/p_chmask"), "3\n") << "no attribute written after an unlink failure";
        EXPECT_TRUE(fs::is_symlink(g.root() / "configs/c.1/uac2.audio")) << "linked again";
    }
    {
        Gadget g;
        // Without the config folder there is no link to remove, and that isn't counted as an
        // error. The attributes are written and only the new link fails, so the mask stays at
        // 65535: relinkWith doesn't put attributes back after this failure.
        fs::remove_all(g.root() / "configs/c.1");
        std::string error;
        EXPECT_FALSE(usbch::relinkWith(usbch::kSixteen, {"uac2.audio"}, error));
        EXPECT_EQ(error, "link uac2.audio: No such file or directory");
        EXPECT_EQ(g.get("functions/uac2.audio/p_chmask"), "65535\n");
    }
}

TEST(UsbChannels, HostConfiguredByAnyController) {
    struct Case {
        std::vector<std::pair<char const*, char const*>> states;
        bool want;
    };
    // One configured controller is enough, whatever the others say. The word has to match in full,
    // with or without its newline.
    Case const cases[] = {
        {{}, false},
        {{{"fe800000.usb", "not attached\n"}}, false},
        {{{"fe800000.usb", "configured\n"}}, true},
        {{{"a.usb", "suspended\n"}, {"b.usb", "configured"}}, true},
        {{{"a.usb", "configured-ish\n"}}, false},
    };
    for (Case const& c : cases) {
        Gadget g;
        for (auto const& [udc, state] : c.states) {
            fs::path const p = g.base() / "sys/class/udc" / udc;
            fs::create_directories(p);
            std::ofstream(p / "state") << state;
        }
        EXPECT_EQ(usbch::hostConfigured(), c.want);
    }
}

struct Raised {
    pid_t pid;
    int policy;
    int priority;
};
// The hook lambda captures nothing, so it records its calls here; the test clears the list before
// installing it.
std::vector<Raised> gRaised;

TEST(UsbChannels, OnlyKernelInterruptThreadsAreRaised) {
    Gadget g;
    struct Proc {
        char const* pid;
        char const* comm;
        char const* stat;
    };
    // Only 100 and 104 qualify: a numeric folder, a name with both irq/ and dwc3, and parent 2,
    // the kernel's thread parent. For 105 the parent has to be read after the last closing
    // bracket, which gives 7.
    Proc const procs[] = {
        {"100", "irq/45-dwc3\n", "100 (irq/45-dwc3) S 2 0 0"},
        {"101", "irq/46-dwc3\n", "101 (irq/46-dwc3) S 4242 0 0"},  // a user process taking the name
        {"102", "irq/47-mmc0\n", "102 (irq/47-mmc0) S 2 0 0"},
        {"103", "kworker/dwc3\n", "103 (kworker/dwc3) S 2 0 0"},
        {"104", "irq/48-dwc3 x\n", "104 (irq/48-dwc3 x) S 2 0 0"},
        {"105", "irq/49-dwc3\n", "105 (irq/49-dwc3) R) S 7 0 0"},  // brackets in the name
        {"self", "irq/50-dwc3\n", "1 (irq/50-dwc3) S 2 0 0"},
    };
    for (Proc const& p : procs) {
        fs::path const dir = g.base() / "proc" / p.pid;
        fs::create_directories(dir);
        std::ofstream(dir / "comm") << p.comm;
        std::ofstream(dir / "stat") << p.stat;
    }
    auto& hook = orvl::sys::processSchedulerHook();
    auto const saved = hook;
    gRaised.clear();
    hook = [](pid_t pid, int policy, sched_param const* param) {
        gRaised.push_back({pid, policy, param->sched_priority});
        // One refusal is logged as such and must not keep the other thread from being raised.
        return pid == 104 ? -1 : 0;
    };
    testing::internal::CaptureStderr();
    usbch::boostUsbIrq();
    std::string const log = testing::internal::GetCapturedStderr();
    hook = saved;

    std::vector<pid_t> pids;
    for (Raised const& r : gRaised) {
        pids.push_back(r.pid);
        EXPECT_EQ(r.policy, SCHED_FIFO);
        EXPECT_EQ(r.priority, 75);
    }
    // Directory entries come in no fixed order, so the pids are sorted and each log line is
    // searched for on its own.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<pid_t>{100, 104}));
    EXPECT_NE(log.find("[orvelin] usb channels: irq/45-dwc3 (pid 100) -> SCHED_FIFO 75\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[orvelin] usb channels: irq/48-dwc3 x (pid 104) -> SCHED_FIFO 75 (refused)\n"),
              std::string::npos)
        << log;
}

// The program (a child) starts the guard and ends as asked; a harness process
// adopts the orphaned guard and reports how it ended.
}  // namespace
