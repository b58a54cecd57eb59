// The server core against raw sockets: reading heads and bodies, the limits,
// the reply form, the text utilities and the connection limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerRig.h"

namespace orvl::test {
namespace {

TEST(RemoteUtilities, ParamDecodesTheFirstExactNameAndRefusesBadEscapes) {
    struct Case {
        char const* target;
        char const* name;
        bool found;
        char const* value;
    };
    for (Case const& c : {Case{"/ls?a=1&root=internal", "root", true, "internal"},
                          Case{"/ls?root&a=1", "root", false, ""},
                          Case{"/ls?Root=a", "root", false, ""},
                          Case{"/ls?path=a%2Fb", "path", true, "a/b"},
                          Case{"/ls?path=a+b", "path", true, "a+b"},
                          Case{"/ls?path=%zz", "path", false, ""},
                          Case{"/ls?path=%00", "path", false, ""},
                          Case{"/ls?path=ab%4", "path", false, "ab"},
                          Case{"/ls?root=card&root=internal", "root", true, "card"},
                          Case{"/ls", "root", false, ""}}) {
        std::string value;
        EXPECT_EQ(RemoteServer::param(c.target, c.name, value), c.found) << c.target;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.target;
        }
    }
    std::string out;
    EXPECT_FALSE(RemoteServer::urlDecode(std::string("a\0b", 3), out));
    EXPECT_TRUE(RemoteServer::urlDecode("%41%62", out));
    EXPECT_EQ(out, "Ab");
}

TEST(RemoteUtilities, JsonStrEscapesQuotesBackslashesAndControlBytesOnly) {
    EXPECT_EQ(RemoteServer::jsonStr("\t\"\xC3\xA9"), "\"\\u0009\\\"\xC3\xA9\"");
    EXPECT_EQ(RemoteServer::jsonStr("a\\b\x1f\x7f"), "\"a\\\\b\\u001f\x7f\"");
    EXPECT_EQ(RemoteServer::lower("Content-LENGTH: 5"), "content-length: 5");
}

TEST(RemoteUtilities, NumbersSaturateAndTheStreamScaleIsHeldToOneToFour) {
    EXPECT_EQ(RemoteServer::saturatingNumber("   42x"), 42u);
    EXPECT_EQ(RemoteServer::saturatingNumber("99999999999999999999999999"), UINT64_MAX);
    EXPECT_EQ(RemoteServer::saturatingNumber("x"), 0u);
    EXPECT_EQ(RemoteServer::pauseMs("wait500"), 500);
    EXPECT_EQ(RemoteServer::pauseMs("wait"), 0);
    EXPECT_EQ(RemoteServer::pauseMs("waitx"), 0);
    EXPECT_EQ(RemoteServer::pauseMs("wait-5"), 0);
    EXPECT_EQ(RemoteServer::pauseMs("wait999999999999999999999"), INT64_MAX);
    struct Case {
        char const* target;
        int scale;
    };
    for (Case const& c : {Case{"/stream?scale=9", 4}, Case{"/stream?scale=0", 1}, Case{"/stream?scale=-3", 1},
                          Case{"/stream?scale=", 3}, Case{"/stream", 3}, Case{"/stream?scale=abc", 1},
                          Case{"/stream?scale=2", 2}, Case{"/stream?scale=99999999999999999999", 4}})
        EXPECT_EQ(RemoteServer::streamScale(c.target), c.scale) << c.target;
}

TEST(RemoteUtilities, AnAddressMayCarryItsPortAndOtherwiseTakesTheDefault) {
    struct Case {
        char const* text;
        char const* host;
        int port;
    };
    // No port, or one that is no port: the default, which nothing here binds.
    int const defaultPort = RemoteServer::kPort;
    for (Case const& c : {Case{"127.0.0.1", "127.0.0.1", defaultPort}, Case{"127.0.0.1:0", "127.0.0.1", 0},
                          Case{"127.0.0.1:8080", "127.0.0.1", 8080}, Case{"127.0.0.1:65535", "127.0.0.1", 65535},
                          Case{"127.0.0.1:65536", "127.0.0.1:65536", defaultPort}, Case{"127.0.0.1:", "127.0.0.1:", defaultPort},
                          Case{"127.0.0.1:80a", "127.0.0.1:80a", defaultPort}, Case{"127.0.0.1:123456", "127.0.0.1:123456", defaultPort},
                          Case{"", "", defaultPort}, Case{":9000", "", 9000}}) {
        std::string host = "stale";
        int port = -1;
        RemoteServer::splitAddress(c.text, host, port);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

TEST(RemoteCore, HeadsUpToTheLimitAreServedAndOneByteMoreIsRefused) {
    ServerRig rig;
    ASSERT_TRUE(rig.started) << rig.log;
    auto headOf = [](std::size_t size) {
        std::string const start = "GET /status HTTP/1.0\r\nX-Pad: ";
        std::string head = start + std::string(size - start.size() - 4, 'a') + "\r\n\r\n";
        return head;
    };
    ASSERT_EQ(headOf(16384).size(), 16384u);
    std::string const fits = rig.request(headOf(16384));
    EXPECT_EQ(statusOf(fits), 200) << fits.substr(0, 80);
    EXPECT_EQ(bodyOf(fits), "{\"control\":true,\"stream\":true}\n");
    std::string const over = rig.request(headOf(16385));
    EXPECT_EQ(statusOf(over), 431);
    EXPECT_EQ(bodyOf(over), "request head too large\n");
}

TEST(RemoteCore, RequestLinesAndLengthsAnswerAsTheirCasesSay) {
    ServerRig rig;
    ASSERT_TRUE(rig.started) << rig.log;
    struct Case {
        char const* name;
        std::string request;
        int status;
        std::string body;
    };
    std::string const needLength = "a Content-Length is needed (no chunked uploads)\n";
    for (Case const& c : {
             Case{"1.1 answered 1.0", "GET /status HTTP/1.1\r\nHost: 127.0.0.1:7171\r\n\r\n", 200,
                  "{\"control\":true,\"stream\":true}\n"},
             Case{"method only", "GET\r\n\r\n", 400, "bad request\n"},
             Case{"target without slash", "GET status HTTP/1.0\r\n\r\n", 400, "bad request\n"},
             Case{"length and chunked", "PUT /put?root=internal&path=a HTTP/1.0\r\nContent-Length: 3\r\nTransfer-Encoding: identity\r\n\r\nabc", 411, needLength},
             Case{"no length", "PUT /binary HTTP/1.0\r\n\r\n", 411, needLength},
             Case{"length in any case, blanks", "POST /keys HTTP/1.0\r\ncOnTeNt-LeNgTh:    5\r\n\r\nenter", 200, "ok\n"},
             Case{"over a MiB runs empty", "POST /keys HTTP/1.0\r\nContent-Length: 1048577\r\n\r\nenter", 200, "ok\n"},
             Case{"saturated length", "POST /keys HTTP/1.0\r\nContent-Length: 999999999999999999999999\r\n\r\nenter", 200, "ok\n"},
             Case{"HEAD unknown", "HEAD / HTTP/1.0\r\n\r\n", 404, "unknown: HEAD /\n"},
             Case{"POST of a GET route", "POST /ls?root=card HTTP/1.0\r\n\r\n", 404, "unknown: POST /ls?root=card\n"},
             Case{"GET of a POST prefix", "GET /mkdir?x HTTP/1.0\r\n\r\n", 404, "unknown: GET /mkdir?x\n"},
         }) {
        std::string const reply = rig.request(c.request);
        EXPECT_EQ(reply.substr(0, 9), "HTTP/1.0 ") << c.name;
        EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(statusOf(reply), c.status) << c.name << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.body) << c.name;
    }
    // Only the request within the limit reached the UI thread.
    EXPECT_EQ(rig.args(), (std::vector<std::string>{"enter"}));
}

TEST(RemoteCore, TheSeventeenthConnectionIsBusyWhileSixteenRun) {
    ServerRig rig;
    ASSERT_TRUE(rig.started) << rig.log;
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < RemoteServer::kConnectionLimit; ++i) {
        held.push_back(std::make_unique<Client>(rig.port));
        ASSERT_TRUE(held.back()->ok());
    }
    ASSERT_TRUE(waitUntil([&] { return rig.server->connections() == RemoteServer::kConnectionLimit; }));
    Client extra(rig.port);
    std::string const busy = extra.readAll();
    EXPECT_EQ(statusOf(busy), 503);
    EXPECT_EQ(bodyOf(busy), "busy\n");
    // One leaves: the next is served.
    held.front()->close();
    ASSERT_TRUE(waitUntil([&] { return rig.server->connections() < RemoteServer::kConnectionLimit; }));
    EXPECT_EQ(statusOf(rig.get("/status")), 200);
}

TEST(RemoteCore, AHandlerThatThrowsAnswers500WithItsText) {
    ServerRig rig;
    rig.change([](RemoteServer::Settings& s) { s.stats = [] () -> std::string { throw std::runtime_error("no figures"); }; });
    std::string const reply = rig.get("/stats");
    EXPECT_EQ(statusOf(reply), 500);
    EXPECT_EQ(bodyOf(reply), "failed: no figures\n");
    std::lock_guard<std::mutex> hold(rig.mutex);
    EXPECT_NE(rig.log.find("[orvelin] remote: request failed: no figures\n"), std::string::npos);
}

TEST(RemoteCore, ABindThatFailsIsLoggedOnceAndRetriedUntilTheAddressIsThere) {
    std::mutex m;
    std::string log;
    auto logTo = [&](std::string const& line) {
        std::lock_guard<std::mutex> hold(m);
        log += line;
    };
    auto logged = [&] {
        std::lock_guard<std::mutex> hold(m);
        return log;
    };
    {
        RemoteServer::Settings settings;
        settings.log = logTo;
        auto server = RemoteServer::create(std::move(settings));
        server->applySwitches(true, false, "", "", "", "");
        server->applySwitches(false, true, "", "", "", "");  // started once only
        EXPECT_FALSE(server->controlOn());
        server->stop();
        server->applySwitches(true, true, "", "", "", "");  // not started again after stop
        EXPECT_FALSE(server->running());
        std::string const text = logged();
        std::string const line = "[orvelin] remote: :7171 not up yet (";
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
        EXPECT_NE(text.find(") - retrying every 2 s\n"), std::string::npos) << text;
    }
    std::atomic<bool> up{false};
    RemoteServer::Settings settings;
    settings.log = logTo;
    settings.addrSource = [&] { return up.load() ? std::string("127.0.0.1") : std::string(); };
    auto server = RemoteServer::create(std::move(settings));
    EXPECT_FALSE(server->start("", 0, "", "", ""));
    up.store(true);
    EXPECT_TRUE(waitUntil([&] { return logged().find("[orvelin] remote: listening on http://127.0.0.1:") != std::string::npos; }));
    Client c(server->port());
    EXPECT_TRUE(c.ok());
    server->stop();
}

// A run beside another one that holds the default port: its address with ":0" listens on a
// free port and says which; a taken port is retried like an absent address.
TEST(RemoteCore, AnAddressWithPortZeroListensOnAFreePortAndLogsIt) {
    std::mutex m;
    std::string log;
    auto logTo = [&](std::string const& line) {
        std::lock_guard<std::mutex> hold(m);
        log += line;
    };
    auto logged = [&] {
        std::lock_guard<std::mutex> hold(m);
        return log;
    };
    RemoteServer::Settings settings;
    settings.log = logTo;
    auto server = RemoteServer::create(std::move(settings));
    server->applySwitches(true, false, "127.0.0.1:0", "", "", "");
    ASSERT_TRUE(server->listening()) << logged();
    int const port = server->port();
    EXPECT_NE(port, 0);
    EXPECT_EQ(logged(), "[orvelin] remote: listening on http://127.0.0.1:" + std::to_string(port) + "\n");
    Client c(port);
    EXPECT_TRUE(c.ok());

    std::string secondLog;
    RemoteServer::Settings secondSettings;
    secondSettings.log = [&](std::string const& line) { secondLog += line; };
    auto second = RemoteServer::create(std::move(secondSettings));
    std::string const taken = "127.0.0.1:" + std::to_string(port);
    second->applySwitches(true, false, taken, "", "", "");
    EXPECT_FALSE(second->listening());
    EXPECT_EQ(secondLog.rfind("[orvelin] remote: " + taken + " not up yet (", 0), 0u) << secondLog;
    second->stop();
    server->stop();
}

}  // namespace
}  // namespace orvl::test
