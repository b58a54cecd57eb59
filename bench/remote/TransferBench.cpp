// A 256 MiB upload and download over loopback against a plain copy of the
// same file on the same disk. Goal: each within 1.5 times the copy's time.
// An upload is synced to the storage before it is renamed into place, so the
// copy is measured with and without its own fsync. Rates are of the wall
// time: the server works on its own threads.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempRoots.h"
#include "remote/RemoteServer.h"

using namespace orvl;

namespace {

constexpr std::size_t kSize = 256u << 20;

// The folder and source file that the benchmarks share. The file lies inside the card root, so the
// server can offer it for download while the plain copy reads it directly.
struct Scratch {
    Scratch() {
        std::filesystem::create_directories(dir / "card");
        // The server asks the card check for the card root on each request.
        ::setenv("ORVL_EXTERNAL", (dir / "card").c_str(), 1);
        file = (dir / "card/big.wav").string();
        std::vector<char> piece(1 << 20);
        // 31 is odd, so the pattern runs through all 256 byte values before it repeats. The 1 MiB
        // piece is written 256 times to fill the file.
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<char>(i * 31);
        int const fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        for (std::size_t done = 0; done < kSize; done += piece.size())
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                break;
        ::close(fd);
    }
    test::TempDir dir;
    std::string file;
};

Scratch& scratch() {
    // Built on the first call and kept for later ones, so the 256 MiB are written once. Each
    // benchmark calls this before its timed loop, which keeps the writing out of the results.
    static Scratch s;
    return s;
}

void BM_PlainCopy(benchmark::State& state) {
    Scratch& s = scratch();
    bool const synced = state.range(0) != 0;
    std::string const copy = (s.dir / "copy.wav").string();
    // At 64 KiB a piece, full reads take 4,096 rounds to copy the file.
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        int const in = ::open(s.file.c_str(), O_RDONLY | O_CLOEXEC);
        // O_TRUNC empties the copy left by the round before, so each round writes a file from
        // nothing.
        int const out = ::open(copy.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n)
                break;
        // Inside the timed loop and before the close, so the synced run includes the wait for the
        // storage.
        if (synced)
            ::fsync(out);
        ::close(in);
        ::close(out);
    }
    std::filesystem::remove(copy);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_PlainCopy)->ArgName("fsync")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Opens a blocking TCP socket to the loopback address. The caller owns the descriptor and must
// close it.
int connectTo(int port) {
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return fd;
}

void BM_PutOverLoopback(benchmark::State& state) {
    Scratch& s = scratch();
    RemoteServer::Settings settings;
    settings.log = [](std::string const&) {};
    auto server = RemoteServer::create(std::move(settings));
    // Port 0 lets the system pick a free port, which connectTo then gets from server->port().
    server->start("127.0.0.1", 0, "", "", (s.dir / "card").string());
    std::vector<char> buffer(1 << 20);
    std::string reply;
    for (auto _ : state) {
        int const fd = connectTo(server->port());
        // Content-Length tells the server where the body ends, since this side keeps the
        // connection open to read the reply.
        std::string const head =
            "PUT /put?root=card&path=up.wav HTTP/1.0\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n";
        bool sent = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
        int const in = ::open(s.file.c_str(), O_RDONLY | O_CLOEXEC);
        for (ssize_t n; sent && (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            for (ssize_t at = 0; sent && at < n;) {
                // With MSG_NOSIGNAL a connection closed by the server comes back as an error here
                // instead of ending the process with SIGPIPE.
                ssize_t const m = ::send(fd, buffer.data() + at, static_cast<std::size_t>(n - at), MSG_NOSIGNAL);
                // A failed send returns -1 and clears the flag, which ends both loops before the
                // altered offset is used again.
                sent = m > 0;
                at += m;
            }
        ::close(in);
        reply.clear();
        // Reads until the server closes the connection, so the timed round lasts until the reply
        // is complete.
        for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
            reply.append(buffer.data(), static_cast<std::size_t>(n));
        ::close(fd);
    }
    server->stop();
    std::filesystem::remove(s.dir / "card/up.wav");
    // rfind with position 0 can match only at the start, so this tests the status line. Each round
    // clears reply, so it holds the last round's answer.
    if (reply.rfind("HTTP/1.0 200", 0) != 0)
        state.SkipWithError("the upload was not installed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_PutOverLoopback)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DownloadOverLoopback(benchmark::State& state) {
    Scratch& s = scratch();
    RemoteServer::Settings settings;
    settings.log = [](std::string const&) {};
    auto server = RemoteServer::create(std::move(settings));
    server->start("127.0.0.1", 0, "", "", (s.dir / "card").string());
    std::vector<char> buffer(1 << 20);
    std::size_t got = 0;
    for (auto _ : state) {
        int const fd = connectTo(server->port());
        std::string const request = "GET /dl?root=card&path=big.wav HTTP/1.0\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // Starts again each round and counts the response's header along with the body, so a whole
        // download comes to more than kSize.
        got = 0;
        for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
            got += static_cast<std::size_t>(n);
        ::close(fd);
    }
    server->stop();
    if (got < kSize)
        state.SkipWithError("the download came short");
    // The rate counts the file's bytes alone, without the header, to compare directly with the
    // plain copy.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_DownloadOverLoopback)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
