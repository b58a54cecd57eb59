// GET /dl?: one file as it is, or a folder's whole tree as a .zip archive of
// stored members written while it is sent (sizes and CRC after each member's
// data, UTF-8 names, no Zip64), refused before anything is sent when it would
// not fit the format's 32-bit and 16-bit fields.

#include "remote/RemoteServer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/RegularFile.h"

namespace orvl {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kPiece = 65536;
constexpr std::size_t kMostMembers = 65534;
constexpr std::uint64_t kMostBytes = 4294967279ull;

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool sendText(int fd, std::string const& s) { return sendAll(fd, s.data(), s.size()); }

// MS-DOS time and date of a modification time in local time; years before 1980 are 1980.
void dosTime(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date) {
    std::time_t const t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) {
        time = 0;
        date = 0;
        return;
    }
    int const year = std::max(tm.tm_year + 1900, 1980);
    time = static_cast<std::uint16_t>(tm.tm_hour * 2048 + tm.tm_min * 32 + tm.tm_sec / 2);
    date = static_cast<std::uint16_t>((year - 1980) * 512 + (tm.tm_mon + 1) * 32 + tm.tm_mday);
}

struct Item {
    std::string name;
    std::string path;
    bool dir = false;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
};

void sendFolder(int fd, std::string const& folder, std::string const& base) {
    std::vector<Item> items;
    std::uint64_t estimate = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (fs::recursive_directory_iterator const end; !ec && it != end; it.increment(ec)) {
        fs::directory_entry const& e = *it;
        std::error_code tec;
        if (e.is_symlink(tec)) {
            it.disable_recursion_pending();
            continue;
        }
        bool const dir = e.is_directory(tec);
        if (!dir && !e.is_regular_file(tec))
            continue;
        std::string const full = e.path().string();
        Item item;
        item.name = base + "/" + full.substr(std::min(full.size(), folder.size() + 1)) + (dir ? "/" : "");
        item.path = full;
        item.dir = dir;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0) {
            item.size = dir ? 0 : static_cast<std::int64_t>(st.st_size);
            item.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        }
        estimate += static_cast<std::uint64_t>(item.size) + 2 * item.name.size() + 100;
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(), [](Item const& a, Item const& b) { return a.name < b.name; });
    if (items.size() > kMostMembers || estimate > kMostBytes) {
        RemoteServer::reply(fd, 413, "text/plain", "too big for a .zip download (over 4 GB or 65,535 files)\n");
        return;
    }
    if (!sendText(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n" +
                          attachmentHeader(base + ".zip") + "\r\n"))
        return;
    std::string central;
    std::uint32_t offset = 0;
    std::vector<char> buffer(kPiece);
    for (Item const& item : items) {
        std::uint16_t time = 0, date = 0;
        dosTime(item.mtime, time, date);
        auto const nameLength = static_cast<std::uint16_t>(item.name.size());
        std::string head;
        appendLe32(head, 0x04034B50);
        appendLe16(head, 20);
        appendLe16(head, 0x0808);
        appendLe16(head, 0);
        appendLe16(head, time);
        appendLe16(head, date);
        appendLe32(head, 0);
        appendLe32(head, 0);
        appendLe32(head, 0);
        appendLe16(head, nameLength);
        appendLe16(head, 0);
        head += item.name;
        if (!sendText(fd, head))
            return;
        auto crc = static_cast<std::uint32_t>(::crc32(0, nullptr, 0));
        std::uint32_t count = 0;
        if (!item.dir) {
            // A member swapped for a FIFO since the walk goes in empty rather than stall the connection.
            Fd file{openRegularFile(item.path.c_str())};
            // A file that grew is cut at the size the walk found, so the sizes written match what is sent.
            for (std::int64_t left = file.fd >= 0 ? item.size : 0; left > 0;) {
                ssize_t const n =
                    ::read(file.fd, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece)));
                if (n < 1)
                    break;
                crc = static_cast<std::uint32_t>(
                    ::crc32(crc, reinterpret_cast<Bytef const*>(buffer.data()), static_cast<uInt>(n)));
                if (!sendAll(fd, buffer.data(), static_cast<std::size_t>(n)))
                    return;
                count += static_cast<std::uint32_t>(n);
                left -= n;
            }
        }
        std::string tail;
        appendLe32(tail, 0x08074B50);
        appendLe32(tail, crc);
        appendLe32(tail, count);
        appendLe32(tail, count);
        if (!sendText(fd, tail))
            return;
        appendLe32(central, 0x02014B50);
        appendLe16(central, 20);
        appendLe16(central, 20);
        appendLe16(central, 0x0808);
        appendLe16(central, 0);
        appendLe16(central, time);
        appendLe16(central, date);
        appendLe32(central, crc);
        appendLe32(central, count);
        appendLe32(central, count);
        appendLe16(central, nameLength);
        appendLe16(central, 0);
        appendLe16(central, 0);
        appendLe16(central, 0);
        appendLe16(central, 0);
        appendLe32(central, item.dir ? 0x10 : 0);
        appendLe32(central, offset);
        central += item.name;
        offset += 30u + nameLength + count + 16u;
    }
    std::string endRecord;
    appendLe32(endRecord, 0x06054B50);
    appendLe16(endRecord, 0);
    appendLe16(endRecord, 0);
    appendLe16(endRecord, static_cast<std::uint16_t>(items.size()));
    appendLe16(endRecord, static_cast<std::uint16_t>(items.size()));
    appendLe32(endRecord, static_cast<std::uint32_t>(central.size()));
    appendLe32(endRecord, offset);
    appendLe16(endRecord, 0);
    if (sendText(fd, central))
        sendText(fd, endRecord);
}

}  // namespace

void appendLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void appendLe16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

std::string attachmentHeader(std::string const& name) {
    std::string out = "Content-Disposition: attachment; filename*=UTF-8''";
    for (char c : name) {
        auto const u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
            c == '_') {
            out += c;
        } else {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", u);
            out += esc;
        }
    }
    out += "\r\n";
    return out;
}

void RemoteServer::download(int fd, std::string const& request) {
    std::string root, rel, full;
    if (!targetInside(fd, request, cardPlaces(), root, rel, full))
        return;
    std::size_t const slash = rel.rfind('/');
    std::string const base = rel.empty() ? "storage" : slash == std::string::npos ? rel : rel.substr(slash + 1);
    std::error_code ec;
    fs::file_status const status = fs::status(full, ec);
    if (fs::is_regular_file(status)) {
        Fd file{openRegularFile(full.c_str())};
        struct stat st {};
        if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
            reply(fd, 404, "text/plain", "can't read " + rel + "\n");
            return;
        }
        char head[160];
        int const n = std::snprintf(head, sizeof head,
                                    "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                    "%lld\r\nConnection: close\r\n",
                                    static_cast<long long>(st.st_size));
        if (!sendText(fd, std::string(head, static_cast<std::size_t>(std::max(n, 0))) + attachmentHeader(base) + "\r\n"))
            return;
        // A file that grew since fstat is cut at the length announced.
        std::vector<char> buffer(kPiece);
        for (std::int64_t left = st.st_size; left > 0;) {
            ssize_t const got =
                ::read(file.fd, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece)));
            if (got < 1 || !sendAll(fd, buffer.data(), static_cast<std::size_t>(got)))
                return;
            left -= got;
        }
        return;
    }
    if (fs::is_directory(status)) {
        sendFolder(fd, full, base);
        return;
    }
    reply(fd, 404, "text/plain", "no such file: " + rel + "\n");
}

}  // namespace orvl
