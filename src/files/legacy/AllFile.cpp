/*
 * Recognises ALL files by their first 16 bytes and reads either kind into an `AllFile`. The
 * MPC3000 layout is walked block by block, each sequence telling where the next begins, while the
 * MPC1000/2500 layout is read from fixed offsets. Each sequence keeps the number the songs call it
 * by, so numbers need not match positions in the list. The readers report failure through `ok` and
 * `error`.
 */
#include "files/legacy/AllFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "files/legacy/Mpc1000Seq.h"
#include "files/legacy/Mpc3000Seq.h"
#include "files/legacy/SeqBytes.h"
#include "platform/RegularFile.h"

namespace orvl {

namespace {

constexpr char kMpc1000AllTag[] = "MPC1000 ALL";
// Leaves out the literal's closing NUL, so only the 11 visible characters are compared.
constexpr std::size_t kTagBytes = sizeof kMpc1000AllTag - 1;
constexpr std::size_t kDirectoryAt = 24;
constexpr std::size_t kDirectoryEntries = 99;
constexpr std::size_t kDirectoryEntryBytes = 24;
constexpr std::size_t kSongsAt = 23028;
constexpr std::size_t kSongCountMpc1000 = 20;
constexpr std::size_t kSongBytes = 532;
constexpr std::size_t kSongStepsMax = 256;

// The first 16 bytes, or false when the file cannot give them. Pipes and
// devices are never opened.
bool readHead(std::string const& path, std::array<std::uint8_t, 16>& head) {
    int const fd = openRegularFile(path.c_str());
    if (fd < 0)
        return false;
    std::size_t got = 0;
    // A single read may return fewer bytes than asked for, so it repeats until 16 have arrived; an
    // interrupted call is retried, while the end of the file or another error stops it.
    while (got < head.size()) {
        ssize_t const n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == head.size();
}

// Looks at bytes 4 through 14, so the caller must have at least 15.
bool hasMpc1000Tag(std::uint8_t const* bytes) { return std::memcmp(bytes + 4, kMpc1000AllTag, kTagBytes) == 0; }

// A name field read up to its first NUL byte, then trimmed.
std::string nulField(std::vector<std::uint8_t> const& b, std::size_t at, std::size_t width) {
    auto const first = b.begin() + static_cast<std::ptrdiff_t>(at);
    auto const end = std::find(first, first + static_cast<std::ptrdiff_t>(width), std::uint8_t{0});
    return trimField(std::string(first, end));
}

}  // namespace

bool isSequencesAll(std::string const& path) {
    std::array<std::uint8_t, 16> head{};
    return readHead(path, head) && (hasMpc1000Tag(head.data()) || (head[0] == 4 && head[1] == 3));
}

bool isMpc1000All(std::string const& path) {
    std::array<std::uint8_t, 16> head{};
    return readHead(path, head) && hasMpc1000Tag(head.data());
}

AllFile readSequencesAll(std::string const& path) {
    // A file that cannot be read goes to the MPC3000 reader, whose error is then the one reported.
    return isMpc1000All(path) ? readMpc1000All(path) : readMpc3000All(path);
}

AllFile readMpc3000All(std::string const& path) {
    AllFile all;
    std::vector<std::uint8_t> const bytes = readFileBytes(path.c_str());
    std::size_t const n = bytes.size();
    if (n < 7 || bytes[0] != 4 || bytes[1] != 3) {
        all.error = "not an MPC3000 ALL file";
        return all;
    }
    std::size_t p = 6;
    bool ended = false;
    while (p < n) {
        // 0xFF stands where another sequence would start and closes the list. If the bytes run out
        // without it, no songs are looked for.
        if (bytes[p] == 0xFF) {
            ended = true;
            break;
        }
        SequenceFile file;
        file.format = SeqFormat::Mpc3000Seq;
        std::size_t next = p;
        // One unreadable sequence ends the whole read with `ok` still false, as the start of the
        // next block is then unknown.
        if (!readMpc3000Sequence(bytes, p, file, next)) {
            all.error = file.error;
            return all;
        }
        file.ok = true;
        std::uint32_t const number = bytes[p];
        if (file.sequence.name.empty())
            file.sequence.name = numberedName("Sequence", static_cast<int>(number));
        all.sequences.push_back({number, std::move(file)});
        if (next <= p)  // a reader that took nothing would hold us here
            break;
        p = next;
    }
    if (ended && p + 26 <= n) {
        std::size_t q = p + 1;
        while (q + 25 <= n) {
            // A song record is 25 bytes followed by two per step, so three steps take 31 bytes. A
            // step count of 0 ends the songs.
            std::size_t const steps = bytes[q];
            if (steps == 0)
                break;
            AllFile::SongSteps song;
            song.name = trimField(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(q + 4),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(q + 20)));
            song.loop = bytes[q + 2] == 1;
            // The file counts loop steps from 1; both 0 and 1 become the first step.
            song.loopStep = std::max(0, static_cast<int>(bytes[q + 3]) - 1);
            for (std::size_t k = 0; k < steps; ++k) {
                std::size_t const at = q + 25 + 2 * k;
                // A record cut off by the end of the file keeps the steps that are there in full.
                if (at + 1 >= n)
                    break;
                song.steps.push_back({bytes[at], std::max<std::uint32_t>(1, bytes[at + 1])});
            }
            if (!song.steps.empty())
                all.songs.push_back(std::move(song));
            q += 25 + 2 * steps;
        }
    }
    all.ok = true;
    return all;
}

AllFile readMpc1000All(std::string const& path) {
    AllFile all;
    std::vector<std::uint8_t> const bytes = readFileBytes(path.c_str());
    std::size_t const n = bytes.size();
    // The minimum equals the end of the last song, 23028 + 20 * 532 = 33668, so the fixed
    // directory and song offsets below need no bounds checks of their own.
    if (n < kMpc1000AllMinBytes || !hasMpc1000Tag(bytes.data())) {
        all.error = "not an MPC1000 / 2500 ALL file";
        return all;
    }
    for (std::size_t k = 0; k < kDirectoryEntries; ++k) {
        std::size_t const entry = kDirectoryAt + kDirectoryEntryBytes * k;
        std::string const name = nulField(bytes, entry, 16);
        // Held in 64 bits so that adding the minimum size to a large 32-bit offset cannot wrap and
        // slip past the test.
        std::uint64_t const o = le32(&bytes[entry + 20]);
        if (name.empty() || name == "(unused)" || o == 0 || o + kMpc1000SeqMinBytes > n)
            continue;
        // The declared size is raised to the smallest sequence and then cut to what the file still
        // holds; the test above ensures that the cut leaves at least that minimum.
        std::uint64_t const size = std::min<std::uint64_t>(
            std::max<std::uint64_t>(le32(&bytes[static_cast<std::size_t>(o)]), kMpc1000SeqMinBytes), n - o);
        auto const first = bytes.begin() + static_cast<std::ptrdiff_t>(o);
        std::vector<std::uint8_t> const embedded(first, first + static_cast<std::ptrdiff_t>(size));
        SequenceFile file;
        file.format = SeqFormat::Mpc1000Seq;
        // A sequence that cannot be read is skipped and the rest still load, since each directory
        // entry has its own offset.
        if (readMpc1000Sequence(embedded, name, file)) {
            file.ok = true;
            // The number is the place in the directory, counted from 1 with unused entries
            // included: entries 0 and 2 become sequences 1 and 3.
            all.sequences.push_back({static_cast<std::uint32_t>(k + 1), std::move(file)});
        }
    }
    for (std::size_t j = 0; j < kSongCountMpc1000; ++j) {
        std::size_t const at = kSongsAt + kSongBytes * j;
        AllFile::SongSteps song;
        song.name = nulField(bytes, at, 16);
        for (std::size_t i = 0; i < kSongStepsMax; ++i) {
            std::uint8_t const sequence = bytes[at + 20 + i];
            if (sequence == 0)
                break;
            // Sequence numbers fill bytes 20 to 275 of the record and repeats bytes 276 to 531,
            // paired by index. A repeat of 0 counts as 1.
            song.steps.push_back({sequence, std::max<std::uint32_t>(1, bytes[at + 276 + i])});
        }
        if (!song.steps.empty())
            all.songs.push_back(std::move(song));
    }
    all.ok = true;
    return all;
}

}  // namespace orvl
