/*
 * Streams a WAV file from disk into an audio mix through a ring of stereo float frames. A worker
 * thread opens the file, decodes it, converts its rate to the engine's and fills the ring, while
 * mixInto takes the frames out without touching the mutex. Every start and stop draws a new
 * request number, and ready, ended, failed and done hold the number they apply to, so a late
 * report about an old file is not taken for the current one. The written counter runs on from file
 * to file, and startAt tells the mixing side where the new one begins.
 */
#include "engine/FileStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "files/WavDecode.h"
#include "platform/RegularFile.h"

namespace orvl {

namespace {

// Lets a unique_ptr close the file on every way out of playOne.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool readExact(std::FILE* f, unsigned char* out, std::size_t n) {
    return std::fread(out, 1, n, f) == n;
}

// fseek takes a long, which has 32 bits on some platforms, so a long distance is covered in steps
// of at most 2^30 bytes. A seek beyond the end can succeed; the next header read then fails
// instead.
bool skip(std::FILE* f, std::uint64_t n) {
    while (n > 0) {
        long const part = static_cast<long>(std::min<std::uint64_t>(n, 1u << 30));
        if (std::fseek(f, part, SEEK_CUR) != 0)
            return false;
        n -= static_cast<std::uint64_t>(part);
    }
    return true;
}

}  // namespace

// Expects f at its first byte and, on success, leaves it at the first sample byte, where playOne
// reads on. True means only that a data chunk was found; whether its format can be played is for
// playable() to say. Without a data chunk the walk ends in a failed read.
bool WavBlockReader::open(std::FILE* f, std::uint64_t fileSize) {
    unsigned char head[12];
    if (!readExact(f, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    std::uint64_t at = 12;
    for (;;) {
        unsigned char chunk[8];
        if (!readExact(f, chunk, 8))
            return false;
        at += 8;
        std::uint32_t const size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // The claimed size is cut to what the file holds: with samples from byte 44 of a
            // 1044-byte file, a claim of 4000 becomes 1000.
            dataBytes = std::min<std::uint64_t>(size, fileSize > at ? fileSize - at : 0);
            return true;
        }
        // Chunks are padded to an even length that their size field does not count: a body of 5
        // bytes takes up 6.
        std::uint64_t const padded = size + (size & 1u);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[40] = {};
            std::size_t const take = std::min<std::size_t>(size, sizeof fmt);
            if (!readExact(f, fmt, take))
                return false;
            tag = le16(fmt);
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            bits = le16(fmt + 14);
            // 0xFFFE marks the extensible WAV format, where the real format code is in the first
            // two bytes of the sub-format at offset 24, hence the need for 26 bytes.
            if (tag == 0xFFFE && size >= 26 && take >= 26)
                tag = le16(fmt + 24);
            haveFormat = true;
            if (!skip(f, padded - take))
                return false;
        } else if (!skip(f, padded)) {
            return false;
        }
        at += padded;
    }
}

// Takes integer samples of 8, 16, 24 or 32 bits and 32-bit floats. A data chunk that came before
// any format chunk is turned down here through haveFormat.
bool WavBlockReader::playable() const {
    if (!haveFormat || channels == 0 || rate == 0)
        return false;
    return (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (tag == 3 && bits == 32);
}

// The rings get their full size here, so mixInto has nothing to allocate.
FileStream::FileStream() : ringLeft(kRingFrames, 0.0f), ringRight(kRingFrames, 0.0f) {}

// quit is set under the mutex so that it cannot fall between the worker's check of its wait
// condition and its going to sleep, where the notification would be lost. The join keeps the
// members alive until the worker has left them.
FileStream::~FileStream() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit.store(true);
    }
    wakeUp.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// The first start sets request and play to 1, a stop raises request to 2, and the next start sets
// both to 3. An engine rate of 0 is taken as 48000.
void FileStream::start(std::string const& file, unsigned engineRate) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        path = file;
        rate = engineRate ? engineRate : 48000;
        std::int32_t const number = request.load() + 1;
        request.store(number);
        play.store(number);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wakeUp.notify_all();
}

// Raising request alone parts it from play: active() turns false, mixInto adds nothing, and the
// waiting worker stays asleep until the next start.
void FileStream::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        request.fetch_add(1);
    }
    wakeUp.notify_all();
}

// Already true while the ring is still filling, before the first frame sounds. The test for 0
// covers the time before any start.
bool FileStream::active() const {
    std::int32_t const p = play.load();
    return p != 0 && p == request.load() && p != done.load() && p != failed.load();
}

void FileStream::run() {
    std::vector<float> convLeft(kConvFrames, 0.0f), convRight(kConvFrames, 0.0f);
    std::vector<float> outLeft, outRight;
    std::int32_t handled = 0;
    for (;;) {
        std::string file;
        unsigned engineRate = 48000;
        std::int32_t number = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wakeUp.wait(lock, [&] {
                // play equals request only if the latest call was a start, and handled keeps a
                // request from being played twice. Of several starts made during one file, only
                // the last is taken up.
                return quit.load() || (play.load() == request.load() && request.load() != handled);
            });
            if (quit.load())
                return;
            // Copied under the lock, because start may replace the path as soon as it is released.
            file = path;
            engineRate = rate;
            number = request.load();
            handled = number;
        }
        playOne(file, engineRate, number, convLeft, convRight, outLeft, outRight);
    }
}

void FileStream::playOne(std::string const& file, unsigned engineRate, std::int32_t number,
                         std::vector<float>& convLeft, std::vector<float>& convRight, std::vector<float>& outLeft,
                         std::vector<float>& outRight) {
    std::unique_ptr<std::FILE, FileCloser> f(openRegularStream(file.c_str()));
    if (!f) {
        failed.store(number);
        return;
    }
    std::uint64_t size = 0;
    // If the length can't be found it stays 0, which makes the data length 0 and the request fail
    // below.
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        long const end = std::ftell(f.get());
        size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    std::rewind(f.get());
    WavBlockReader wav;
    // playable() has to pass before frameBytes() serves as a divisor. Data shorter than one frame
    // counts as a failure.
    if (!wav.open(f.get(), size) || !wav.playable() || wav.dataBytes / wav.frameBytes() == 0) {
        failed.store(number);
        return;
    }
    auto const form = wav_detail::formOf(wav.tag, wav.bits);
    std::uint32_t const frameBytes = wav.frameBytes();
    std::uint64_t framesLeft = wav.dataBytes / frameBytes;
    // A frame wider than the read size still reads one frame at a time.
    std::uint32_t const perRead = std::max<std::uint32_t>(1, kReadBytes / frameBytes);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(perRead) * frameBytes);
    std::vector<float> samples(static_cast<std::size_t>(perRead) * wav.channels);
    outLeft.clear();
    outRight.clear();

    std::uint64_t const begin = written.load();
    // Stored before ready, so that when mixInto sees the new ready number it also finds the
    // position to jump to.
    startAt.store(begin, std::memory_order_release);
    // A quarter of a second is buffered before playback starts: 12000 frames at 48000.
    std::uint64_t const readyAfter = static_cast<std::uint64_t>(engineRate * 0.25);
    bool isReady = false;
    int have = 1;
    // A silent frame goes in front as the left neighbour the interpolation needs, so p = 1.0
    // points at the first real frame.
    convLeft[0] = convRight[0] = 0.0f;
    double p = 1.0;
    // Source frames per output frame: 44100 into 48000 gives 0.91875, 96000 into 48000 gives 2.
    double const s = static_cast<double>(wav.rate) / engineRate;
    bool atEnd = false;

    while (current(number)) {
        // Two places stay free for the silent frames added at the end of the file.
        int const room = kConvFrames - have - 2;
        auto const want = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({framesLeft, perRead, static_cast<std::uint64_t>(std::max(room, 0))}));
        std::size_t const got = want ? std::fread(bytes.data(), frameBytes, want, f.get()) : 0;
        wav_detail::decode(form, bytes.data(), samples.data(), got * wav.channels);
        for (std::size_t i = 0; i < got; ++i) {
            float const l = samples[i * wav.channels];
            convLeft[static_cast<std::size_t>(have)] = l;
            convRight[static_cast<std::size_t>(have)] = wav.channels > 1 ? samples[i * wav.channels + 1] : l;
            ++have;
        }
        // A short read is treated as the end of the file, so what was read still plays out.
        framesLeft = got < want ? 0 : framesLeft - got;
        if (framesLeft == 0) {
            for (int z = 0; z < 2; ++z, ++have)
                convLeft[static_cast<std::size_t>(have)] = convRight[static_cast<std::size_t>(have)] = 0.0f;
            atEnd = true;
        }

        outLeft.clear();
        outRight.clear();
        if (s == 1.0) {
            for (int i = static_cast<int>(p); i < have; ++i) {
                outLeft.push_back(convLeft[static_cast<std::size_t>(i)]);
                outRight.push_back(convRight[static_cast<std::size_t>(i)]);
            }
            p = have;
        } else {
            // Interpolating at frame i needs i + 1 and i + 2, so the last two frames wait for the
            // next block unless the file has ended; after that, missing neighbours count as
            // silence.
            int const limit = atEnd ? have : have - 2;
            auto const at = [have](std::vector<float> const& v, int i) {
                return i >= 0 && i < have ? v[static_cast<std::size_t>(i)] : 0.0f;
            };
            while (static_cast<int>(std::floor(p)) < limit) {
                int const i = static_cast<int>(std::floor(p));
                auto const t = static_cast<float>(p - i);
                for (int ch = 0; ch < 2; ++ch) {
                    std::vector<float> const& v = ch ? convRight : convLeft;
                    float const xm = at(v, i - 1), x0 = at(v, i), x1 = at(v, i + 1), x2 = at(v, i + 2);
                    // Catmull-Rom cubic through x0 at t = 0 and x1 at t = 1, with slopes taken
                    // from the outer neighbours. For 0, 0, 1, 1 the coefficients are 0.5, 1.5 and
                    // -1, and t = 0.5 gives 0.5.
                    float const c1 = (x1 - xm) / 2.0f;
                    float const c2 = xm - 2.5f * x0 + 2.0f * x1 - x2 / 2.0f;
                    float const c3 = (x2 - xm) / 2.0f + 1.5f * (x0 - x1);
                    (ch ? outRight : outLeft).push_back(x0 + t * (c1 + t * (c2 + t * c3)));
                }
                p += s;
            }
        }

        // The wait for room applies only once ready is set. Before that, mixInto has not moved
        // read to this file, so waiting for it to advance could last for ever. Afterwards a piece
        // is written only when it overwrites no unplayed frame.
        for (std::size_t at = 0; at < outLeft.size() && current(number);) {
            std::size_t const piece = std::min<std::size_t>(kPiece, outLeft.size() - at);
            if (isReady)
                while (written.load() + piece - read.load(std::memory_order_acquire) > kRingFrames && current(number))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!current(number))
                break;
            std::uint64_t const w = written.load();
            for (std::size_t i = 0; i < piece; ++i) {
                // The mask wraps the running counter into the ring and needs kRingFrames to be a
                // power of two.
                std::size_t const slot = (w + i) & (kRingFrames - 1);
                ringLeft[slot] = outLeft[at + i];
                ringRight[slot] = outRight[at + i];
            }
            // The release store comes after the samples, so a reader that sees the new count also
            // sees the frames it covers.
            written.store(w + piece, std::memory_order_release);
            at += piece;
            if (!isReady && w + piece - begin >= readyAfter) {
                isReady = true;
                ready.store(number, std::memory_order_release);
            }
        }
        if (!current(number))
            return;
        if (atEnd) {
            // A file shorter than the quarter second becomes ready only here, with ended already
            // set.
            ended.store(number, std::memory_order_release);
            if (!isReady)
                ready.store(number, std::memory_order_release);
            return;
        }
        // A large step can carry p past the buffer; one frame of history always stays.
        int const drop = std::min(static_cast<int>(std::floor(p)) - 1, have - 1);
        // With a step of 2, have = 10 and p = 9, drop is 8: frames 8 and 9 move to 0 and 1, and p
        // becomes 1 again, still on the same frame.
        if (drop > 0) {
            std::copy(convLeft.begin() + drop, convLeft.begin() + have, convLeft.begin());
            std::copy(convRight.begin() + drop, convRight.begin() + have, convRight.begin());
            have -= drop;
            p -= drop;
        }
    }
}

// Adds up to frames stereo frames to what the buffers already hold and returns how many; the rest
// stays untouched. One caller at a time, since read is loaded and stored back in separate steps.
int FileStream::mixInto(float* left, float* right, int frames) noexcept {
    std::int32_t const r = ready.load(std::memory_order_acquire);
    // A new ready number moves read to the start of that file, past anything left over from an
    // earlier one.
    if (r != seenReady_) {
        read.store(startAt.load(std::memory_order_acquire), std::memory_order_release);
        seenReady_ = r;
    }
    std::int32_t const req = request.load(std::memory_order_acquire);
    // Nothing is added before the first start, after a stop, while a new file is still filling the
    // ring, or once it has played out.
    if (req == 0 || req != seenReady_ || req == done.load(std::memory_order_relaxed) || frames <= 0)
        return 0;
    std::uint64_t const w = written.load(std::memory_order_acquire);
    std::uint64_t const rp = read.load(std::memory_order_relaxed);
    std::uint64_t const k = std::min<std::uint64_t>(static_cast<std::uint64_t>(frames), w - rp);
    float const g = gain.load(std::memory_order_relaxed);
    for (std::uint64_t i = 0; i < k; ++i) {
        std::size_t const slot = (rp + i) & (kRingFrames - 1);
        left[i] += ringLeft[slot] * g;
        right[i] += ringRight[slot] * g;
    }
    // Gives the slots back to the worker, so it must come after the last sample is read from them.
    read.store(rp + k, std::memory_order_release);
    // Short of frames: done only when the whole file is in and played, not on an underrun.
    if (k < static_cast<std::uint64_t>(frames) && ended.load(std::memory_order_acquire) == req &&
        written.load(std::memory_order_acquire) == rp + k)
        done.store(req, std::memory_order_relaxed);
    // If a call takes exactly the last frames, k equals frames and done is not set yet; the next
    // call finds k = 0 and sets it.
    return static_cast<int>(k);
}

}  // namespace orvl
