/*
 * Each call here opens its own connection through httpAsk, so no socket outlives a call. The
 * WebDriver constructor picks a port, forks the driver, polls it until it reports ready and then
 * opens one session. The page helpers go through command(), which puts the session id in the path
 * and leaves the HTTP status in lastStatus_ for them to read before the next command overwrites
 * it. Destruction runs the other way: session first, then the child process.
 */
#pragma once
// A small WebDriver client for the page tests: chromedriver as a child on a
// free loopback port, Chromium headless in it, and the W3C JSON commands sent
// over plain HTTP from here.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WaitUntil.h"
#include "files/ProjectJsonFx.h"

namespace orvl::test {

struct HttpReply {
    int status = 0;
    std::string body;
};

// One HTTP/1.1 request to 127.0.0.1:port with "Connection: close"; status 0 when nothing answers.
inline HttpReply httpAsk(int port, std::string const& method, std::string const& target, std::string const& body = {},
                         std::string const& type = "application/json") {
    HttpReply out;
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return out;
    }
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\nContent-Type: " + type +
                          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
        reply.append(buf, static_cast<std::size_t>(n));
        // chromedriver may keep the connection: stop once the announced body is in.
        std::size_t const head = reply.find("\r\n\r\n");
        // The head can arrive split over several reads; without its blank line neither its length
        // header nor the start of the body is known yet.
        if (head == std::string::npos)
            continue;
        // HTTP header names are case-insensitive, so the search runs on a lower-cased copy and
        // reply keeps its own bytes.
        std::string lowerHead = reply.substr(0, head);
        for (char& c : lowerHead)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t const cl = lowerHead.find("content-length:");
        // "content-length:" is 15 characters and stoull skips the space after it. With the blank
        // line at offset 100 and an announced length of 20, reading stops once 100 + 4 + 20 = 124
        // bytes are in.
        if (cl != std::string::npos && reply.size() >= head + 4 + std::stoull(lowerHead.substr(cl + 15)))
            break;
    }
    ::close(fd);
    std::size_t const head = reply.find("\r\n\r\n");
    // "HTTP/1.1 200" is 12 characters with the code at offset 9; a shorter or headless reply
    // returns with status 0.
    if (reply.size() < 12 || head == std::string::npos)
        return out;
    out.status = std::atoi(reply.c_str() + 9);
    out.body = reply.substr(head + 4);
    std::size_t const cl = reply.substr(0, head).find("ontent-Length:");
    if (cl != std::string::npos) {
        std::size_t const n = std::stoull(reply.substr(cl + 14, head - cl - 14));
        // Only cuts surplus bytes; a body that ended early stays as short as it came.
        if (out.body.size() > n)
            out.body.resize(n);
    }
    return out;
}

// A loopback port nothing listens on right now.
inline int freePort() {
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    // The port stays 0 from the zeroed struct, which asks the kernel to choose one at bind;
    // getsockname then reads back the choice.
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

class WebDriver {
public:
    using json = nlohmann::json;

    // Starts chromedriver; ok() says whether a browser session is open.
    WebDriver(std::string const& driver, std::string const& browser, std::string const& profile) {
        port_ = freePort();
        pid_ = ::fork();
        if (pid_ == 0) {
            std::string const portArg = "--port=" + std::to_string(port_);
            ::execl(driver.c_str(), driver.c_str(), portArg.c_str(), "--allowed-ips=127.0.0.1",
                    static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and buffered output the
            // child copied from the test process, which would otherwise run or print twice.
            _exit(127);
        }
        // Until the driver listens, httpAsk returns an empty body, which counts as not ready. If
        // the wait gives up, session_ and error_ both stay empty, so ok() is false with no error
        // text.
        if (!waitUntil([&] { return httpAsk(port_, "GET", "/status").body.find("\"ready\":true") != std::string::npos; }))
            return;
        std::vector<std::string> args{"--headless=new", "--window-size=1280,800", "--disable-gpu",
                                      "--no-first-run", "--disable-extensions", "--user-data-dir=" + profile,
                                      "--lang=en-US"};
        if (::geteuid() == 0)
            args.push_back("--no-sandbox");  // Chromium refuses to start its sandbox as root
        // "ignore" leaves dialogs open so that alertText() and answerAlert() can reach them, and
        // the logging preference is what fills consoleLog().
        json caps = {{"capabilities",
                      {{"alwaysMatch",
                        {{"browserName", "chrome"},
                         {"goog:chromeOptions", {{"binary", browser}, {"args", args}}},
                         {"goog:loggingPrefs", {{"browser", "ALL"}}},
                         {"unhandledPromptBehavior", "ignore"}}}}}};
        HttpReply const r = httpAsk(port_, "POST", "/session", caps.dump());
        // With exceptions off, malformed JSON becomes a discarded value for which contains() is
        // false, so it ends in the error branch with the raw body kept.
        json const j = json::parse(r.body, nullptr, false);
        if (r.status == 200 && j.contains("value") && j["value"].contains("sessionId"))
            session_ = j["value"]["sessionId"].get<std::string>();
        else
            error_ = r.body;
    }
    // The session is deleted while the driver still runs, because the driver is what closes the
    // browser.
    ~WebDriver() {
        if (!session_.empty())
            httpAsk(port_, "DELETE", "/session/" + session_);
        // A failed fork leaves pid_ at -1, and kill(-1) would signal every process the user may
        // signal. waitpid reaps the child so that no zombie remains.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would end the same session and signal the same child a second time.
    WebDriver(WebDriver const&) = delete;
    WebDriver& operator=(WebDriver const&) = delete;

    bool ok() const { return !session_.empty(); }
    std::string const& error() const { return error_; }

    // A command of the session; its "value" (null on a transport failure, the error object on an error).
    json command(std::string const& method, std::string const& path, json const& body = json::object()) {
        HttpReply const r = httpAsk(port_, method, "/session/" + session_ + path, method == "GET" ? "" : body.dump());
        lastStatus_ = r.status;
        json const j = json::parse(r.body, nullptr, false);
        if (j.is_discarded() || !j.contains("value"))
            return nullptr;
        return j["value"];
    }
    // Belongs to the latest command only: after text() it is the status of the text request, or of
    // the search when nothing matched. 0 means no usable reply came.
    int lastStatus() const { return lastStatus_; }

    void go(std::string const& url) { command("POST", "/url", {{"url", url}}); }
    // The script is a function body: it needs its own return to give a value back, and finds args
    // in arguments.
    json run(std::string const& script, json args = json::array()) {
        return command("POST", "/execute/sync", {{"script", script}, {"args", std::move(args)}});
    }
    // The browser adds a callback as the last of the script's arguments; the reply waits until the
    // script calls it with the result.
    json runAsync(std::string const& script, json args = json::array()) {
        return command("POST", "/execute/async", {{"script", script}, {"args", std::move(args)}});
    }
    // The element reference of the first match, or null.
    json find(std::string const& css) {
        json const v = command("POST", "/element", {{"using", "css selector"}, {"value", css}});
        // An error's value is an object too, so the status has to tell a missing element from a
        // found one.
        if (lastStatus_ != 200 || !v.is_object())
            return nullptr;
        return v;
    }
    // An element reference is an object with one entry, its key fixed by the standard, so the
    // first value is the id. Null has no entry; callers test for it first.
    static std::string id(json const& element) { return element.begin().value().get<std::string>(); }
    bool click(std::string const& css) {
        json const e = find(css);
        if (e.is_null())
            return false;
        command("POST", "/element/" + id(e) + "/click");
        return lastStatus_ == 200;
    }
    // Nothing clears the field first, so the keys add to what it already holds.
    bool type(std::string const& css, std::string const& text) {
        json const e = find(css);
        if (e.is_null())
            return false;
        command("POST", "/element/" + id(e) + "/value", {{"text", text}});
        return lastStatus_ == 200;
    }
    // A missing element and one without visible text both give "".
    std::string text(std::string const& css) {
        json const e = find(css);
        if (e.is_null())
            return {};
        json const v = command("GET", "/element/" + id(e) + "/text");
        return v.is_string() ? v.get<std::string>() : std::string();
    }
    // The text of an open alert, confirm or prompt ("" when none is open).
    std::string alertText() {
        json const v = command("GET", "/alert/text");
        return lastStatus_ == 200 && v.is_string() ? v.get<std::string>() : std::string();
    }
    // The text has to go in before the accept, which closes the prompt. An empty text is not sent,
    // so the prompt keeps its default.
    void answerAlert(bool accept, std::string const& text = {}) {
        if (!text.empty())
            command("POST", "/alert/text", {{"text", text}});
        command("POST", accept ? "/alert/accept" : "/alert/dismiss");
    }
    std::string screenshotPng() {
        // JSON cannot carry raw PNG bytes, so they come as base64; an error's object fails the
        // string test and gives "".
        json const v = command("GET", "/screenshot");
        return v.is_string() ? orvl::base64Decode(v.get<std::string>()) : std::string();
    }
    // The browser's console since the last call.
    json consoleLog() { return command("POST", "/se/log", {{"type", "browser"}}); }

    int port_ = 0;

private:
    pid_t pid_ = -1;
    std::string session_;
    std::string error_;
    int lastStatus_ = 0;
};

}  // namespace orvl::test
