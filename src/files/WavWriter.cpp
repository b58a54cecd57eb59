/*
 * Turns a sample into a WAV file in one of two ways: `copyWav` carries an existing file over chunk
 * by chunk and can swap its slice chunk, while `writePcm` encodes the floats as 16- or 24-bit PCM.
 * `writeSampleWav` chooses, copying when the audio in memory still matches what a source file
 * holds and encoding otherwise. Both ways work out the RIFF size before creating anything, send
 * their bytes through `Out` into a temporary file, and end in `finishFile` with the flag saying
 * whether every step succeeded.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/InFile.h"
#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/WavHeader.h"
#include "files/WavRiff.h"
#include "platform/LittleEndian.h"

namespace orvl {

using wav_detail::evenUp;
using wav_detail::RiffChunk;
using wav_detail::RiffCursor;

namespace {

constexpr std::size_t kEncodeBlock = 4096;  // samples per conversion block
constexpr std::size_t kCopyBlock = 65536;   // bytes per copy block


// Writes stop at the first failure; the result says whether all succeeded.
struct Out {
    // Borrowed: `Out` has no destructor and never closes the handle, which goes to `finishFile`
    // together with `ok`.
    std::FILE* f;
    bool ok = true;

    void write(void const* data, std::size_t n) {
        if (ok && n != 0 && std::fwrite(data, 1, n, f) != n)
            ok = false;
    }
    void tag(char const* id) { write(id, 4); }
    void u32(std::uint32_t v) {
        unsigned char b[4];
        putLe32(b, v);
        write(b, 4);
    }
};

// NaN and infinities become silence; -1 maps to -scale, not one step lower.
std::int32_t encodeSample(float x, double scale) {
    // Has to come before the clamp, since a NaN passes through `std::clamp` unchanged and
    // converting it to an integer is undefined.
    if (!std::isfinite(x))
        return 0;
    double const v = static_cast<double>(std::clamp(x, -1.0f, 1.0f)) * scale;
    // The cast drops the fraction toward zero: 0.5 at 16 bits is 16383.5 and becomes 16383, -0.5
    // becomes -16383.
    return static_cast<std::int32_t>(v);
}

// The chunks go out as format, optional "slic", then data. `bytes` is the width of one stored
// sample, 2 or 3; `samples` holds `frames * channels` interleaved floats.
bool writePcm(std::string const& path, float const* samples, std::uint64_t frames, std::uint16_t channels,
              std::uint32_t rate, std::vector<std::uint8_t> const* slic, unsigned bytes) {
    bool const hasSlic = slic && !slic->empty();
    std::uint64_t const count = frames * channels;
    // Dividing back shows whether the product wrapped around 64 bits. Zero channels skip the
    // division and leave a count of 0.
    if (channels != 0 && count / channels != frames)
        return false;
    std::uint64_t const dataBytes = count * bytes;
    std::uint64_t const slicBytes = hasSlic ? 8 + evenUp(slic->size()) : 0;
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. One mono 24-bit frame adds 3 bytes and a pad, giving 40.
    std::uint64_t const riff = 36 + dataBytes + slicBytes + (dataBytes & 1);
    // The count needs its own limit because `count * bytes` may already have wrapped to a small
    // number. Up to 2^40 samples of 3 bytes fit in 64 bits, so the size test then sees the true
    // total.
    if (count > (1ull << 40) || riff > 0xFFFFFFFFull)
        return false;  // a RIFF size is 32 bits

    std::string const temp = tempPathFor(path, ".part");
    std::FILE* f = openTempFor(temp, path);
    if (!f)
        return false;
    Out out{f};
    unsigned char head[kWavHeaderBytes];
    putWavHeader(head, WavPcmFormat{channels, rate, static_cast<std::uint16_t>(bytes * 8)},
                 static_cast<std::uint32_t>(dataBytes), static_cast<std::uint32_t>(slicBytes));
    // The prepared header is written in two parts so that the slice chunk can sit between the
    // format chunk and the data header.
    out.write(head, kWavDataHeaderAt);
    if (hasSlic) {
        out.tag("slic");
        out.u32(static_cast<std::uint32_t>(slic->size()));
        out.write(slic->data(), slic->size());
        // The pad byte is not part of the size just written, but `evenUp` has counted it in the
        // RIFF size.
        if (slic->size() & 1)
            out.write("", 1);
    }
    out.write(head + kWavDataHeaderAt, kWavHeaderBytes - kWavDataHeaderAt);

    double const scale = bytes == 2 ? 32767.0 : 8388607.0;
    unsigned char buffer[kEncodeBlock * 3];
    // `done` counts single samples, not frames. 10000 samples go out as 4096, 4096 and 1808, and a
    // failed write ends the loop early.
    for (std::uint64_t done = 0; done < count && out.ok;) {
        std::size_t const n = static_cast<std::size_t>(std::min<std::uint64_t>(kEncodeBlock, count - done));
        unsigned char* p = buffer;
        for (std::size_t i = 0; i < n; ++i) {
            // Going unsigned keeps the two's complement bits, so the shifts give little-endian
            // bytes: -32767 at 16 bits is stored as 01 80.
            auto const v = static_cast<std::uint32_t>(encodeSample(samples[done + i], scale));
            *p++ = static_cast<unsigned char>(v);
            *p++ = static_cast<unsigned char>(v >> 8);
            if (bytes == 3)
                *p++ = static_cast<unsigned char>(v >> 16);
        }
        out.write(buffer, n * bytes);
        done += n;
    }
    if (dataBytes & 1)
        out.write("", 1);
    // Reached after a failed write too; `out.ok` tells it whether the temporary file is complete.
    return finishFile(f, out.ok, temp, path);
}

// The sample's slices as (start, end) pairs, a "thru" link read as "unlock".
std::vector<SlicePair> slicePairs(Sample const& sample, std::uint64_t frames) {
    auto const link = sample.sliceLink == Sample::SliceLink::Thru ? Sample::SliceLink::Unlock : sample.sliceLink;
    std::vector<SlicePair> pairs;
    pairs.reserve(sample.slices.size());
    for (std::size_t i = 0; i < sample.slices.size(); ++i)
        pairs.push_back(sample.slice(static_cast<int>(i), frames, link));
    return pairs;
}

// The source no longer holds the audio when its size or time changed and a
// full comparison disagrees too.
bool sourceStillHolds(std::string const& source, SampleAudio const& audio) {
    namespace fs = std::filesystem;
    // With an error code a missing or unreadable path gives false here instead of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return false;
    // Two zeros mean nothing was recorded to compare with. Otherwise an equal size and an equal
    // time together accept the file without reading its audio; an error in either query leads to
    // the full comparison.
    if (audio.sourceSize != 0 || audio.sourceTime != 0) {
        std::error_code sizeEc, timeEc;
        auto const size = fs::file_size(source, sizeEc);
        auto const time = fs::last_write_time(source, timeEc);
        if (!sizeEc && !timeEc && static_cast<std::uint64_t>(size) == audio.sourceSize &&
            static_cast<std::int64_t>(time.time_since_epoch().count()) == audio.sourceTime)
            return true;
    }
    // Without a size or time to go by the file is compared in full as well.
    return wavHoldsAudio(source, audio.data, audio.channels);
}

// One chunk of the planned output. Unless it is `fresh`, its body is read from the source at
// `bodyAt`.
struct Chunk {
    char id[4];
    std::uint64_t bodyAt = 0;  // 0 with `fresh`: the new slice body
    std::uint64_t size = 0;
    bool fresh = false;
};

// First lists the chunks to write, then writes them, because the RIFF size at the front depends on
// the whole list. A null `newSlic` carries the source's own slice chunks over unchanged.
bool copyWav(std::string const& source, std::string const& target, std::vector<std::uint8_t> const* newSlic) {
    InFile in(source);
    if (!in)
        return false;
    std::int64_t const fileSize = in.size();
    unsigned char head[12];
    if (fileSize < 12 || !in.read(head, 12) || !wav_detail::riffWave(head))
        return false;

    std::vector<Chunk> chunks;
    bool placed = false;
    // Dereferences `newSlic`, so it may only be called where that is not null.
    auto addFresh = [&] {
        Chunk c;
        std::memcpy(c.id, "slic", 4);
        c.size = newSlic->size();
        c.fresh = true;
        chunks.push_back(c);
        placed = true;
    };
    RiffCursor cursor(in, static_cast<std::uint64_t>(fileSize));
    for (RiffChunk riff; cursor.next(riff);) {
        Chunk c;
        std::memcpy(c.id, riff.id, 4);
        c.bodyAt = riff.bodyAt;
        c.size = riff.present;  // a chunk cut off by the end of the file is copied as far as it goes
        // A format chunk cut off by the end of the file follows the audio and
        // the reader never used it; capped to a few bytes it would make the
        // copy unreadable, so it is left out.
        if (riff.cut() && riff.is("fmt "))
            continue;
        // The new body takes the place of the first old "slic", or goes right before "data" when
        // that comes earlier, and further old ones are dropped. A source of "fmt ", "data", "slic"
        // becomes "fmt ", new "slic", "data".
        if (newSlic) {
            bool const isSlic = std::memcmp(c.id, "slic", 4) == 0;
            if (isSlic) {
                if (!placed)
                    addFresh();
                continue;
            }
            if (!placed && std::memcmp(c.id, "data", 4) == 0)
                addFresh();
        }
        chunks.push_back(c);
    }
    // The walk also stops on a read error, and going on would write a file that silently lacks the
    // remaining chunks.
    if (cursor.failed())
        return false;

    // Starts at 4 for "WAVE". Bodies of 16, 34 and 1001 bytes add 24, 42 and 1010, the last with
    // its pad, for a total of 1080.
    std::uint64_t riff = 4;
    for (Chunk const& c : chunks)
        riff += 8 + evenUp(c.size);
    if (riff > 0xFFFFFFFFull)
        return false;

    // Source and target can be the same file when only the slices changed, and `in` is read until
    // the last chunk, so the target must not be overwritten before then.
    std::string const temp = tempPathFor(target, ".tmp");
    std::FILE* f = openTempFor(temp, target);
    if (!f)
        return false;
    Out out{f};
    out.tag("RIFF");
    out.u32(static_cast<std::uint32_t>(riff));
    out.tag("WAVE");
    std::vector<unsigned char> buffer(kCopyBlock, 0);
    for (Chunk const& c : chunks) {
        if (!out.ok)
            break;
        out.write(c.id, 4);
        // This is the size actually copied: a chunk declaring 1000 bytes of which the file holds
        // 600 is written as 600, so the copy's headers agree with its contents.
        out.u32(static_cast<std::uint32_t>(c.size));
        if (c.fresh) {
            out.write(newSlic->data(), newSlic->size());
        } else {
            if (!in.seek(c.bodyAt))
                out.ok = false;
            for (std::uint64_t left = c.size; left != 0 && out.ok;) {
                std::size_t const n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBlock));
                // After a failed read `ok` is false, which turns the write below into a no-op and
                // keeps stale buffer contents out of the file.
                if (!in.read(buffer.data(), n))
                    out.ok = false;
                out.write(buffer.data(), n);
                left -= n;
            }
        }
        if (c.size & 1)
            out.write("", 1);
    }
    return finishFile(f, out.ok, temp, target);
}

}  // namespace

// The body is a 16-bit 1, a 32-bit slice count and 14 bytes per slice, so two slices take 34
// bytes. The length is even for every slice count and needs no pad.
std::vector<std::uint8_t> makeSlicChunk(std::vector<SlicePair> const& slices, std::uint64_t frames) {
    std::vector<std::uint8_t> body(6 + 14 * slices.size(), 0);
    putLe16(body.data(), 1);
    putLe32(body.data() + 2, static_cast<std::uint32_t>(slices.size()));
    unsigned char* r = body.data() + 6;
    for (auto const& [start, end] : slices) {
        // Stored ends are at most the last frame: with 1000 frames an end of 1000 becomes 999.
        // With a frame count of 0 the ends stay as given.
        std::uint64_t const e = frames != 0 ? std::min(end, frames - 1) : end;
        putLe32(r, static_cast<std::uint32_t>(start));
        putLe32(r + 4, static_cast<std::uint32_t>(e));
        // The start is stored a second time, and the record's last two bytes keep the zeros the
        // vector was filled with.
        putLe32(r + 8, static_cast<std::uint32_t>(start));
        r += 14;
    }
    return body;
}

bool writeWav16(std::string const& path, float const* samples, std::uint64_t frames, std::uint16_t channels,
                std::uint32_t rate, std::vector<std::uint8_t> const* slic) {
    return writePcm(path, samples, frames, channels, rate, slic, 2);
}

bool writeWav24(std::string const& path, float const* samples, std::uint64_t frames, std::uint16_t channels,
                std::uint32_t rate, std::vector<std::uint8_t> const* slic) {
    return writePcm(path, samples, frames, channels, rate, slic, 3);
}

bool writeSampleWav(Sample const& sample, SampleAudio const& audio, std::string const& path, bool sixteenBit,
                    std::string const* source) {
    namespace fs = std::filesystem;
    std::uint64_t const frames = audio.frames();
    std::vector<SlicePair> const pairs = slicePairs(sample, frames);
    std::string const from = source ? *source : audio.sourcePath;

    std::error_code ec;
    // A hash that no longer matches means the audio in memory was changed, so the file's samples
    // cannot stand in for it. The hash runs over all the data and is therefore tested last.
    bool copy = !from.empty() && fs::exists(from, ec) && contentHashOf(audio.data) == audio.contentHash;
    // Only the path remembered in `audio` is compared with the file; a `source` given by the
    // caller skips this test.
    if (copy && !source)
        copy = sourceStillHolds(from, audio);

    if (copy) {
        // `keep` leaves the source's slice chunk as it is, either because the sample has no slices
        // or because the file's own, resolved the same way on a scratch sample, give identical
        // pairs in the same order.
        bool keep = pairs.empty();
        if (!keep && !audio.slicesFromSmpl() && !audio.fileSliceStarts.empty()) {
            Sample scratch;
            takeWavSlices(scratch, audio);
            keep = slicePairs(scratch, frames) == pairs;
        }
        std::vector<std::uint8_t> const body = keep ? std::vector<std::uint8_t>{} : makeSlicChunk(pairs, frames);
        // Nothing would change, so the file is left untouched. `equivalent` compares the files
        // themselves, so two spellings of one path count as the same.
        if (keep && fs::equivalent(from, path, ec) && !ec)
            return true;
        return copyWav(from, path, keep ? nullptr : &body);
    }

    std::vector<SlicePair> stored = pairs;
    // Encoding starts from nothing, so slices read from the original file have to be put back here
    // when the sample has none of its own.
    if (stored.empty() && !audio.slicesFromSmpl()) {
        auto const& starts = audio.fileSliceStarts;
        auto const& ends = audio.fileSliceEnds;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // A slice runs to the next start, the last one to the end of the audio, unless a later
            // end than its start is recorded. Starts 0 and 400 with the single end 300 in 1000
            // frames give (0, 300) and (400, 1000), the latter stored as 999.
            std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : frames;
            if (i < ends.size() && ends[i] > starts[i])
                end = ends[i];
            stored.push_back({starts[i], end});
        }
    }
    std::vector<std::uint8_t> const body = stored.empty() ? std::vector<std::uint8_t>{} : makeSlicChunk(stored, frames);
    auto const write = sixteenBit ? writeWav16 : writeWav24;
    // An empty body is passed as a pointer all the same; `writePcm` then writes no slice chunk.
    return write(path, audio.data.data(), frames, audio.channels, audio.rate, &body);
}

}  // namespace orvl
