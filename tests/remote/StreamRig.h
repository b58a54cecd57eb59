#pragma once
// A stream client that reads the stream head and its parts.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ServerRig.h"

namespace orvl::test {

inline std::string const kStreamHead =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=orvlframe\r\n"
    "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";

// An encoder whose "JPEG" names what it was given.
inline std::string namingEncoder(std::vector<std::uint8_t> const& rgb, int w, int h, int scale) {
    char text[64];
    std::snprintf(text, sizeof text, "J%d:%dx%d:%d", scale, w * scale, h * scale, rgb.empty() ? -1 : rgb[0]);
    return text;
}

class StreamClient {
public:
    StreamClient(int port, std::string const& target) : client(port) {
        if (client.ok())
            client.send("GET " + target + " HTTP/1.0\r\n\r\n");
    }
    // The head as sent (its first 124 bytes, or the whole reply when shorter).
    std::string head() {
        client.readAtLeast(buffer, kStreamHead.size());
        std::string h = buffer.substr(0, kStreamHead.size());
        buffer.erase(0, h.size());
        return h;
    }
    // The next part's body; false when the stream ended or a part is malformed.
    bool part(std::string& body) {
        std::string const start = "--orvlframe\r\nContent-Type: image/jpeg\r\nContent-Length: ";
        if (!client.readAtLeast(buffer, start.size()) || buffer.compare(0, start.size(), start) != 0)
            return false;
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!client.readAtLeast(buffer, buffer.size() + 1))
                return false;
        std::size_t const length = std::strtoul(buffer.c_str() + start.size(), nullptr, 10);
        std::size_t const at = end + 4;
        if (!client.readAtLeast(buffer, at + length + 2) || buffer.compare(at + length, 2, "\r\n") != 0)
            return false;
        body = buffer.substr(at, length);
        buffer.erase(0, at + length + 2);
        return true;
    }
    Client client;
    std::string buffer;
};

inline void publish(RemoteServer& server, std::uint8_t first, int w = 4, int h = 2) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), first);
    server.publishFrame(rgb, w, h);
}

}  // namespace orvl::test
