/*
 * Converts between .SND sample files and interleaved float audio. readHeader measures the stream
 * and passes its first bytes to parseHeader, which fills a Layout with the place and shape of the
 * data and an Info with the settings. read hands that Layout to readStream, which spreads the
 * channel-after-channel values over the frames, while layoutOf stops after the header. Both change
 * the caller's objects only on success. write goes the other way, in 16-bit form, through a
 * temporary file.
 */
#include "files/legacy/Snd.h"

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/SafeWrite.h"
#include "platform/LittleEndian.h"
#include "platform/RegularFile.h"

namespace orvl::snd {

namespace {

// Leaves the stream at its start, where readHeader goes on reading. The -1 of a failed seek falls
// under that method's minimum size, so it needs no check of its own.
std::int64_t fileSize(std::FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    std::int64_t const size = ftello(f);
    return fseeko(f, 0, SEEK_SET) == 0 ? size : -1;
}

// Bytes the data of the form takes; 64-bit so no frame count can wrap it.
std::uint64_t dataBytes(int form, std::uint32_t frames, std::uint16_t channels) {
    // Form 1 has one channel and stores frames in whole groups of two in three bytes, so 5 frames
    // take 9 bytes. Form 130 lets an odd last value end after two bytes, so 5 values take 8. The
    // other forms take two bytes a value.
    std::uint64_t const n = std::uint64_t{frames} * channels;
    if (form == 1)
        return (std::uint64_t{frames} + 1) / 2 * 3;
    return form == 130 ? (3 * n + 1) / 2 : n * 2;
}

// The header fields every form shares, from the first min(size, 42) bytes;
// false when the bytes are no .SND header or the data is not all there.
bool parseHeader(unsigned char const* h, std::int64_t size, Layout& layout, Info& info) {
    if (h[0] != 1)
        return false;
    int const form = h[1];
    if (form == 1) {
        // The caller lets 38 bytes through for the shorter headers, but this form's header is 39
        // long.
        if (size == 38)
            return false;
        layout = {39, true, le32(h + 19), 1, 40000};
        info.form = 1;
        info.name = nameField(h + 2);
        info.level = h[31];
        info.tune = static_cast<signed char>(h[32]);
        if (layout.frames != 0) {
            // Start and end are stored in steps of 40 frames. With 10000 frames, stored values of
            // 100 and 250 give a start of 4000 and an end of 10000; that end is not below the
            // frame count, so it becomes 0, up to the last frame. An end at or before the start
            // becomes 0 as well. The frame count must be nonzero here, or the limit for the start
            // would wrap.
            std::uint64_t const start = std::uint64_t{le16(h + 23)} * 40;
            std::uint64_t const end = std::uint64_t{le16(h + 25)} * 40;
            info.start = static_cast<std::uint32_t>(std::min<std::uint64_t>(start, layout.frames - 1));
            info.end = end > info.start && end < layout.frames ? static_cast<std::uint32_t>(end) : 0;
        }
    } else if (form == 2 || form == 130 || form == 4) {
        layout = {38, form == 130, le32(h + 30), static_cast<std::uint16_t>(h[21] != 0 ? 2 : 1), 44100};
        // Dropping the top bit makes 130 read as 2; the packing it stood for is already kept in
        // the layout.
        info.form = form & 0x7F;
        info.name = nameField(h + 2);
        info.level = h[19];
        info.tune = static_cast<signed char>(h[20]);
        info.start = le32(h + 22);
        info.end = le32(h + 26);
        if (form == 4) {
            if (size < 42)
                return false;
            // A stored rate below 4000 is passed over and the 44100 set above stays.
            if (le16(h + 40) >= 4000)
                layout.rate = le16(h + 40);
            layout.dataOffset = 42;
            info.loopLength = le32(h + 34);
            info.loopMode = h[38] != 0 ? 1 : 0;
            info.beats = h[39];
        }
    } else {
        return false;
    }
    // The comparison is in 64 bits, so a huge frame count in a short file is refused before a
    // buffer is sized from it. Bytes after the data are accepted.
    return layout.frames != 0 &&
           static_cast<std::uint64_t>(size) >=
               static_cast<std::uint64_t>(layout.dataOffset) + dataBytes(form, layout.frames, layout.channels);
}

bool readHeader(std::FILE* f, Layout& layout, Info& info) {
    std::int64_t const size = fileSize(f);
    if (size < 38)
        return false;
    unsigned char h[42] = {};
    // A file of 38 to 41 bytes fills just part of the buffer; the rest stays zero.
    std::size_t const want = static_cast<std::size_t>(std::min<std::int64_t>(size, 42));
    if (std::fread(h, 1, want, f) != want)
        return false;
    return parseHeader(h, size, layout, info);
}

}  // namespace

std::string nameField(unsigned char const* field) {
    std::size_t n = 0;
    while (n < 17 && field[n] != 0)
        ++n;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<char const*>(field), n);
}

bool layoutOf(std::FILE* file, Layout& layout) {
    Info info;
    // Filled in place of the caller's layout, which parseHeader could otherwise leave half changed
    // on a refusal.
    Layout found;
    // A file of 37 bytes or less holds no header of any form.
    if (!readHeader(file, found, info))
        return false;
    layout = found;
    return true;
}

bool readStream(std::FILE* file, std::int64_t offset, bool packed, std::uint32_t frames, std::uint16_t channels,
                std::vector<float>& out) {
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    std::uint64_t const n = std::uint64_t{frames} * channels;
    if (n == 0)
        return true;
    if (out.size() < n || frames == 0)
        return false;
    // Value k of the planar data belongs to channel k / frames and frame k % frames. With 100
    // frames and 2 channels, value 103 is frame 3 of channel 1 and lands in out[7].
    auto place = [&](std::uint64_t k, float v) { out[(k % frames) * channels + k / frames] = v; };
    if (!packed) {
        constexpr std::size_t kValues = 8192;
        std::vector<unsigned char> buf(kValues * 2);
        for (std::uint64_t k = 0; k < n;) {
            std::size_t const count = static_cast<std::size_t>(std::min<std::uint64_t>(kValues, n - k));
            if (std::fread(buf.data(), 1, count * 2, file) != count * 2)
                return false;
            for (std::size_t i = 0; i < count; ++i, ++k)
                place(k, static_cast<float>(static_cast<std::int16_t>(le16(&buf[2 * i]))) / 32768.0f);
        }
        return true;
    }
    constexpr std::size_t kValues = 16384;  // even, so every chunk starts on a pair
    std::vector<unsigned char> buf((kValues + 1) / 2 * 3);
    for (std::uint64_t k = 0; k < n;) {
        std::size_t const count = static_cast<std::size_t>(std::min<std::uint64_t>(kValues, n - k));
        std::size_t const bytes = (count + 1) / 2 * 3;
        bool const last = k + count == n;
        // Clearing first makes a missing third byte read as zero instead of as a leftover of the
        // previous chunk.
        std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
        std::size_t const got = std::fread(buf.data(), 1, bytes, file);
        // The last pair of the stream may lack its unused third byte.
        if (got != bytes && (!last || std::ferror(file) || got < bytes - 1))
            return false;
        for (std::size_t i = 0; i < count; ++i, ++k) {
            unsigned char const* p = &buf[i / 2 * 3];
            // Two 12-bit values share three bytes: the outer bytes hold the signed upper eight
            // bits, and the middle one holds the lower four of the first value in its low half and
            // of the second in its high half. Bytes 0x7F 0x2F give 127 * 16 + 15 = 2047 as the
            // first value. An odd last value uses no third byte.
            int const v = i % 2 == 0 ? static_cast<signed char>(p[0]) * 16 + (p[1] & 0x0F)
                                     : static_cast<signed char>(p[2]) * 16 + (p[1] >> 4);
            place(k, static_cast<float>(v) / 2048.0f);
        }
    }
    return true;
}

bool read(std::string const& path, SampleAudio& audio, Info* info) {
    std::FILE* f = openRegularStream(path.c_str());
    if (!f)
        return false;
    Layout layout;
    Info found;
    bool ok = readHeader(f, layout, found);
    std::vector<float> data;
    if (ok) {
        // Sizing comes after the header check, which has proved that the file holds this many
        // values, and before readStream, which refuses a vector that is too small.
        data.assign(std::size_t{layout.frames} * layout.channels, 0.0f);
        ok = readStream(f, layout.dataOffset, layout.packed, layout.frames, layout.channels, data);
    }
    std::fclose(f);
    if (!ok)
        return false;
    audio.rate = layout.rate;
    audio.channels = layout.channels;
    audio.data = std::move(data);
    if (info)
        *info = std::move(found);
    return true;
}

namespace {

// Values that are not finite become silence, as lround has no defined result for them. The scale
// is symmetric: 1.0 gives 32767 and -1.0 gives -32767.
std::int16_t toPcm16(float x) {
    if (!std::isfinite(x))
        return 0;
    return static_cast<std::int16_t>(std::lround(static_cast<double>(std::clamp(x, -1.0f, 1.0f)) * 32767.0));
}

}  // namespace

bool write(std::string const& path, SampleAudio const& audio, Info const& info) {
    // Audio of more than two channels is written as mono from its first channel; the stride below
    // still steps over the others.
    std::uint16_t const channels = audio.channels == 2 ? 2 : 1;
    std::uint64_t const total = audio.frames();
    std::uint32_t const frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
    bool const shortForm = info.form == 2;
    unsigned char h[42] = {};
    std::size_t const headerSize = shortForm ? 38 : 42;
    h[0] = 1;
    h[1] = shortForm ? 2 : 4;
    // Spaces fill 16 of the 17 name bytes and the last stays zero, so a name cut at 16 bytes is
    // still ended.
    std::memset(h + 2, ' ', 16);
    std::memcpy(h + 2, info.name.data(), std::min<std::size_t>(info.name.size(), 16));
    h[19] = static_cast<unsigned char>(std::clamp(info.level, 0, 200));
    h[20] = static_cast<unsigned char>(static_cast<signed char>(std::clamp(info.tune, -120, 120)));
    h[21] = channels == 2 ? 1 : 0;
    putLe32(h + 22, std::min(info.start, frames));
    // An end of 0 means up to the last frame, so the frame count is written in its place.
    putLe32(h + 26, info.end != 0 ? std::min(info.end, frames) : frames);
    putLe32(h + 30, frames);
    if (!shortForm) {
        putLe32(h + 34, info.loopLength);
        h[38] = info.loopMode;
        h[39] = static_cast<unsigned char>(std::clamp(info.beats, 1, 32));
        putLe16(h + 40, audio.rate == 0 ? 44100u : audio.rate & 0xFFFFu);
    }
    std::string const temp = tempPathFor(path, ".part");
    std::FILE* f = openTempFor(temp, path);
    if (!f)
        return false;
    bool ok = std::fwrite(h, 1, headerSize, f) == headerSize;
    constexpr std::size_t kFrames = 8192;
    std::vector<unsigned char> buf(kFrames * 2);
    std::size_t const stride = audio.channels;
    // One pass over all frames for each channel gives the planar order that readStream expects. A
    // failed write stops both loops, and finishFile is told through ok.
    for (std::uint16_t c = 0; ok && c < channels; ++c) {
        for (std::uint64_t at = 0; ok && at < frames; at += kFrames) {
            std::size_t const count = static_cast<std::size_t>(std::min<std::uint64_t>(kFrames, frames - at));
            for (std::size_t i = 0; i < count; ++i)
                putLe16(&buf[2 * i], static_cast<std::uint16_t>(toPcm16(audio.data[(at + i) * stride + c])));
            ok = std::fwrite(buf.data(), 1, count * 2, f) == count * 2;
        }
    }
    return finishFile(f, ok, temp, path);
}

}  // namespace orvl::snd
