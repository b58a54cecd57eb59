/*
 * Decides whether a WAV already in place can stay during a save, and turns .SND files into 16-bit
 * WAV. The in-place test asks in turn whether source and target are one file, whether the audio in
 * memory still matches its hash, whether the source still holds it, and whether the slices agree.
 * Slices of the sample and of the file go through the same pair builder, which makes them
 * comparable as plain start and end frames. The conversion reads each channel's block separately,
 * interleaves them and writes through a temporary file.
 */
#include "files/xpj/XpjReuse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/WavHeader.h"
#include "files/legacy/Snd.h"
#include "platform/LittleEndian.h"
#include "platform/RegularFile.h"

namespace orvl {

namespace fs = std::filesystem;
using SlicePairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

namespace detail {

namespace {

// Over the model's slice lists and the file's plain ones alike.
template <class Starts, class Ends>
SlicePairs slicePairs(Starts const& starts, bool explicitEnds, Ends const& ends, std::uint64_t chopEnd,
                      std::uint64_t frames) {
    // Starts 0, 100 and 250 in 400 frames, without explicit ends, give (0,100), (100,250) and
    // (250,400); a chopEnd of 300 makes the last one (250,300).
    SlicePairs out;
    out.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::uint64_t const s = starts[i];
        std::uint64_t end;
        // An explicit end at or before its start is ignored and the next rule applies. Ends are
        // held to the length but not below the start: start 500 and end 600 in 400 frames give
        // (500,500).
        if (explicitEnds && i < ends.size() && s < ends[i])
            end = std::min(ends[i], std::max(frames, s));
        else if (i + 1 < starts.size())
            end = std::min(std::max(frames, s), std::max(starts[i + 1], s));
        else
            end = std::max(s, chopEnd != 0 && chopEnd < frames ? chopEnd : frames);
        out.emplace_back(s, end);
    }
    return out;
}

}  // namespace

SlicePairs ownSlices(Sample const& sample, std::uint64_t frames) {
    // With the link at Lock the stored ends are ignored, and each slice but the last runs to the
    // next start.
    return slicePairs(sample.slices, sample.sliceLink != Sample::SliceLink::Lock, sample.sliceEnds, sample.chopEnd,
                      frames);
}

bool fileSlicesKept(Sample const& sample, SampleAudio const& audio, SlicePairs const& own) {
    (void)sample;
    // A sample whose slices were cleared must not keep a file that carries
    // some: they would come back at the next load.
    if (own.empty())
        return audio.fileSliceStarts.empty();
    if (audio.slicesFromSmpl() || audio.fileSliceStarts.empty())
        return false;
    std::uint64_t const frames = audio.frames();
    auto const& starts = audio.fileSliceStarts;
    auto const& ends = audio.fileSliceEnds;
    // The file's ends count as explicit only if they say more than the starts do. Ends equal to
    // the next start add nothing, nor does a last end up to 2 frames short of the length: in 1000
    // frames, 998 is plain and 997 explicit.
    bool explicitEnds = false;
    if (ends.size() == starts.size()) {
        for (std::size_t i = 0; i < starts.size() && !explicitEnds; ++i) {
            if (i + 1 < starts.size())
                explicitEnds = ends[i] != starts[i + 1];
            else
                explicitEnds = ends[i] > frames || ends[i] + 2 < frames;
        }
    }
    // No chop end is passed for the file, so its last slice runs to the last frame unless the ends
    // are explicit.
    return slicePairs(starts, explicitEnds, explicitEnds ? ends : std::vector<std::uint64_t>{}, 0, frames) == own;
}

}  // namespace detail

bool sourceStillThere(SampleAudio const& audio) {
    if (audio.sourcePath.empty())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(audio.sourcePath, ec))
        return false;
    // With neither size nor time to compare against, being there is enough.
    if (audio.sourceSize == 0 && audio.sourceTime == 0)
        return true;
    std::error_code sizeEc, timeEc;
    auto const size = fs::file_size(audio.sourcePath, sizeEc);
    auto const time = fs::last_write_time(audio.sourcePath, timeEc);
    // A different size or time is not yet a no: the file may have been touched or copied back, so
    // its audio is compared. Matching stamps spare that reading.
    if (sizeEc || timeEc || static_cast<std::uint64_t>(size) != audio.sourceSize ||
        static_cast<std::int64_t>(time.time_since_epoch().count()) != audio.sourceTime)
        return wavHoldsAudio(audio.sourcePath, audio.data, audio.channels);
    return true;
}

bool sampleWavInPlace(Sample const& sample, SampleAudio const& audio, std::string const& target) {
    if (audio.sourcePath.empty())
        return false;
    std::error_code ec;
    // Compares the files themselves rather than their paths, so two spellings of one path match. A
    // missing target fails here.
    if (!fs::equivalent(audio.sourcePath, target, ec) || ec)
        return false;
    if (!fs::exists(fs::status(audio.sourcePath, ec)) || ec)
        return false;
    // Audio changed in memory since the hash was taken must be written again, even if the file on
    // disk is untouched.
    if (contentHashOf(audio.data) != audio.contentHash)
        return false;
    if (!sourceStillThere(audio))
        return false;
    return detail::fileSlicesKept(sample, audio, detail::ownSlices(sample, audio.frames()));
}

// Until the temporary file is open, a failure returns without touching the destination. After
// that, failures only clear ok, so that finishFile is reached with the outcome in every case.
bool sndToWav(std::string const& source, std::string const& destination) {
    std::FILE* in = openRegularStream(source.c_str());
    if (!in)
        return false;
    snd::Layout layout;
    if (!snd::layoutOf(in, layout)) {
        std::fclose(in);
        return false;
    }
    std::string const temp = tempPathFor(destination, ".part");
    std::FILE* out = openTempFor(temp, destination);
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::uint64_t const frames = layout.frames;
    std::uint16_t const channels = layout.channels;
    std::uint64_t const dataBytes64 = frames * channels * 2;
    // The WAV's size field has 32 bits and counts 36 header bytes besides the data. The cast below
    // can lose bits only when ok is already false, and then nothing is written.
    bool ok = dataBytes64 + 36 <= 0xFFFFFFFFu;
    auto const dataBytes = static_cast<std::uint32_t>(dataBytes64);
    unsigned char h[kWavHeaderBytes];
    putWavHeader(h, WavPcmFormat{channels, layout.rate, 16}, dataBytes);
    ok = ok && std::fwrite(h, 1, sizeof h, out) == sizeof h;

    constexpr std::size_t kBlock = 8192;
    // 8192 packed values fill 4096 triples, or touch 4097 when the first is the second half of a
    // triple, hence the 3 extra bytes. The other two buffers hold two channels of 16-bit values.
    std::vector<unsigned char> raw(kBlock / 2 * 3 + 3);
    std::vector<unsigned char> planes(2 * kBlock * 2);
    std::vector<unsigned char> frameBytes(kBlock * 2 * 2);
    for (std::uint64_t at = 0; ok && at < frames; at += kBlock) {
        std::size_t const count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, frames - at));
        for (std::uint16_t c = 0; ok && c < channels; ++c) {
            // Channels lie one after another in the file, so with 10000 frames the second
            // channel's value for frame 8192 is number 18192.
            std::uint64_t const k0 = c * frames + at;
            unsigned char* plane = &planes[c * kBlock * 2];
            if (!layout.packed) {
                ok = fseeko(in, static_cast<off_t>(layout.dataOffset + 2 * k0), SEEK_SET) == 0 &&
                     std::fread(plane, 1, count * 2, in) == count * 2;
                continue;
            }
            // Whole triples from the one holding value k0 to the one holding the last value.
            std::uint64_t const first = k0 / 2;
            // For k0 = 5 and count = 4 the values 5 to 8 lie in triples 2 to 4, so 9 bytes are
            // read.
            std::uint64_t const last = (k0 + count - 1) / 2;
            std::size_t const bytes = static_cast<std::size_t>(last - first + 1) * 3;
            std::fill(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
            ok = fseeko(in, static_cast<off_t>(layout.dataOffset + 3 * first), SEEK_SET) == 0;
            std::size_t const got = ok ? std::fread(raw.data(), 1, bytes, in) : 0;
            // One byte may be missing at the end: a last value with an even number does not use
            // its triple's third byte. The zero fill above keeps that byte defined.
            ok = ok && got + 1 >= bytes && !std::ferror(in);
            for (std::size_t i = 0; ok && i < count; ++i) {
                std::uint64_t const k = k0 + i;
                unsigned char const* p = &raw[(k / 2 - first) * 3];
                // Each triple holds two 12-bit values, which go into the upper bits of 16. Bytes
                // 12 34 56 in hex give 1240 for the even value and 5630 for the odd one.
                std::uint32_t const v = k % 2 == 0 ? (p[0] << 8) | ((p[1] & 0x0F) << 4) : (p[2] << 8) | (p[1] & 0xF0);
                putLe16(plane + 2 * i, v);
            }
        }
        for (std::size_t i = 0; ok && i < count; ++i)
            for (std::uint16_t c = 0; c < channels; ++c)
                std::memcpy(&frameBytes[(i * channels + c) * 2], &planes[c * kBlock * 2 + 2 * i], 2);
        ok = ok && std::fwrite(frameBytes.data(), 1, count * channels * 2, out) == count * channels * 2;
    }
    std::fclose(in);
    return finishFile(out, ok, temp, destination);
}

}  // namespace orvl
