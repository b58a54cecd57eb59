// Feeds arbitrary bytes as one request through a socket pair into the
// server's request handler, with the switches and the lent card taken from the
// first byte and a job pump that answers at once; the file routes, uploads
// included, work on scratch roots. Every reply must be one whole HTTP/1.0
// reply whose length is its body's.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "FuzzScratch.h"
#include "remote/RemoteServer.h"
#include "remote/WebFile.h"

namespace {

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "request fuzz", what); }

// The scratch storage roots, made afresh: the file routes browse, download, change and upload
// only these, and what the uploads leave is cleared now and then.
void plantRoots(std::string const& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(dir + "/card", ec);
    fs::remove_all(dir + "/internal", ec);
    fs::create_directories(dir + "/card/Orvelin", ec);
    fs::create_directories(dir + "/card/Samples/sub", ec);
    fs::create_directories(dir + "/internal", ec);
    std::ofstream(dir + "/card/Samples/kick.wav") << "RIFF kick";
    std::ofstream(dir + "/internal/notes.txt") << "notes";
    std::ofstream(dir + "/card/Orvelin/autorun.json") << R"({"scripts":[{"path":"start.sh"}]})";
    std::ofstream(dir + "/card/Orvelin/start.sh") << "#!/bin/sh\necho start\n";
    std::ofstream(dir + "/card/Orvelin/orvelin") << "program";
}

orvl::RemoteServer& server() {
    static std::shared_ptr<orvl::RemoteServer> s = [] {
        std::string const dir = orvl::fuzz::scratchDir("remotefuzz");
        orvl::RemoteServer::Settings settings;
        settings.log = [](std::string const&) {};
        settings.reboot = [] { return false; };
        settings.stats = [] { return std::string("{}\n"); };
        settings.plugins = [] { return std::string("[]\n"); };
        settings.webFile = orvl::webFile;
        settings.internalRoot = dir + "/internal";
        auto made = orvl::RemoteServer::create(std::move(settings));
        plantRoots(dir);
        // The card check names the scratch card, as on the unit the card's mount.
        ::setenv("ORVL_EXTERNAL", (dir + "/card").c_str(), 1);
        // Listening on a free port only so that the server runs; the requests come by socket pair.
        made->start("127.0.0.1", 0, dir + "/card/Orvelin", dir + "/orvelin.log", "");
        // The main loop's stand-in: every job answered at once.
        std::thread([made] {
            for (;;) {
                for (auto const& job : made->takeJobs())
                    job->answer.set_value(job->arg.size() % 2 ? std::string() : std::string("unknown token"));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }).detach();
        return made;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string const request(reinterpret_cast<char const*>(data) + 1, size - 1);
    std::string lowered = request;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    // Pauses only sleep; a long one would hold the run.
    if (lowered.find("wait") != std::string::npos)
        return 0;
    // The diagnostic reader may wait 2 s on a device that has nothing to read.
    if (lowered.find("/file") != std::string::npos)
        return 0;
    // The embedded files by any name: found ones carry bytes and a type, others change nothing.
    {
        std::string body = "before", mime = "before";
        if (orvl::webFile(request, body, mime)) {
            check(!mime.empty() && mime != "before", "an embedded file without its type");
            check(request == "manual" || request.rfind("manual/", 0) == 0 || request.find('/') == std::string::npos,
                  "a web file behind a folder");
        } else {
            check(body == "before" && mime == "before", "a miss that changed its outputs");
        }
    }
    orvl::RemoteServer& s = server();
    static std::uint32_t runs = 0;
    if (++runs % 4096 == 0)
        plantRoots(orvl::fuzz::scratchDir("remotefuzz"));
    s.setSwitches((data[0] & 1) != 0, (data[0] & 2) != 0);
    std::string const busy = orvl::fuzz::scratchDir("remotefuzz") + "/sd-busy";
    orvl::RemoteServer::Settings settings = s.settings();
    settings.sdBusyPath = (data[0] & 4) ? busy : std::string();
    s.setSettings(std::move(settings));
    if ((data[0] & 4) && !std::ifstream(busy).good())
        std::ofstream(busy) << "";

    int pair[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0, "no socket pair");
    std::string reply;
    std::thread peer([&] {
        std::size_t at = 0;
        while (at < request.size()) {
            ssize_t const n = ::send(pair[1], request.data() + at, request.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::shutdown(pair[1], SHUT_WR);
        char buf[65536];
        for (ssize_t n; (n = ::recv(pair[1], buf, sizeof buf, 0)) > 0;)
            reply.append(buf, static_cast<std::size_t>(n));
    });
    s.handle(pair[0]);
    ::shutdown(pair[0], SHUT_RDWR);
    peer.join();
    ::close(pair[0]);
    ::close(pair[1]);

    if (reply.empty())
        return 0;
    check(reply.rfind("HTTP/1.0 ", 0) == 0, "a reply without its status line");
    std::size_t const end = reply.find("\r\n\r\n");
    check(end != std::string::npos, "a reply without the end of its head");
    // A folder's archive has no length: it ends with its end record.
    if (reply.find("\r\nContent-Type: application/zip\r\n") < end) {
        check(reply.size() >= end + 4 + 22 && reply.compare(reply.size() - 22, 4, "PK\x05\x06") == 0,
              "an archive without its end record");
        return 0;
    }
    std::size_t const length = reply.find("\r\nContent-Length: ");
    check(length != std::string::npos && length < end, "a reply without its length");
    std::size_t const said = std::strtoull(reply.c_str() + length + 18, nullptr, 10);
    check(said == reply.size() - end - 4, "a reply whose length is not its body's");
    // Only the head counts: a 404 echoes its target, and a served file may say anything.
    check(reply.substr(0, end).find("Access-Control") == std::string::npos, "a cross-origin header");
    return 0;
}
