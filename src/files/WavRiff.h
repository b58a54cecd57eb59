#pragma once
// The chunk walk every WAV reader shares: the decoder, the comparison with a
// file on disk, the size estimate and the chunk copy. Each chunk header is read
// where the previous chunk's declared size (padded to even) puts it, and never
// past the size the file had when it was opened, so a chunk that lies about its
// size ends the walk rather than sending it into the audio or past the end.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/InFile.h"
#include "files/WavDecode.h"

namespace orvl::wav_detail {

// RIFF bodies of odd size are followed by one pad byte.
inline std::uint64_t evenUp(std::uint64_t n) {
    return n + (n & 1);
}

inline bool sameId(unsigned char const* id, char const* name) {
    return std::memcmp(id, name, 4) == 0;
}

// The 12 bytes a WAV file starts with.
inline bool riffWave(unsigned char const* head) {
    return sameId(head, "RIFF") && sameId(head + 8, "WAVE");
}

struct RiffChunk {
    unsigned char id[4] = {};
    std::uint32_t size = 0;     // the body's size as declared
    std::uint64_t bodyAt = 0;   // file offset of the body
    std::uint64_t present = 0;  // body bytes the file holds, at most `size`

    bool is(char const* name) const { return sameId(id, name); }
    bool cut() const { return present < size; }  // the file ends inside the body
};

class RiffCursor {
public:
    // Over an open file of `fileSize` bytes whose 12-byte head was checked.
    RiffCursor(InFile& file, std::uint64_t fileSize) : file_(file), size_(fileSize) {}

    // Reads the next chunk header and leaves the file at the start of its
    // body; false when no whole header is left or reading failed.
    bool next(RiffChunk& chunk) {
        if (at_ + 8 > size_)
            return false;
        unsigned char head[8];
        if (!file_.seek(at_) || !file_.read(head, 8)) {
            failed_ = true;
            return false;
        }
        std::memcpy(chunk.id, head, 4);
        chunk.size = le32(head + 4);
        chunk.bodyAt = at_ + 8;
        chunk.present = std::min<std::uint64_t>(chunk.size, size_ - chunk.bodyAt);
        at_ = chunk.bodyAt + evenUp(chunk.size);
        return true;
    }

    // True when the walk ended on a read error inside the file rather than at its end.
    bool failed() const { return failed_; }
    std::uint64_t fileSize() const { return size_; }

private:
    InFile& file_;
    std::uint64_t size_;
    std::uint64_t at_ = 12;
    bool failed_ = false;
};

}  // namespace orvl::wav_detail
