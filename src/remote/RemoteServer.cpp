#include "remote/RemoteServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/StorageRoots.h"
#include "platform/Log.h"
#include "platform/SysRoot.h"
#include "platform/UsbChannels.h"

namespace orvl {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;


bool startsWith(std::string const& s, char const* prefix) { return s.rfind(prefix, 0) == 0; }

void sleepMs(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

void setTimeouts(int fd, int recvSeconds, int sendSeconds) {
    timeval r{recvSeconds, 0};
    timeval s{sendSeconds, 0};
    if (recvSeconds > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &s, sizeof s);
}

char const* const kStreamHead =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=orvlframe\r\n"
    "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";

}  // namespace

// ---- small utilities -----------------------------------------------------------------

bool sendAll(int fd, char const* data, std::size_t size) {
    while (size > 0) {
        ssize_t const n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void appendFile(char const* path, std::string& out) {
    int const fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(out.size() + static_cast<std::size_t>(st.st_size) + 4096);
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t const n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
}

bool RemoteServer::urlDecode(std::string const& in, std::string& out) {
    out.clear();
    auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        char const c = in[i];
        if (c == '\0')
            return false;
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 2 >= in.size())
            return false;
        int const hi = hex(in[i + 1]);
        int const lo = hex(in[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        int const byte = hi * 16 + lo;
        if (byte == 0)
            return false;
        out += static_cast<char>(byte);
        i += 2;
    }
    return true;
}

bool RemoteServer::param(std::string const& target, std::string const& name, std::string& value) {
    std::size_t const q = target.find('?');
    if (q == std::string::npos)
        return false;
    std::size_t at = q + 1;
    while (at <= target.size()) {
        std::size_t end = target.find('&', at);
        if (end == std::string::npos)
            end = target.size();
        std::string const piece = target.substr(at, end - at);
        std::size_t const eq = piece.find('=');
        if (eq != std::string::npos && piece.compare(0, eq, name) == 0 && eq == name.size())
            return urlDecode(piece.substr(eq + 1), value);
        at = end + 1;
    }
    return false;
}

std::string RemoteServer::lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string RemoteServer::jsonStr(std::string const& s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (char c : s) {
        auto const u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::uint64_t RemoteServer::saturatingNumber(std::string const& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::uint64_t v = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        auto const d = static_cast<std::uint64_t>(text[i] - '0');
        v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    return v;
}

std::int64_t RemoteServer::pauseMs(std::string const& token) {
    if (token.size() <= 4 || !startsWith(token, "wait"))
        return 0;
    std::string const rest = token.substr(4);
    if (rest.empty() || rest[0] == '-')
        return 0;
    std::uint64_t const v = saturatingNumber(rest[0] == '+' ? rest.substr(1) : rest);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(v, kMax));
}

std::int32_t RemoteServer::streamScale(std::string const& target) {
    std::string value;
    if (!param(target, "scale", value) || value.empty())
        return 3;
    std::size_t i = 0;
    bool negative = false;
    if (value[0] == '-' || value[0] == '+') {
        negative = value[0] == '-';
        i = 1;
    }
    if (i >= value.size() || value[i] < '0' || value[i] > '9')
        return 1;
    std::uint64_t const v = saturatingNumber(value.substr(i));
    if (negative)
        return 1;
    return static_cast<std::int32_t>(std::clamp<std::uint64_t>(v, 1, 4));
}

bool RemoteServer::hostAllowed(std::string const& host) {
    std::string name = host;
    if (std::size_t const colon = name.rfind(':'); colon != std::string::npos) {
        std::string const port = name.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        name.resize(colon);
    }
    if (name == "localhost")
        return true;
    in_addr a{};
    // inet_pton takes only the dotted quad of four decimal numbers.
    return !name.empty() && ::inet_pton(AF_INET, name.c_str(), &a) == 1;
}

// ---- replies ----------------------------------------------------------------------------

void RemoteServer::reply(int fd, int status, char const* type, std::string const& body, std::string const& extra) {
    char const* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
    char head[256];
    int n = std::snprintf(head, sizeof head,
                          "HTTP/1.0 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nConnection: close\r\n", status,
                          reason, type, body.size());
    n = std::clamp(n, 0, static_cast<int>(sizeof head) - 1);
    std::string all(head, static_cast<std::size_t>(n));
    all += extra;
    all += "\r\n";
    if (sendAll(fd, all.data(), all.size()))
        sendAll(fd, body.data(), body.size());
}

void RemoteServer::replyAnswer(int fd, Answer const& answer, std::string const& text) {
    if (!answer.answered())
        reply(fd, 503, "text/plain", answer.failure + "\n");
    else
        reply(fd, 200, "text/plain", text);
}

void RemoteServer::lingerClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    auto const until = Steady::now() + std::chrono::seconds(3);
    std::vector<char> sink(16384);
    for (;;) {
        auto const left = std::chrono::duration_cast<milliseconds>(until - Steady::now()).count();
        if (left < 1)
            return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            return;
        if (::recv(fd, sink.data(), sink.size(), 0) <= 0)
            return;
    }
}

// ---- start, listen, accept, stop -----------------------------------------------------------

bool RemoteServer::defaultReboot() {
    if (sys::headless()) {
        logLine("remote: reboot asked; not the unit, so nothing restarts");
        return false;
    }
    ::sync();
    if (std::system("systemctl reboot") == 0 || std::system("reboot") == 0)
        return true;
    logLine("remote: reboot failed: neither systemctl reboot nor reboot ran");
    return false;
}

bool RemoteServer::listenOnce() {
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port_.load()));
    int const saved = errno;
    if (::inet_pton(AF_INET, addr_.c_str(), &sa.sin_addr) != 1) {
        ::close(fd);
        errno = EADDRNOTAVAIL;
        return false;
    }
    errno = saved;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
        int const e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    socklen_t len = sizeof sa;
    if (port_.load() == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port_.store(ntohs(sa.sin_port));
    listenFd_.store(fd);
    logTo(settings_.log, "remote: listening on http://%s:%d", addr_.c_str(), port_.load());
    return true;
}

bool RemoteServer::start(std::string const& addr, int port, std::string const& cardDir, std::string const& logPath,
                         std::string const& external) {
    folders_.cardDir = cardDir;
    folders_.logPath = logPath;
    placeCardDir(external.empty() ? storage::externalRoot() : storage::normalPath(external));
    // What the checks vouch for now, so that a reboot refused later names what changed since.
    noteHeldChecks(cardPlaces());
    addr_ = addr;
    port_.store(port);
    started_ = true;
    running_.store(true);
    bool const up = listenOnce();
    int const e = errno;
    // The listener and the connections hold the server while they run.
    std::shared_ptr<RemoteServer> self = shared_from_this();
    thread_ = std::thread([self] {
        while (self->running_.load() && self->listenFd_.load() < 0) {
            for (int i = 0; i < 40 && self->running_.load(); ++i)
                sleepMs(50);
            if (!self->running_.load())
                break;
            if (self->settings_.addrSource)
                if (std::string const now = self->settings_.addrSource(); !now.empty())
                    self->addr_ = now;
            self->listenOnce();
        }
        if (self->running_.load()) {
            self->loop();
            return;
        }
        int const fd = self->listenFd_.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    });
    errno = e;
    return up;
}

// ---- the card's places ----------------------------------------------------------------------

void RemoteServer::placeCardDir(std::string const& root) {
    cardDirOnCard_.reset();
    std::string const dir = storage::normalPath(folders_.cardDir);
    // Under the bare "/media" no card is mounted: no mount point to place the folder below.
    if (dir.empty() || root.empty() || root == storage::kNoCardRoot)
        return;
    std::error_code ec;
    std::string const resolved = std::filesystem::canonical(root, ec).string();
    // The folder may be named through the card root or, where that is a link, its target.
    for (std::string const& r : {root, ec ? std::string() : resolved})
        if (storage::isUnder(dir, r)) {
            std::size_t const skip = r == "/" ? 1 : std::min(dir.size(), r.size() + 1);
            cardDirOnCard_ = dir.substr(skip);
            return;
        }
}

void RemoteServer::setFolders(Folders folders) {
    folders_ = std::move(folders);
    placeCardDir(storage::externalRoot());
}

RemoteServer::CardPlaces RemoteServer::cardPlaces() const {
    CardPlaces card;
    card.root = storage::externalRoot();
    if (card.root.empty())
        return card;
    if (cardDirOnCard_) {
        std::string const& rel = *cardDirOnCard_;
        card.dir = rel.empty() ? card.root : card.root == "/" ? "/" + rel : card.root + "/" + rel;
    } else if (std::string const given = storage::normalPath(folders_.cardDir); storage::isUnder(given, card.root)) {
        // No card root held it when it was given: a card mounted since where it was named.
        card.dir = given;
    }
    return card;
}

void RemoteServer::setSwitches(bool control, bool stream) {
    control_.store(control);
    stream_.store(stream);
    {
        std::lock_guard<std::mutex> hold(frameMutex_);
    }
    frameCv_.notify_all();
}

void RemoteServer::applySwitches(bool control, bool stream, std::string const& addr, std::string const& cardDir,
                                 std::string const& logPath, std::string const& external) {
    setSwitches(control, stream);
    if (started_)
        return;
    std::string host;
    int port = kPort;
    splitAddress(addr, host, port);
    bool const up = start(host, port, cardDir, logPath, external);
    if (!up) {
        logTo(settings_.log, "remote: %s:%d not up yet (%s) - retrying every 2 s", host.c_str(), port,
              std::strerror(errno));
    }
}

void RemoteServer::splitAddress(std::string const& text, std::string& host, int& port) {
    host = text;
    port = kPort;
    std::size_t const colon = text.rfind(':');
    if (colon == std::string::npos)
        return;
    std::string const digits = text.substr(colon + 1);
    auto const digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), digit))
        return;
    int const value = std::stoi(digits);
    if (value > 65535)
        return;
    host = text.substr(0, colon);
    port = value;
}

void RemoteServer::loop() {
    std::shared_ptr<RemoteServer> self = shared_from_this();
    while (running_.load()) {
        int const fd = ::accept4(listenFd_.load(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (!running_.load())
                return;
            sleepMs(50);
            continue;
        }
        setTimeouts(fd, 10, 10);
        if (active_.load() < kConnectionLimit) {
            active_.fetch_add(1);
            {
                std::lock_guard<std::mutex> hold(connMutex_);
                conns_.insert(fd);
            }
            try {
                std::thread([self, fd] { self->connection(fd); }).detach();
            } catch (std::exception const&) {
                {
                    std::lock_guard<std::mutex> hold(connMutex_);
                    conns_.erase(fd);
                }
                reply(fd, 503, "text/plain", "busy\n");
                ::close(fd);
                active_.fetch_sub(1);
            }
        } else {
            reply(fd, 503, "text/plain", "busy\n");
            ::close(fd);
        }
    }
}

void RemoteServer::connection(int fd) {
    try {
        handle(fd);
    } catch (std::exception const& e) {
        logTo(settings_.log, "remote: request failed: %s", e.what());
        reply(fd, 500, "text/plain", std::string("failed: ") + e.what() + "\n");
    } catch (...) {
        reply(fd, 500, "text/plain", "failed\n");
    }
    lingerClose(fd);
    {
        std::lock_guard<std::mutex> hold(connMutex_);
        conns_.erase(fd);
    }
    ::close(fd);
    active_.fetch_sub(1);
}

void RemoteServer::stop() {
    running_.store(false);
    {
        std::lock_guard<std::mutex> hold(frameMutex_);
    }
    frameCv_.notify_all();
    int const fd = listenFd_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    {
        std::lock_guard<std::mutex> hold(connMutex_);
        for (int c : conns_)
            ::shutdown(c, SHUT_RDWR);
    }
    for (int i = 0; i < settings_.stopWaits && active_.load() > 0; ++i)
        sleepMs(20);
}

RemoteServer::RemoteServer(Token, Settings settings) : settings_(std::move(settings)) {}

RemoteServer::~RemoteServer() {
    // The last owner may be a connection thread; by then nothing runs but it.
    running_.store(false);
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            stop();
    }
}

// ---- jobs -------------------------------------------------------------------------------

RemoteServer::Answer RemoteServer::ask(Job::Kind kind, std::string arg, std::int32_t waitMs) {
    Answer const stopped{{}, "stopped"};
    if (!running_.load())
        return stopped;
    auto job = std::make_shared<Job>();
    job->kind = kind;
    job->arg = std::move(arg);
    std::future<std::string> answer = job->answer.get_future();
    queue(std::move(job));
    for (std::int32_t r = waitMs; r > 0; r -= 50) {
        if (answer.wait_for(milliseconds(std::min<std::int32_t>(r, 50))) == std::future_status::ready)
            return {answer.get(), {}};
        if (!running_.load())
            return stopped;
    }
    return {{}, "timeout"};
}

void RemoteServer::queue(std::shared_ptr<Job> job) {
    std::lock_guard<std::mutex> hold(jobsMutex_);
    jobs_.push_back(std::move(job));
}

std::size_t RemoteServer::queuedJobs() const {
    std::lock_guard<std::mutex> hold(jobsMutex_);
    return jobs_.size();
}

std::vector<std::shared_ptr<RemoteServer::Job>> RemoteServer::takeJobs() {
    std::vector<std::shared_ptr<Job>> taken;
    std::lock_guard<std::mutex> hold(jobsMutex_);
    taken.assign(jobs_.begin(), jobs_.end());
    jobs_.clear();
    return taken;
}

// ---- the stream -------------------------------------------------------------------------

void RemoteServer::publishFrame(std::vector<std::uint8_t>& rgb, int width, int height) {
    {
        std::lock_guard<std::mutex> hold(frameMutex_);
        frame_.swap(rgb);
        frameWidth_ = width;
        frameHeight_ = height;
        ++frameSeq_;
    }
    frameWanted_.store(false);
    frameCv_.notify_all();
}

RemoteServer::Frame RemoteServer::frame() const {
    std::lock_guard<std::mutex> hold(frameMutex_);
    return {frame_, frameWidth_, frameHeight_, frameSeq_};
}

bool RemoteServer::waitFrame(std::uint64_t seen, Frame& into, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> hold(frameMutex_);
    if (!frameCv_.wait_for(hold, wait, [&] { return frameSeq_ != seen; }))
        return false;
    into.rgb = frame_;
    into.width = frameWidth_;
    into.height = frameHeight_;
    into.seq = frameSeq_;
    return true;
}

RemoteServer::StreamSlot::StreamSlot(RemoteServer& server) : server_(server) {
    taken_ = server_.streams_.fetch_add(1) < kStreamLimit;
    if (!taken_) {
        server_.streams_.fetch_sub(1);
        return;
    }
    server_.frameWanted_.store(true);
}

RemoteServer::StreamSlot::~StreamSlot() {
    if (taken_)
        server_.streams_.fetch_sub(1);
}

void RemoteServer::streamLoop(int fd, std::int32_t scale) {
    setTimeouts(fd, 0, 5);
    std::size_t const headSize = std::strlen(kStreamHead);
    if (!sendAll(fd, kStreamHead, headSize))
        return;
    auto last = Steady::now() - std::chrono::seconds(1);
    std::uint64_t seen = 0;
    std::vector<std::uint8_t> copy;
    auto live = [&] { return running_.load() && stream_.load(); };
    while (live()) {
        int width = 0;
        int height = 0;
        {
            std::unique_lock<std::mutex> hold(frameMutex_);
            auto const deadline = Steady::now() + std::chrono::seconds(1);
            while (live() && frameSeq_ == seen)
                if (frameCv_.wait_until(hold, deadline) == std::cv_status::timeout)
                    break;
            if (!live())
                return;
            if (frame_.empty()) {
                frameWanted_.store(true);
                continue;
            }
            copy = frame_;
            seen = frameSeq_;
            width = frameWidth_;
            height = frameHeight_;
        }
        auto const since = Steady::now() - last;
        if (since < milliseconds(33))
            std::this_thread::sleep_for(milliseconds(33) - since);
        last = Steady::now();
        std::string const jpeg = settings_.encoder(copy, width, height, scale);
        char part[128];
        int n = std::snprintf(part, sizeof part, "--orvlframe\r\nContent-Type: image/jpeg\r\nContent-Length: %zu\r\n\r\n",
                              jpeg.size());
        n = std::clamp(n, 0, static_cast<int>(sizeof part) - 1);
        if (!sendAll(fd, part, static_cast<std::size_t>(n)) || !sendAll(fd, jpeg.data(), jpeg.size()) ||
            !sendAll(fd, "\r\n", 2))
            return;
    }
}

// ---- addresses --------------------------------------------------------------------------------

std::string usbLinkAddress() {
    std::string const ifname =
        usbch::readLine(sys::path(std::string(usbch::kGadget) + "/functions/ncm.network/ifname"));
    if (ifname.empty())
        return {};
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (ifaddrs* a = list; a != nullptr && found.empty(); a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || a->ifa_name == nullptr || ifname != a->ifa_name)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto const* in = reinterpret_cast<sockaddr_in const*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr)
            found = text;
    }
    ::freeifaddrs(list);
    return found;
}

std::string remoteAddress() {
    if (char const* a = std::getenv("ORVL_REMOTE_ADDR"); a != nullptr && *a != '\0')
        return a;
    if (sys::headless())
        return "127.0.0.1";
    return usbLinkAddress();
}

}  // namespace orvl
