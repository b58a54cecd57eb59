// Reading a request and sending it down its route: the access rules, the
// report routes, the jobs of the UI thread and the screen picture and stream.

#include "remote/RemoteServer.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvl {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool startsWith(std::string const& s, char const* prefix) { return s.rfind(prefix, 0) == 0; }

bool inputBefore(int fd, Steady::time_point deadline) {
    for (;;) {
        auto const left = std::chrono::duration_cast<milliseconds>(deadline - Steady::now()).count();
        if (left < 1)
            return false;
        pollfd p{fd, POLLIN, 0};
        int const r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 10000)));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

char const* const kStreamPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Orvelin</title></head>"
    "<body style=\"margin:0;background:#000;overflow:hidden\"><img src=\"/stream?scale=3\" "
    "style=\"display:block;width:100vw;height:100vh;object-fit:contain;image-rendering:pixelated\">"
    "</body></html>\n";

// The value of a lower-cased header line after its name, blanks and the line end trimmed.
std::string headerValue(std::string const& line, std::size_t nameLength) {
    std::size_t b = nameLength;
    std::size_t e = line.size();
    while (b < e && (line[b] == ' ' || line[b] == '\t'))
        ++b;
    while (e > b && (line[e - 1] == '\r' || line[e - 1] == ' ' || line[e - 1] == '\t'))
        --e;
    return line.substr(b, e - b);
}

struct Head {
    std::string method, target, path;
    std::uint64_t length = 0;
    bool hasLength = false;
    bool chunked = false;
    bool hasHost = false;
    std::string host, origin, referer, fetchSite;
    bool hasOrigin = false, hasReferer = false;
};

// Whether a changing request comes from a page of this server (or from a script that names no page).
bool sameOrigin(Head const& h) {
    if (h.fetchSite == "cross-site")
        return false;
    std::string const own = "http://" + h.host;
    if (h.hasOrigin)
        return h.hasHost && h.origin == own;
    if (h.hasReferer)
        return h.hasHost && (h.referer == own || startsWith(h.referer, (own + "/").c_str()));
    return true;
}

}  // namespace

void RemoteServer::handle(int fd) {
    auto const began = Steady::now();
    std::string raw;
    bool complete = false;
    while (raw.size() < kHeadLimit) {
        if (!inputBefore(fd, began + std::chrono::seconds(15)))
            return;
        char c = 0;
        if (::recv(fd, &c, 1, 0) != 1)
            return;
        raw += c;
        if (raw.size() >= 4 && raw.compare(raw.size() - 4, 4, "\r\n\r\n") == 0) {
            complete = true;
            break;
        }
    }
    if (!complete) {
        reply(fd, 431, "text/plain", "request head too large\n");
        return;
    }

    Head h;
    std::size_t const lineEnd = raw.find('\n');
    std::string const requestLine = raw.substr(0, lineEnd);
    {
        std::size_t at = 0;
        auto word = [&] {
            while (at < requestLine.size() && std::isspace(static_cast<unsigned char>(requestLine[at])))
                ++at;
            std::size_t const b = at;
            while (at < requestLine.size() && !std::isspace(static_cast<unsigned char>(requestLine[at])))
                ++at;
            return requestLine.substr(b, at - b);
        };
        h.method = word();
        h.target = word();
    }
    h.path = h.target.substr(0, h.target.find('?'));
    if (h.path.empty() || h.path[0] != '/') {
        reply(fd, 400, "text/plain", "bad request\n");
        return;
    }
    // The rest of the head line by line, the rest of the request line first.
    for (std::size_t at = requestLine.size(); at < raw.size();) {
        std::size_t end = raw.find('\n', at);
        if (end == std::string::npos)
            end = raw.size();
        std::string const line = lower(raw.substr(at, end - at));
        at = end + 1;
        if (startsWith(line, "content-length:")) {
            h.length = saturatingNumber(line.substr(15));
            h.hasLength = true;
        } else if (startsWith(line, "transfer-encoding:")) {
            h.chunked = true;
        } else if (startsWith(line, "host:")) {
            h.host = headerValue(line, 5);
            h.hasHost = true;
        } else if (startsWith(line, "origin:")) {
            h.origin = headerValue(line, 7);
            h.hasOrigin = true;
        } else if (startsWith(line, "referer:")) {
            h.referer = headerValue(line, 8);
            h.hasReferer = true;
        } else if (startsWith(line, "sec-fetch-site:")) {
            h.fetchSite = headerValue(line, 15);
        }
    }
    // A name rebound to this address never reaches a route, and no other site's page changes anything.
    if (h.hasHost && !hostAllowed(h.host)) {
        reply(fd, 403, "text/plain", "forbidden: the Host must be this unit's address\n");
        return;
    }
    if ((h.method == "POST" || h.method == "PUT") && !sameOrigin(h)) {
        reply(fd, 403, "text/plain", "forbidden: a change from another site's page\n");
        return;
    }
    if (h.method == "PUT" && (!h.hasLength || h.chunked)) {
        reply(fd, 411, "text/plain", "a Content-Length is needed (no chunked uploads)\n");
        return;
    }

    Request r{fd, h.method, h.target, h.path, h.length, {}};
    bool const get = r.method == "GET";
    bool const control = control_.load();
    bool const stream = stream_.load();
    // A path no route names still needs control and changes nothing.
    Route const* const rules = routeOfPath(r.path);
    Gate const gate = rules ? rules->gate : Gate::Control;

    // The state of the two switches, whatever they say.
    if (get && r.path == "/status") {
        reply(fd, 200, "application/json",
              std::string("{\"control\":") + (control ? "true" : "false") + ",\"stream\":" + (stream ? "true" : "false") +
                  "}\n");
        return;
    }
    // With control off the page itself still loads, to say so.
    if (get && gate != Gate::Stream && !control && embedded(r))
        return;
    if (gate == Gate::Stream && !stream) {
        reply(fd, 403, "text/plain", "screen stream is off (SETTINGS > USB)\n");
        return;
    }
    if (gate == Gate::Control && !control) {
        reply(fd, 403, "text/plain", "remote control is off (SETTINGS > USB)\n");
        return;
    }
    // While the card is lent to the computer only the internal storage changes.
    if (!settings_.sdBusyPath.empty() && ::access(settings_.sdBusyPath.c_str(), F_OK) == 0) {
        bool const fileChange = rules && rules->files == Files::Changed;
        char const* const lent = "the SD card is on the computer (SD Card Access): try again once it's back\n";
        if (r.method == "PUT" && !fileChange) {
            reply(fd, 409, "text/plain", lent);
            return;
        }
        if ((r.method == "PUT" || r.method == "POST") && fileChange) {
            std::string root;
            if (!param(r.target, "root", root) || root != "internal") {
                reply(fd, 409, "text/plain", lent);
                return;
            }
        }
    }

    Route const* route = nullptr;
    for (Route const& candidate : routes()) {
        if (r.method != candidate.method)
            continue;
        if (candidate.match == Match::Path ? r.path == candidate.path : startsWith(r.target, candidate.path)) {
            route = &candidate;
            break;
        }
    }
    if (route && route->body == Body::Streamed)
        return route->handler(*this, r);
    if (h.length >= 1 && h.length <= kBodyLimit) {
        r.body.resize(static_cast<std::size_t>(h.length));
        auto const until = Steady::now() + std::chrono::seconds(30);
        for (std::size_t got = 0; got < r.body.size();) {
            if (!inputBefore(fd, until))
                return;
            ssize_t const n = ::recv(fd, r.body.data() + got, r.body.size() - got, 0);
            if (n <= 0)
                return;
            got += static_cast<std::size_t>(n);
        }
    }
    if (route)
        return route->handler(*this, r);
    if (get && embedded(r))
        return;
    reply(fd, 404, "text/plain", "unknown: " + r.method + " " + r.target + "\n");
}

bool RemoteServer::embedded(Request const& r) {
    if (!settings_.webFile)
        return false;
    std::string name = r.path.substr(1);
    if (name.empty())
        name = "index.html";
    std::string body, mime;
    if (!settings_.webFile(name, body, mime))
        return false;
    reply(r.fd, 200, mime.c_str(), body, "Cache-Control: no-cache\r\n");
    return true;
}

void RemoteServer::keysRoute(Request const& r) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : r.body) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            if (!token.empty())
                tokens.push_back(std::move(token));
            token.clear();
        } else {
            token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    std::string errors;
    for (std::string const& t : tokens) {
        if (!running_.load())
            continue;
        if (t.size() > 4 && startsWith(t, "wait")) {
            for (std::int64_t left = pauseMs(t); left > 0 && running_.load(); left -= 50)
                std::this_thread::sleep_for(milliseconds(std::min<std::int64_t>(left, 50)));
            continue;
        }
        Answer const answer = ask(Job::Kind::Key, t, 3000);
        std::string const& said = answer.answered() ? answer.text : answer.failure;
        if (!said.empty())
            errors += t + ": " + said + "\n";
    }
    reply(r.fd, 200, "text/plain", errors.empty() ? "ok\n" : errors);
}

void RemoteServer::streamRoute(Request const& r) {
    if (!settings_.encoder) {
        reply(r.fd, 500, "text/plain", "no encoder\n");
        return;
    }
    StreamSlot const slot(*this);
    if (!slot.taken()) {
        reply(r.fd, 503, "text/plain", "too many streams\n");
        return;
    }
    streamLoop(r.fd, streamScale(r.target));
}

std::span<RemoteServer::Route const> RemoteServer::routes() {
    using S = RemoteServer;
    using R = Request const&;
    constexpr Match path = Match::Path, start = Match::TargetStart;
    constexpr Body read = Body::Read, streamed = Body::Streamed;
    constexpr Gate control = Gate::Control, stream = Gate::Stream, ungated = Gate::Open;
    constexpr Files kept = Files::Kept, changed = Files::Changed;
    // In the order they are tried; the uploads read their own bodies.
    static Route const table[] = {
        {"PUT", "/binary", path, streamed, control, kept, [](S& s, R r) { s.putBinary(r.fd, r.length); }},
        {"PUT", "/model?name=", start, streamed, control, kept,
         [](S& s, R r) { s.putModel(r.fd, r.length, r.target.substr(12)); }},
        {"PUT", "/card-file?path=", start, streamed, control, kept,
         [](S& s, R r) { s.putCardFile(r.fd, r.length, r.target.substr(16)); }},
        {"PUT", "/put?", start, streamed, control, changed, [](S& s, R r) { s.putFile(r.fd, r.length, r.target); }},
        {"GET", "/info", path, read, ungated, kept,
         [](S& s, R r) {
             reply(r.fd, 200, "text/plain", "Orvelin remote 1 (" + s.settings_.versionText + ", built " + s.settings_.buildStamp + ")\n");
         }},
        {"GET", "/log", path, read, control, kept,
         [](S& s, R r) {
             std::string text;
             appendFile((s.folders_.logPath + ".1").c_str(), text);
             appendFile(s.folders_.logPath.c_str(), text);
             reply(r.fd, 200, "text/plain", text);
         }},
        {"GET", "/file?path=", start, read, control, kept, [](S& s, R r) { s.getFile(r.fd, r.target.substr(11)); }},
        {"GET", "/leds", path, read, control, kept,
         [](S& s, R r) {
             Answer const answer = s.ask(Job::Kind::Leds, {}, 3000);
             replyAnswer(r.fd, answer, answer.text);
         }},
        {"GET", "/stats", path, read, control, kept,
         [](S& s, R r) {
             if (s.settings_.stats)
                 reply(r.fd, 200, "application/json", s.settings_.stats());
             else
                 reply(r.fd, 404, "text/plain", "no stats\n");
         }},
        {"GET", "/plugins", path, read, control, kept,
         [](S& s, R r) {
             if (s.settings_.plugins)
                 reply(r.fd, 200, "application/json", s.settings_.plugins());
             else
                 reply(r.fd, 404, "text/plain", "no plugin list\n");
         }},
        {"GET", "/screen-stream", path, read, stream, kept,
         [](S&, R r) { reply(r.fd, 200, "text/html", kStreamPage); }},
        {"GET", "/live", path, read, stream, kept, [](S&, R r) { reply(r.fd, 200, "text/html", kStreamPage); }},
        {"GET", "/stream", path, read, stream, kept, [](S& s, R r) { s.streamRoute(r); }},
        {"GET", "/screen", path, read, control, kept,
         [](S& s, R r) {
             Answer const answer = s.ask(Job::Kind::Screen, {}, 3000);
             if (!answer.answered())
                 reply(r.fd, 503, "text/plain", "screen: " + answer.failure + "\n");
             else
                 reply(r.fd, 200, "image/png", answer.text);
         }},
        {"GET", "/ls?", start, read, control, kept, [](S& s, R r) { s.listFolder(r.fd, r.target); }},
        {"GET", "/dl?", start, read, control, kept, [](S& s, R r) { s.download(r.fd, r.target); }},
        {"POST", "/keys", path, read, control, kept, [](S& s, R r) { s.keysRoute(r); }},
        {"POST", "/usbtest", path, read, control, kept,
         [](S& s, R r) {
             Answer const answer = s.ask(Job::Kind::UsbTest, {}, 10000);
             replyAnswer(r.fd, answer, answer.text + "\n");
         }},
        {"POST", "/usbtrace", path, read, control, kept,
         [](S& s, R r) {
             Answer const answer = s.ask(Job::Kind::UsbTrace, r.body, 3000);
             replyAnswer(r.fd, answer, answer.text + "\n");
         }},
        {"POST", "/usbmode", path, read, control, kept,
         [](S& s, R r) {
             reply(r.fd, 200, "text/plain", "switching USB audio to: " + r.body + "\n");
             s.ask(Job::Kind::UsbMode, r.body, 100);
         }},
        {"POST", "/reload", path, read, control, kept,
         [](S& s, R r) {
             reply(r.fd, 200, "text/plain", "reloading\n");
             s.ask(Job::Kind::Reload, {}, 1000);
         }},
        {"POST", "/reboot", path, read, control, kept, [](S& s, R r) { s.rebootRoute(r.fd); }},
        {"POST", "/touch", path, read, control, kept,
         [](S& s, R r) {
             Answer const answer = s.ask(Job::Kind::Touch, r.body, 3000);
             replyAnswer(r.fd, answer, answer.text.empty() ? "ok\n" : answer.text + "\n");
         }},
        {"POST", "/mkdir?", start, read, control, changed, [](S& s, R r) { s.changeFiles(r.fd, r.target); }},
        {"POST", "/rename?", start, read, control, changed, [](S& s, R r) { s.changeFiles(r.fd, r.target); }},
        {"POST", "/delete?", start, read, control, changed, [](S& s, R r) { s.changeFiles(r.fd, r.target); }},
    };
    return table;
}

RemoteServer::Route const* RemoteServer::routeOfPath(std::string const& path) {
    for (Route const& route : routes()) {
        std::string_view const pattern = route.path;
        if (path == pattern.substr(0, pattern.find('?')))
            return &route;
    }
    return nullptr;
}

}  // namespace orvl
