// The routes: the access rules by switch, Host and Origin, the card lent to a
// computer, the reports, and the jobs the UI thread answers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScopedEnv.h"
#include "ServerRig.h"
#include "TempRoots.h"

namespace orvl::test {
namespace {

std::string const kControlOff = "remote control is off (SETTINGS > USB)\n";
std::string const kStreamOff = "screen stream is off (SETTINGS > USB)\n";

void withPage(ServerRig& rig) {
    rig.change([](RemoteServer::Settings& s) {
        s.webFile = [](std::string const& name, std::string& body, std::string& mime) {
            if (name != "index.html")
                return false;
            body = "<html>page</html>";
            mime = "text/html";
            return true;
        };
        s.encoder = [](std::vector<std::uint8_t> const&, int, int, int) { return std::string("jpeg"); };
    });
}

TEST(RemoteAccess, TheSwitchesDecideWhatIsAnswered) {
    struct Case {
        bool control, stream;
        std::string request;
        int status;
        std::string body;  // empty: not compared
    };
    std::string const page = "<html>page</html>";
    for (Case const& c : {
             Case{false, false, "GET /status HTTP/1.0\r\n\r\n", 200, "{\"control\":false,\"stream\":false}\n"},
             Case{false, false, "GET / HTTP/1.0\r\n\r\n", 200, page},
             Case{false, false, "GET /info HTTP/1.0\r\n\r\n", 200, "Orvelin remote 1 (1.0 Beta 2, built 2026-12-27 12:00:00)\n"},
             Case{false, false, "GET /screen HTTP/1.0\r\n\r\n", 403, kControlOff},
             Case{false, false, "GET /stream HTTP/1.0\r\n\r\n", 403, kStreamOff},
             Case{false, false, "GET /live HTTP/1.0\r\n\r\n", 403, kStreamOff},
             Case{false, true, "GET /live HTTP/1.0\r\n\r\n", 200, ""},
             Case{false, true, "POST /keys HTTP/1.0\r\nContent-Length: 5\r\n\r\nenter", 403, kControlOff},
             // The switch goes by the path whatever the method; no route then answers.
             Case{false, true, "POST /stream HTTP/1.0\r\n\r\n", 404, "unknown: POST /stream\n"},
             Case{false, false, "POST /stream HTTP/1.0\r\n\r\n", 403, kStreamOff},
             Case{false, false, "POST /info HTTP/1.0\r\n\r\n", 404, "unknown: POST /info\n"},
             Case{false, false, "GET /ls HTTP/1.0\r\n\r\n", 403, kControlOff},
             Case{true, false, "GET /nothing HTTP/1.0\r\n\r\n", 404, "unknown: GET /nothing\n"},
             Case{true, false, "GET / HTTP/1.0\r\n\r\n", 200, page},
             Case{true, true, "GET /stats HTTP/1.0\r\n\r\n", 404, "no stats\n"},
             Case{true, true, "GET /plugins HTTP/1.0\r\n\r\n", 404, "no plugin list\n"},
             Case{true, true, "GET /log HTTP/1.0\r\n\r\n", 200, ""},
             Case{true, true, "GET /ls?root=card HTTP/1.0\r\n\r\n", 404, "no SD card\n"},
             Case{true, true, "POST /reboot HTTP/1.0\r\n\r\n", 409, "not rebooting: no card folder - the unit would start stock\n"},
         }) {
        ServerRig rig;
        withPage(rig);
        rig.server->setSwitches(c.control, c.stream);
        std::string const reply = rig.request(c.request);
        std::string const what = c.request.substr(0, c.request.find('\r')) + (c.control ? " control" : "") +
                                 (c.stream ? " stream" : "");
        EXPECT_EQ(statusOf(reply), c.status) << what << "\n" << reply;
        if (!c.body.empty()) {
            EXPECT_EQ(bodyOf(reply), c.body) << what;
        }
    }
}

TEST(RemoteAccess, TheStreamPageAndTheLogAreWhatTheySay) {
    ServerRig rig;
    TempDir dir;
    std::string const log = (dir / "orvelin.log").string();
    rig.changeFolders([&](RemoteServer::Folders& f) { f.logPath = log; });
    EXPECT_EQ(bodyOf(rig.get("/log")), "");
    std::ofstream(log + ".1") << "older\n";
    std::ofstream(log) << "newer\n";
    EXPECT_EQ(bodyOf(rig.get("/log")), "older\nnewer\n");
    std::string const page = rig.get("/screen-stream");
    EXPECT_NE(page.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_NE(bodyOf(page).find("<img src=\"/stream?scale=3\""), std::string::npos);
    EXPECT_EQ(bodyOf(page).back(), '\n');
    EXPECT_EQ(bodyOf(rig.get("/live")), bodyOf(page));
}

TEST(RemoteAccess, HostAndOriginKeepOtherSitesOut) {
    struct Case {
        char const* name;
        std::string method;
        std::string headers;
        int status;
    };
    for (Case const& c : {
             Case{"no host", "GET", "", 200},
             Case{"IPv4 with port", "GET", "Host: 127.0.0.1:7171\r\n", 200},
             Case{"IPv4", "GET", "Host: 10.0.0.2\r\n", 200},
             Case{"localhost", "GET", "Host: LocalHost:7171\r\n", 200},
             Case{"a name", "GET", "Host: orvelin.example\r\n", 403},
             Case{"a name with port", "GET", "Host: evil.example:7171\r\n", 403},
             Case{"not quite IPv4", "GET", "Host: 127.1\r\n", 403},
             Case{"bad port", "GET", "Host: 127.0.0.1:x\r\n", 403},
             Case{"script POST", "POST", "Host: 127.0.0.1:7171\r\n", 200},
             Case{"own page POST", "POST", "Host: 127.0.0.1:7171\r\nOrigin: http://127.0.0.1:7171\r\n", 200},
             Case{"own referer", "POST", "Host: 127.0.0.1:7171\r\nReferer: http://127.0.0.1:7171/index.html\r\n", 200},
             Case{"other origin", "POST", "Host: 127.0.0.1:7171\r\nOrigin: http://evil.example\r\n", 403},
             Case{"null origin", "POST", "Host: 127.0.0.1:7171\r\nOrigin: null\r\n", 403},
             Case{"other referer", "POST", "Host: 127.0.0.1:7171\r\nReferer: http://127.0.0.1:71710/x\r\n", 403},
             Case{"cross-site", "POST", "Host: 127.0.0.1:7171\r\nSec-Fetch-Site: cross-site\r\n", 403},
             Case{"origin without host", "POST", "Origin: http://127.0.0.1:7171\r\n", 403},
             Case{"GET with other origin", "GET", "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\n", 200},
         }) {
        ServerRig rig;
        std::string const target = c.method == "GET" ? "/status" : "/keys";
        std::string const reply =
            rig.request(c.method + " " + target + " HTTP/1.0\r\n" + c.headers + "Content-Length: 0\r\n\r\n");
        EXPECT_EQ(statusOf(reply), c.status) << c.name << "\n" << reply;
        EXPECT_EQ(reply.find("Access-Control"), std::string::npos) << c.name;
    }
}

TEST(RemoteAccess, WhileTheCardIsLentOnlyInternalChangesPass) {
    TempDir dir;
    std::string const busy = (dir / "sd-busy").string();
    std::ofstream(busy) << "";
    std::string const lent = "the SD card is on the computer (SD Card Access): try again once it's back\n";
    struct Case {
        std::string request;
        int status;
    };
    for (Case const& c : {
             Case{"PUT /binary HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 409},
             Case{"PUT /put?root=internal&path=a HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 404},
             Case{"PUT /put?root=card&path=a HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 409},
             Case{"PUT /put?path=a HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 409},
             Case{"POST /delete?root=internal&path=a HTTP/1.0\r\n\r\n", 404},
             Case{"POST /delete?root=card&path=a HTTP/1.0\r\n\r\n", 409},
             Case{"POST /mkdir HTTP/1.0\r\n\r\n", 409},  // a change without its query is still one
             Case{"POST /mkdir?root=internal&path=a HTTP/1.0\r\n\r\n", 404},
             Case{"POST /keys HTTP/1.0\r\n\r\n", 200},
             Case{"GET /status HTTP/1.0\r\n\r\n", 200},
             Case{"GET /ls?root=card HTTP/1.0\r\n\r\n", 404},
         }) {
        ServerRig rig;
        rig.change([&](RemoteServer::Settings& s) { s.sdBusyPath = busy; });
        std::string const reply = rig.request(c.request);
        EXPECT_EQ(statusOf(reply), c.status) << c.request;
        if (c.status == 409) {
            EXPECT_EQ(bodyOf(reply), lent);
        }
    }
}

TEST(RemoteReports, StatsListTheCoreSlotsInTheirOrderAndNoCardAsNull) {
    TempDir dir;
    std::filesystem::create_directories(dir / "root/proc/self");
    std::ofstream(dir / "root/proc/meminfo") << "MemTotal:       1000 kB\nMemFree: 1 kB\nMemAvailable:    400 kB\n";
    std::ofstream(dir / "root/proc/self/statm") << "100 50 3 0 0 0 0\n";
    ScopedEnv env;
    env.set("ORVL_SYSROOT", (dir / "root").string()).set("ORVL_EXTERNAL", "/media").set("ORVL_INTERNAL", dir.path().string());
    std::uint64_t const page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    ServerRig rig;
    rig.change([](RemoteServer::Settings& s) { s.stats = [] { return statsJson(3, 10); }; });
    std::string const reply = rig.get("/stats");
    EXPECT_NE(reply.find("Content-Type: application/json\r\n"), std::string::npos);
    std::string const body = bodyOf(reply);
    std::size_t const one = body.find("{\"cpu\":1,");
    std::size_t const two = body.find("{\"cpu\":2,");
    std::size_t const zero = body.find("{\"cpu\":3,");
    ASSERT_NE(one, std::string::npos) << body;
    EXPECT_LT(one, two);
    EXPECT_LT(two, zero);
    EXPECT_NE(body.find("\"card_free\":null,"), std::string::npos) << body;
    EXPECT_EQ(body.find("\"internal_free\":null"), std::string::npos) << body;
    EXPECT_NE(body.find("\"temperature\":-1,"), std::string::npos) << body;
    std::uint64_t const resident = 50 * page;
    std::string const ram = "\"ram\":{\"total\":1024000,\"samples\":10,\"plugins\":";
    EXPECT_NE(body.find(ram), std::string::npos) << body;
    EXPECT_NE(body.find(",\"system\":" + std::to_string(resident < 614400 ? 614400 - resident : 0) + ",\"free\":409600}"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.back(), '\n');
    EXPECT_EQ(body.find('\n'), body.size() - 1);

    for (auto const& [cores, listed] : std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {-2, 0}, {2, 2}}) {
        std::string const text = statsJson(cores, 0);
        int count = 0;
        for (std::size_t at = text.find("\"peak\""); at != std::string::npos; at = text.find("\"peak\"", at + 1))
            ++count;
        EXPECT_EQ(count, listed) << cores;
    }
}

TEST(RemoteJobs, KeyScriptsRunTheirTokensInOrderAndReportTheUnknown) {
    ServerRig rig;
    rig.answer = [](RemoteServer::Job const& job) {
        return job.arg == "up" || job.arg == "down" || job.arg == "enter" ? std::string() : std::string("unknown token");
    };
    std::string const reply = rig.post("/keys", "Up, DOWN\nenter");
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(bodyOf(reply), "ok\n");
    EXPECT_EQ(rig.args(), (std::vector<std::string>{"up", "down", "enter"}));
    EXPECT_EQ(bodyOf(rig.post("/keys", "bogus")), "bogus: unknown token\n");
    EXPECT_EQ(bodyOf(rig.post("/keys", "wait")), "wait: unknown token\n");

    // A pause holds the next token back by its time (at least).
    auto const before = std::chrono::steady_clock::now();
    EXPECT_EQ(bodyOf(rig.post("/keys", "up wait500 down")), "ok\n");
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    std::vector<std::string> const args = rig.args();
    EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()), (std::vector<std::string>{"up", "down"}));
}

TEST(RemoteJobs, AnswersBecomeRepliesPerRoute) {
    ServerRig rig;
    rig.answer = [](RemoteServer::Job const& job) -> std::string {
        switch (job.kind) {
        case RemoteServer::Job::Kind::Leds: return "pad 1: 0,0,0\n";
        case RemoteServer::Job::Kind::Touch: return job.arg == "down 1 2" ? "" : "bad touch";
        case RemoteServer::Job::Kind::UsbTest: return "USB test playing";
        case RemoteServer::Job::Kind::UsbTrace: return "usb trace " + job.arg;
        case RemoteServer::Job::Kind::Screen: return std::string("\x89PNG", 4);
        default: return "";
        }
    };
    struct Case {
        std::string reply;
        int status;
        std::string body;
    };
    for (Case const& c : {
             Case{rig.get("/leds"), 200, "pad 1: 0,0,0\n"},
             Case{rig.post("/touch", "down 1 2"), 200, "ok\n"},
             Case{rig.post("/touch", "down"), 200, "bad touch\n"},
             Case{rig.post("/usbtest", ""), 200, "USB test playing\n"},
             Case{rig.post("/usbtrace", "off"), 200, "usb trace off\n"},
             Case{rig.post("/usbmode", "65535 4 16"), 200, "switching USB audio to: 65535 4 16\n"},
             Case{rig.get("/screen?t=123"), 200, std::string("\x89PNG", 4)},
             Case{rig.post("/reload", ""), 200, "reloading\n"},
         }) {
        EXPECT_EQ(statusOf(c.reply), c.status) << c.reply;
        EXPECT_EQ(bodyOf(c.reply), c.body);
    }
    EXPECT_NE(rig.get("/screen").find("Content-Type: image/png\r\n"), std::string::npos);
}

TEST(RemoteJobs, ABlockedMainLoopGivesTimeoutsAndAStoppedServerStopped) {
    ServerRig rig;
    rig.paused.store(true);
    EXPECT_EQ(bodyOf(rig.post("/keys", "up")), "up: timeout\n");
    std::string const leds = rig.get("/leds");
    EXPECT_EQ(statusOf(leds), 503);
    EXPECT_EQ(bodyOf(leds), "timeout\n");
    EXPECT_EQ(bodyOf(rig.get("/screen")), "screen: timeout\n");
    // No wait: queued, and the time-out at once.
    std::size_t const queued = rig.server->queuedJobs();
    EXPECT_EQ(rig.server->ask(RemoteServer::Job::Kind::Leds, "", 0).failure, "timeout");
    EXPECT_EQ(rig.server->queuedJobs(), queued + 1);
    rig.server->stop();
    EXPECT_EQ(rig.server->ask(RemoteServer::Job::Kind::Leds, "", 3000).failure, "stopped");
    EXPECT_EQ(rig.server->queuedJobs(), queued + 1);
}

}  // namespace
}  // namespace orvl::test
