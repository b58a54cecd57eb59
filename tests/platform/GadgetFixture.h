/*
 * Builds a USB gadget directory tree in a temporary directory and sets ORVL_SYSROOT to that
 * directory for as long as the object lives. The constructor writes the starting values and links
 * the functions into the configuration. A test then alters files with put and reads the outcome
 * back with get, links or snapshot, while expectStock asks whether the starting values are in
 * place.
 */
#pragma once
// A USB gadget tree under a scratch root, as the configfs of the unit lays it out.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SysRoot.h"
#include "platform/UsbChannels.h"

#include "ScopedEnv.h"
#include "TempRoots.h"

namespace fs = std::filesystem;
namespace usbch = orvl::usbch;

namespace {

// A stock gadget as the unit's system leaves it, under a scratch root prefix.
class Gadget {
public:
    Gadget() {
        env_.set("ORVL_SYSROOT", dir_.path().string());
        put("UDC", "fe800000.usb\n");
        put("strings/0x409/serialnumber", "ABC123\n");
        put("strings/0x409/product", "MPC Sample\n");
        put("functions/uac2.audio/p_chmask", "3\n");
        put("functions/uac2.audio/p_ssize", "4\n");
        put("functions/uac2.audio/req_number", "8\n");
        put("functions/uac2.audio/c_terminal_type", "513\n");
        put("functions/uac2.audio/function_name", "MPC Sample Audio\n");
        put("functions/uac2.audio/if_ctrl_name", "MPC Sample Audio\n");
        put("functions/ncm.network/host_addr", "12:34:56:78:9a:bc\n");
        fs::create_directories(root() / "functions/midi.midi");
        fs::create_directories(root() / "functions/mass_storage.0");
        fs::create_directories(root() / "configs/c.1");
        for (char const* f : {"midi.midi", "uac2.audio", "ncm.network", "mass_storage.0"})
            fs::create_directory_symlink(root() / "functions" / f, root() / "configs/c.1" / f);
    }
    fs::path root() const { return dir_.path() / "sys/kernel/config/usb_gadget/ac50"; }
    fs::path base() const { return dir_.path(); }
    // Replaces the whole file and creates missing parent directories, so a test can add entries
    // the constructor did not write.
    void put(std::string const& rel, std::string const& text) const {
        fs::path const p = root() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string get(std::string const& rel) const {
        std::ifstream in(root() / rel);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every file's text and every link's target: what a failed step must leave as it was.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> out;
        // The iterator does not descend through directory links by default, so a function's files
        // are not visited a second time by way of configs/c.1.
        for (auto const& e : fs::recursive_directory_iterator(root())) {
            std::string const rel = fs::relative(e.path(), root()).string();
            // The link test comes first because is_regular_file looks through a link at its
            // target.
            if (e.is_symlink())
                out[rel] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_regular_file())
                out[rel] = get(rel);
        }
        return out;
    }
    // Counts a link only if it points at the function of its own name, so a misdirected one is
    // missing from the result just like a deleted one.
    std::vector<std::string> links() const {
        std::vector<std::string> out;
        for (auto const& e : fs::directory_iterator(root() / "configs/c.1"))
            if (e.is_symlink() && fs::read_symlink(e.path()) == root() / "functions" / e.path().filename())
                out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order; sorting makes the result comparable with
        // allLinks().
        std::sort(out.begin(), out.end());
        return out;
    }
    // Repeats values from the constructor, newline included, so a change to one of them there must
    // be made here too.
    void expectStock() const {
        EXPECT_EQ(get("functions/uac2.audio/p_chmask"), "3\n");
        EXPECT_EQ(get("functions/uac2.audio/req_number"), "8\n");
        EXPECT_EQ(get("functions/uac2.audio/c_terminal_type"), "513\n");
        EXPECT_EQ(get("functions/uac2.audio/function_name"), "MPC Sample Audio\n");
        EXPECT_EQ(get("strings/0x409/serialnumber"), "ABC123\n");
        EXPECT_EQ(get("strings/0x409/product"), "MPC Sample\n");
        EXPECT_EQ(get("functions/ncm.network/host_addr"), "12:34:56:78:9a:bc\n");
        EXPECT_EQ(get("UDC"), "fe800000.usb\n");
        EXPECT_EQ(links(), allLinks());
    }
    static std::vector<std::string> allLinks() { return {"mass_storage.0", "midi.midi", "ncm.network", "uac2.audio"}; }

private:
    // Declared before env_ and so destroyed after it: the directory outlasts the variable that
    // names it.
    orvl::test::TempDir dir_;
    orvl::test::ScopedEnv env_;
};

}  // namespace
