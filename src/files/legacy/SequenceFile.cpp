/*
 * Loads a whole file into memory and tidies what sequence readers take from one: fixed-width name
 * fields and the number of tracks. The three functions do not call each other and keep no state
 * between calls.
 */
#include "files/legacy/SequenceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/RegularFile.h"

namespace orvl {

std::vector<std::uint8_t> readFileBytes(char const* path) {
    // A pipe or device among the files is refused, never opened.
    int const fd = openRegularFile(path);
    if (fd < 0)
        return {};
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= kSeqMaxFileBytes) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        // One read may return fewer bytes than asked for, so the loop goes on until the size from
        // fstat is reached.
        while (got < bytes.size()) {
            ssize_t const n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // The file shrank or a read failed: part of a file counts as none.
        if (got != bytes.size())
            bytes.clear();
    }
    ::close(fd);
    return bytes;
}

std::string trimField(std::string field) {
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0'))
        field.pop_back();
    std::size_t const first = field.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : field.substr(first);
}

void clampTracks(SequenceFile& file) {
    constexpr std::size_t kMax = kMaxTracks;
    // Each list is cut on its own and only when too long, since resize would pad a shorter one
    // with default entries.
    if (file.sequence.tracks.size() > kMax)
        file.sequence.tracks.resize(kMax);
    if (file.trackPrograms.size() > kMax)
        file.trackPrograms.resize(kMax);
    if (file.trackPads.size() > kMax)
        file.trackPads.resize(kMax);
    if (file.trackDrums.size() > kMax)
        file.trackDrums.resize(kMax);
    if (file.trackChannels.size() > kMax)
        file.trackChannels.resize(kMax);
}

}  // namespace orvl
