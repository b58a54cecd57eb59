#pragma once
// A remote server on a free loopback port with a job pump that answers as the
// main loop does, and raw sockets to talk to it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteStats.h"

namespace orvl::test {

// A connected client socket; closed with the object.
class Client {
public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Client() { close(); }
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool send(std::string const& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            ssize_t const n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Everything until the server closes.
    std::string readAll() {
        std::string out;
        char buf[65536];
        for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;)
            out.append(buf, static_cast<std::size_t>(n));
        return out;
    }
    // Reads until out holds at least size bytes; false when the connection ended first.
    bool readAtLeast(std::string& out, std::size_t size) {
        char buf[65536];
        while (out.size() < size) {
            ssize_t const n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int fd_ = -1;
};

// The job pump: answers every job with answer(job) on its own thread, as the
// main loop's passes do; paused, it takes no jobs.
class ServerRig {
public:
    ServerRig() {
        RemoteServer::Settings settings;
        settings.log = [this](std::string const& line) {
            std::lock_guard<std::mutex> hold(mutex);
            log += line;
        };
        settings.reboot = [] { return false; };
        settings.versionText = "1.0 Beta 2";
        settings.buildStamp = "2026-12-27 12:00:00";
        server = RemoteServer::create(std::move(settings));
        started = server->start("127.0.0.1", 0, "", "", "");
        port = server->port();
        pump = std::thread([this] {
            while (!quit.load()) {
                if (!paused.load())
                    for (auto const& job : server->takeJobs()) {
                        {
                            std::lock_guard<std::mutex> hold(mutex);
                            seen.push_back(job->arg);
                            kinds.push_back(job->kind);
                        }
                        job->answer.set_value(answer ? answer(*job) : std::string());
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ServerRig() {
        server->stop();
        quit.store(true);
        pump.join();
    }

    // Changes the server's settings or folders between requests.
    void change(std::function<void(RemoteServer::Settings&)> const& edit) {
        RemoteServer::Settings settings = server->settings();
        edit(settings);
        server->setSettings(std::move(settings));
    }
    void changeFolders(std::function<void(RemoteServer::Folders&)> const& edit) {
        RemoteServer::Folders folders = server->folders();
        edit(folders);
        server->setFolders(std::move(folders));
    }

    // One request, the whole reply.
    std::string request(std::string const& bytes) {
        Client c(port);
        if (!c.ok() || !c.send(bytes))
            return "(no connection)";
        return c.readAll();
    }
    std::string get(std::string const& target) { return request("GET " + target + " HTTP/1.0\r\n\r\n"); }
    std::string post(std::string const& target, std::string const& body) {
        return request("POST " + target + " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    std::vector<std::string> args() {
        std::lock_guard<std::mutex> hold(mutex);
        return seen;
    }

    std::shared_ptr<RemoteServer> server;
    bool started = false;
    int port = 0;
    std::function<std::string(RemoteServer::Job const&)> answer;  // under no lock: set before requests
    std::atomic<bool> paused{false};
    std::atomic<bool> quit{false};
    std::mutex mutex;
    std::string log;
    std::vector<std::string> seen;
    std::vector<RemoteServer::Job::Kind> kinds;
    std::thread pump;
};

// The body of a reply (after its blank line).
inline std::string bodyOf(std::string const& reply) {
    std::size_t const at = reply.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : reply.substr(at + 4);
}
// The status line's code, 0 when there is none.
inline int statusOf(std::string const& reply) {
    if (reply.rfind("HTTP/1.0 ", 0) != 0 || reply.size() < 12)
        return 0;
    return std::stoi(reply.substr(9, 3));
}

}  // namespace orvl::test
