/*
 * Turns a WAV file into float samples plus the loop, region and slice data found in its chunks,
 * checks a file against samples in memory and estimates decoded size. readWav checks the RIFF
 * head, then lets WavWalk go through the chunks in file order, filling the caller's record as it
 * goes. The format must come before the audio, while loop and slice chunks may stand on either
 * side of it, so their values are checked in finish(), once the frame count is known.
 * takeWavSlices later moves the slices from that record into a sample. The comparison and the
 * estimate walk the chunks themselves and change no record.
 */
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "files/InFile.h"
#include "files/Wav.h"
#include "files/WavDecode.h"
#include "files/WavRiff.h"

namespace orvl {

using namespace wav_detail;

namespace {

constexpr std::size_t kReadBuffer = 32768;
constexpr std::uint32_t kMakerId = 0x01000047;  // the maker's id in "smpl"
constexpr std::uint64_t kMaxBody = 2147483647u;  // bytes of one chunk the reader takes at most
constexpr std::uint32_t kStreamingSize = 0xFFFFFFFFu;  // a chunk size left unset by a streaming writer

// What the walk learnt of the format.
struct Format {
    // Set once a format body has been read in full; data() refuses audio that comes before that.
    bool seen = false;
    unsigned tag = 0;
    unsigned channels = 0;
    std::uint32_t rate = 0;
    unsigned bits = 0;
};

// Go moves on to the next chunk. End stops the walk but keeps audio already decoded, so a file
// that breaks off after its audio still loads. Fatal rejects the file, even when audio was decoded
// before it.
enum class Step { Go, End, Fatal };

// The multiplier of contentHashOf, which the reader computes while decoding
// (a word of two floats at a time, the first in the low half) and must match
// bit for bit.
constexpr std::uint64_t kHashMul = 0x9e3779b97f4a7c15ull;

// Samples i and i + 1 of a block.
template <Form F>
inline void pairAt(unsigned char const* in, std::size_t i, float& a, float& b) {
    if constexpr (F == Form::Pcm24 && std::endian::native == std::endian::little) {
        // One load for both; the block buffer has room for the two bytes read past them.
        std::uint64_t u;
        // Takes bytes 0 to 7, of which 0 to 2 are the first sample and 3 to 5 the second. This
        // needs a little-endian machine, where the first byte lands in the lowest bits.
        std::memcpy(&u, in + 3 * i, 8);
        // Shifting left by 8 drops the next sample's byte and puts the sign in bit 31; the signed
        // shift back then extends it. Bytes 00 00 80 give 0x80000000, then -8388608, then -1.0.
        a = static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(u) << 8) >> 8) * (1.0f / 8388608.0f);
        b = static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 24) << 8) >> 8) *
            (1.0f / 8388608.0f);
    } else {
        a = sampleAt<F>(in, i);
        b = sampleAt<F>(in, i + 1);
    }
}

// Decodes n samples and folds the first `hashed` (even) of them into the
// hash in the same pass, which hides most of the conversion behind the
// hash's serial chain.
template <Form F>
void decodeHashing(unsigned char const* in, float* out, std::size_t n, std::size_t hashed, std::uint64_t& hash) {
    std::uint64_t h = hash;
    std::size_t i = 0;
    // Needs `hashed` even and at most n, since both samples of a pair are written without a
    // further check.
    for (; i < hashed; i += 2) {
        float a, b;
        pairAt<F>(in, i, a, b);
        out[i] = a;
        out[i + 1] = b;
        std::uint64_t w;
        std::memcpy(&w, out + i, 8);  // read as contentHashOf reads it
        h ^= w;
        h *= kHashMul;
        h ^= h >> 29;
    }
    hash = h;
    // What is left is decoded but stays out of the hash: an odd last sample, or samples of an
    // incomplete last frame.
    for (; i < n; ++i)
        out[i] = sampleAt<F>(in, i);
}

void decodeHashing(Form form, unsigned char const* in, float* out, std::size_t n, std::size_t hashed,
                   std::uint64_t& hash) {
    // The form is chosen once per block, so the loop over the samples has no switch in it.
    switch (form) {
    case Form::Pcm8: decodeHashing<Form::Pcm8>(in, out, n, hashed, hash); break;
    case Form::Pcm16: decodeHashing<Form::Pcm16>(in, out, n, hashed, hash); break;
    case Form::Pcm24: decodeHashing<Form::Pcm24>(in, out, n, hashed, hash); break;
    case Form::Pcm32: decodeHashing<Form::Pcm32>(in, out, n, hashed, hash); break;
    case Form::Float32: decodeHashing<Form::Float32>(in, out, n, hashed, hash); break;
    case Form::None: break;
    }
}

// One pass over the chunks of an open file. It keeps references to the file and the record, so
// both must outlive it, and hash() and cutShort() have their results only after run().
class WavWalk {
public:
    WavWalk(InFile& file, std::uint64_t size, SampleAudio& audio) : file_(file), chunks_(file, size), audio_(audio) {}

    bool run();
    std::uint64_t hash() const { return hash_; }
    bool cutShort() const { return cutShort_; }

private:
    Step fmt(RiffChunk const& chunk);
    Step data(RiffChunk const& chunk);
    Step smpl(RiffChunk const& chunk);
    Step slic(RiffChunk const& chunk);
    bool body(RiffChunk const& chunk, std::vector<unsigned char>& out);
    void finish();

    InFile& file_;
    RiffCursor chunks_;
    SampleAudio& audio_;
    Format format_;
    // Set once a data chunk has been read; later data chunks are then passed over.
    bool decoded_ = false;
    // Set by the first "slic" chunk long enough to hold a count; later ones are ignored.
    bool slicSeen_ = false;
    bool cutShort_ = false;   // the data chunk held less than its header declared
    std::uint64_t hash_ = 0;  // content hash of the decoded samples
    // Slice pairs from "smpl", held back until finish() because a "slic" chunk with slices takes
    // precedence and the audio's length may not be known yet.
    std::vector<SlicePair> smplPairs_;
};

Step WavWalk::fmt(RiffChunk const& chunk) {
    std::uint32_t const size = chunk.size;
    if (size < 16)
        return Step::Fatal;
    unsigned char b[16];
    if (!file_.read(b, 16))
        return Step::End;
    format_.tag = le16(b);
    format_.channels = le16(b + 2);
    format_.rate = le32(b + 4);
    format_.bits = le16(b + 14);
    // The extensible form keeps its real tag in byte 24 of the chunk. With 16 bytes already read,
    // that is ext + 8, so the chunk needs at least 26 bytes.
    if (format_.tag == 0xFFFE) {
        if (size < 26)
            return Step::Fatal;
        unsigned char ext[10];
        if (!file_.read(ext, 10))
            return Step::End;
        format_.tag = le16(ext + 8);  // the sub-format GUID starts with the tag
    }
    format_.seen = true;
    return Step::Go;
}

// Reads the audio in blocks, decoding and hashing as it goes, then trims it to whole frames.
// Sample size comes from the tag and bit depth alone; the header's own frame size and byte rate
// are not consulted.
Step WavWalk::data(RiffChunk const& chunk) {
    if (!format_.seen || format_.channels == 0 || format_.rate == 0)
        return Step::Fatal;
    Form const form = formOf(format_.tag, format_.bits);
    if (form == Form::None)
        return Step::Fatal;
    std::size_t const b = bytesOf(form);
    std::uint64_t const size = std::min(chunk.present, kMaxBody);
    std::size_t const count = static_cast<std::size_t>(size / b);
    std::size_t const kept = count / format_.channels * format_.channels;  // whole frames, when all is read
    std::vector<float>& out = audio_.data;
    out.clear();
    // Room for all samples is taken here, so the resizes below do not move the data. If memory
    // runs out, the exception ends in readWav, which returns false.
    out.reserve(count);

    // The vector grows block by block so that its memory is written once, and
    // the content hash is taken while each block is still in the cache.
    unsigned char buffer[kReadBuffer + 8] = {};  // the pair decoder may read two bytes past a block
    // The blocks are 32768, 16384, 10922 or 8192 samples for 1, 2, 3 or 4 bytes each.
    std::size_t const block = kReadBuffer / b;  // even for every form, so blocks hold whole hash words
    // The hash starts from the number of samples expected, so it holds only if exactly that many
    // are kept.
    std::uint64_t hash = 0x14650fb0739d0383ull ^ static_cast<std::uint64_t>(kept);
    std::size_t done = 0;
    std::uint64_t consumed = 0;
    while (done < count) {
        std::size_t const want = std::min(block, count - done);
        std::size_t const got = std::fread(buffer, 1, want * b, file_.f);
        std::size_t const whole = got / b;
        out.resize(done + whole);
        // Counts this block's samples that lie below `kept`, rounded down to even. For 10925 mono
        // samples of 24 bits the blocks hold 10922 and 3, of which 10922 and 2 are hashed here;
        // the last one is folded in after the loop.
        std::size_t const hashed = (std::min(done + whole, kept) - std::min(done, kept)) & ~std::size_t{1};
        decodeHashing(form, buffer, out.data() + done, whole, hashed, hash);
        done += whole;
        consumed += got;
        if (got < want * b)
            break;
    }
    if (done == count) {
        // Reads the bytes too few for a sample, so that they do not pass for missing data. With 10
        // bytes of 24-bit audio, count is 3 and the tail is 1 byte.
        std::size_t const tail = static_cast<std::size_t>(size - static_cast<std::uint64_t>(count) * b);
        consumed += std::fread(buffer, 1, tail, file_.f);
    }
    std::size_t const frames = done / format_.channels;
    decoded_ = true;
    if (frames == 0) {
        out.clear();
        return Step::Fatal;
    }
    // Drops the samples of an incomplete last frame: 7 samples in stereo become 6.
    out.resize(frames * format_.channels);
    if (out.size() == kept) {
        // An odd last sample has no partner to fill a 64-bit word, so its 32 bits are folded in
        // alone.
        if (kept % 2 != 0) {
            hash ^= std::bit_cast<std::uint32_t>(out.back());
            hash *= kHashMul;
        }
        hash_ = hash;
    } else {
        hash_ = contentHashOf(out);  // a short read: fewer samples than the hash was begun for
    }
    audio_.rate = format_.rate;
    audio_.channels = static_cast<std::uint16_t>(format_.channels);
    // A streaming writer that never came back to set the size leaves its
    // placeholder: that data runs to the file's end, which is not a cut.
    bool const streamed = chunk.size == kStreamingSize;
    // Besides a chunk cut by the file's end, a read that gave fewer bytes than expected counts as
    // cut, streamed or not. The walk then ends, since nothing more can be read.
    cutShort_ = (chunk.cut() && !streamed) || consumed < size;
    return consumed < size ? Step::End : Step::Go;
}

// Reads a whole chunk into `out`. False for a chunk that is cut, too large or unreadable; both
// callers then end the walk, which keeps audio decoded before it.
bool WavWalk::body(RiffChunk const& chunk, std::vector<unsigned char>& out) {
    if (chunk.cut() || chunk.size > kMaxBody)
        return false;
    out.resize(chunk.size);
    return chunk.size == 0 || file_.read(out.data(), chunk.size);
}

Step WavWalk::smpl(RiffChunk const& chunk) {
    std::uint32_t const size = chunk.size;
    std::vector<unsigned char> b;
    if (!body(chunk, b))
        return Step::End;
    // The loop count is at byte 28 and the first loop's record fills bytes 36 to 59, with start at
    // 44 and end at 48. Hence at least 60 bytes.
    if (size >= 60 && le32(b.data() + 28) != 0) {
        audio_.fileLoopStart = le32(b.data() + 44);
        audio_.fileLoopEnd = le32(b.data() + 48);
    } else if (size >= 36 && le32(b.data()) == kMakerId && le32(b.data() + 28) == 0) {
        // The maker's data begins at byte 36. Its declared length is capped by the chunk's real
        // one, which keeps the reads below inside the buffer.
        std::uint64_t const n = std::min<std::uint64_t>(le32(b.data() + 32), size - 36u);
        if (n >= 20) {
            audio_.fileRegionStart = le32(b.data() + 46);
            // The end is stored as the last frame, and kept here as the frame after it.
            audio_.fileRegionEnd = static_cast<std::int64_t>(le32(b.data() + 50)) + 1;
        }
        smplPairs_.clear();
        // Pairs of 8 bytes follow from byte 56. With n = 36 the data ends at byte 72, which gives
        // pairs at 56 and 64.
        for (std::uint64_t at = 56; at + 8 <= 36 + n; at += 8) {
            std::uint64_t const start = le32(b.data() + at);
            std::uint64_t const end = le32(b.data() + at + 4);
            // An empty pair or a repeat of the one before ends the list, so a zero-filled rest
            // adds no slices.
            if (end <= start || (!smplPairs_.empty() && smplPairs_.back() == SlicePair{start, end}))
                break;
            smplPairs_.push_back({start, end});
        }
    }
    return Step::Go;
}

Step WavWalk::slic(RiffChunk const& chunk) {
    std::uint32_t const size = chunk.size;
    std::vector<unsigned char> b;
    if (!body(chunk, b))
        return Step::End;
    if (size < 6 || slicSeen_)
        return Step::Go;
    slicSeen_ = true;
    std::uint64_t const count = le32(b.data() + 2);
    // Stops at the chunk's end even if the count claims more. A record counts once its 8 bytes of
    // start and end are there: a 28-byte chunk yields two, though the second is incomplete.
    for (std::uint64_t i = 0; i < count && 6 + 14 * i + 8 <= size; ++i) {
        unsigned char const* r = b.data() + 6 + 14 * i;
        audio_.fileSliceStarts.push_back(le32(r));
        audio_.fileSliceEnds.push_back(le32(r + 4));
    }
    return Step::Go;
}

// Settles the values that depend on the whole file, after the last chunk was read.
void WavWalk::finish() {
    std::uint64_t const frames = audio_.frames();
    audio_.slicChunk = slicSeen_;
    // The "smpl" pairs serve only when "slic" gave no slices, there are at least two and the last
    // one starts inside the audio.
    if (audio_.fileSliceStarts.empty() && smplPairs_.size() >= 2 && frames > smplPairs_.back().first) {
        for (auto const& [start, end] : smplPairs_) {
            audio_.fileSliceStarts.push_back(start);
            audio_.fileSliceEnds.push_back(end);
        }
        // The slices now come from "smpl", even if an empty "slic" chunk was present.
        audio_.slicChunk = false;
    }
    // A slice cannot end past the audio, whichever chunk it came from.
    for (std::uint64_t& end : audio_.fileSliceEnds)
        end = std::min(end, frames);
    auto const sframes = static_cast<std::int64_t>(frames);
    // A loop must start inside the audio and not end before its start; otherwise both ends become
    // -1. The end is not capped: with 1000 frames, 900 to 1200 stays and 1000 to 1200 goes.
    if (!(audio_.fileLoopStart >= 0 && audio_.fileLoopStart <= audio_.fileLoopEnd && audio_.fileLoopStart < sframes))
        audio_.fileLoopStart = audio_.fileLoopEnd = -1;
    // Stricter than for the loop: a region whose start equals its end is dropped too.
    if (!(audio_.fileRegionStart >= 0 && audio_.fileRegionStart < audio_.fileRegionEnd &&
          audio_.fileRegionStart < sframes))
        audio_.fileRegionStart = audio_.fileRegionEnd = -1;
}

// Returns true only if audio was decoded and no chunk was fatal. A malformed format chunk after
// the audio therefore still rejects the file.
bool WavWalk::run() {
    RiffChunk chunk;
    while (chunks_.next(chunk)) {  // the size also bounds files that never end
        Step step = Step::Go;
        if (chunk.is("fmt "))
            step = fmt(chunk);
        else if (chunk.is("data") && !decoded_)
            step = data(chunk);
        else if (chunk.is("smpl"))
            step = smpl(chunk);
        else if (chunk.is("slic"))
            step = slic(chunk);
        if (step == Step::Fatal)
            return false;
        if (step == Step::End)
            break;
    }
    if (!decoded_)
        return false;
    finish();
    return true;
}

}  // namespace

bool readWav(std::string const& path, SampleAudio& audio, bool* cutShort) {
    bool ok;
    std::uint64_t hash = 0;
    bool cut = false;
    // Cleared before the first return, so a failed read leaves false here.
    if (cutShort)
        *cutShort = false;
    {
        InFile file(path);
        if (!file)
            return false;
        std::int64_t const size = file.size();
        unsigned char head[12];
        if (size < 0 || !file.read(head, 12) || !riffWave(head))
            return false;
        WavWalk walk(file, static_cast<std::uint64_t>(size), audio);
        try {
            ok = walk.run();
        } catch (std::bad_alloc const&) {
            ok = false;  // audio larger than the memory left
        }
        hash = walk.hash();
        cut = walk.cutShort();
    }
    if (!ok)
        return false;
    if (cutShort)
        *cutShort = cut;
    audio.sourcePath = path;
    audio.contentHash = hash;
    std::error_code ec;
    // A size or time that cannot be read is stored as 0 and does not fail the load, as the audio
    // is already complete.
    auto const bytes = std::filesystem::file_size(path, ec);
    audio.sourceSize = ec ? 0 : static_cast<std::uint64_t>(bytes);
    auto const time = std::filesystem::last_write_time(path, ec);
    // Ticks of the file clock, whose start and unit depend on the platform; compare them only with
    // values taken the same way.
    audio.sourceTime = ec ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count());
    return true;
}

void takeWavSlices(Sample& sample, SampleAudio const& audio) {
    auto const& starts = audio.fileSliceStarts;
    if (starts.empty())
        return;
    // Ends that do not pair up with the starts are left out, and the slices stay locked.
    bool const haveEnds = audio.fileSliceEnds.size() == starts.size();
    sample.slices = starts;
    sample.sliceEnds.clear();
    sample.sliceLoops.clear();
    sample.sliceLink = Sample::SliceLink::Lock;
    sample.chopEnd = 0;
    if (!haveEnds)
        return;
    auto const& ends = audio.fileSliceEnds;
    std::uint64_t const frames = audio.frames();
    std::uint64_t const lastLow = frames >= 2 ? frames - 2 : 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        bool const last = i + 1 == starts.size();
        // Slices stay locked while each ends where the next begins and the last ends within two
        // frames of the audio's end. With 1000 frames and starts 0 and 400, ends 400 and 999 stay
        // locked; ends 390 and 999 unlock them, and all ends are stored.
        bool const fits = last ? (ends[i] >= lastLow && ends[i] <= frames) : ends[i] == starts[i + 1];
        if (!fits) {
            sample.sliceEnds = ends;
            sample.sliceLink = Sample::SliceLink::Unlock;
            return;
        }
    }
}

// Compares format, samples and length, but not the sample rate. The first data chunk decides the
// answer.
bool wavHoldsAudio(std::string const& path, std::vector<float> const& samples, std::uint16_t channels) {
    if (channels == 0)
        return false;
    InFile file(path);
    std::int64_t const size = file ? file.size() : -1;
    unsigned char head[12];
    if (size < 0 || !file.read(head, 12) || !riffWave(head))
        return false;
    unsigned tag = 0, fileChannels = 0, bits = 0;
    bool formatSeen = false;
    RiffCursor chunks(file, static_cast<std::uint64_t>(size));
    RiffChunk chunk;
    while (chunks.next(chunk)) {
        if (chunk.is("fmt ")) {
            unsigned char b[26];
            // One read takes the plain fields and, if present, the extensible tag at byte 24.
            std::size_t const got =
                chunk.size < 16 ? 0 : std::fread(b, 1, std::min<std::size_t>(chunk.size, 26), file.f);
            if (got < 16)
                return false;
            tag = le16(b);
            fileChannels = le16(b + 2);
            bits = le16(b + 14);
            if (tag == 0xFFFE) {
                if (chunk.size < 26 || got < 26)
                    return false;
                tag = le16(b + 24);
            }
            formatSeen = true;
        } else if (chunk.is("data")) {
            if (!formatSeen || fileChannels != channels)
                return false;
            Form const form = formOf(tag, bits);
            if (form == Form::None)
                return false;
            std::size_t const b = bytesOf(form);
            // Uses the declared size, so if the file breaks off before the samples are compared,
            // the read below fails and the answer is false.
            std::uint64_t const fileSamples = chunk.size / b;
            if (samples.size() > fileSamples)
                return false;
            // Each choice keeps a block within `raw`: at most 32768 bytes, or 32766 for 24-bit
            // samples.
            std::size_t const block = form == Form::Pcm8 ? 32768 : form == Form::Float32 ? 8192 : 32768 / b;
            unsigned char raw[kReadBuffer];
            std::vector<float> decoded(block);
            for (std::size_t done = 0; done < samples.size();) {
                std::size_t const n = std::min(block, samples.size() - done);
                if (!file.read(raw, n * b))
                    return false;
                decode(form, raw, decoded.data(), n);
                if (std::memcmp(decoded.data(), samples.data() + done, n * sizeof(float)) != 0) {
                    // Bit patterns differ; only -0 against 0 could still be equal.
                    for (std::size_t i = 0; i < n; ++i)
                        if (decoded[i] != samples[done + i])
                            return false;
                }
                done += n;
            }
            // The file may hold no further whole frame, but an incomplete one is ignored, as
            // readWav drops it. In stereo, 7 file samples match 6 in memory.
            return samples.size() == channels * (fileSamples / channels);
        }
    }
    return false;
}

namespace mem {

// Reads the headers alone. Where they do not settle the size it answers twice the file's size,
// which fits 16-bit samples growing to 4-byte floats.
std::uint64_t fileAudioBytes(std::string const& path) {
    std::error_code ec;
    auto const fsSize = std::filesystem::file_size(path, ec);
    if (ec)
        return 0;
    auto const size = static_cast<std::uint64_t>(fsSize);
    InFile file(path);
    unsigned char head[12];
    if (!file || !file.read(head, 12))
        return size * 2;
    // Files with these first bytes are counted as 8 bytes of floats for 3 of file, so 3000 bytes
    // give 8000.
    if (head[0] == 1 && (head[1] == 1 || head[1] == 130))
        return size * 8 / 3;
    if (!riffWave(head))
        return size * 2;
    unsigned bits = 16;
    RiffCursor chunks(file, size);
    RiffChunk chunk;
    while (chunks.next(chunk)) {
        if (chunk.is("fmt ")) {
            unsigned char b[16] = {};
            std::size_t const want = std::min<std::size_t>(chunk.size, 16);
            if (!file.read(b, want))
                return size * 2;
            // Depths below 8 are ignored, since bits / 8 would be 0 in the division below; the
            // default of 16 then stays.
            if (want == 16 && le16(b + 14) >= 8)
                bits = le16(b + 14);
        } else if (chunk.is("data")) {
            // The file's size caps the declared one, so a streaming placeholder does not inflate
            // the result. For 24 bits, 3000000 bytes of data make 1000000 samples and 4000000
            // bytes.
            auto const count = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, chunk.size) / (bits / 8));
            return static_cast<std::uint64_t>(count) * 4;
        }
    }
    return size * 2;
}

}  // namespace mem

}  // namespace orvl
