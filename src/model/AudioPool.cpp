/*
 * Keeps decoded audio by sample id behind shared pointers to const data, so an edit swaps the
 * pointer and leaves other holders' audio alone. The zero-crossing search works on the sum of the
 * channels, and registerSample adds a sample to project and pool together.
 */
#include "model/AudioPool.h"

#include <algorithm>
#include <cstring>

#include "model/Project.h"

namespace orvl {

std::uint64_t contentHashOf(std::span<float const> data) {
    constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ull;
    // The length goes into the seed, then two floats per step are mixed in as raw bits, so 0.0 and
    // -0.0 count as different.
    std::uint64_t h = 0x14650fb0739d0383ull ^ static_cast<std::uint64_t>(data.size());
    std::size_t const words = data.size() / 2;
    auto const* bytes = reinterpret_cast<unsigned char const*>(data.data());
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i * 8, 8);
        h ^= w;
        h *= kMul;
        h ^= h >> 29;
    }
    if (data.size() % 2 != 0) {
        std::uint32_t last;
        std::memcpy(&last, &data.back(), 4);
        h ^= last;
        h *= kMul;
    }
    return h;
}

SampleAudio const* AudioPool::get(std::uint32_t id) const {
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : it->second.get();
}

std::shared_ptr<SampleAudio const> AudioPool::share(std::uint32_t id) const {
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : it->second;
}

void AudioPool::set(std::uint32_t id, SampleAudio audio) {
    // The pointer is new each time, so a pool compares unequal to its earlier copy even when the
    // samples match.
    map_[id] = std::make_shared<SampleAudio const>(std::move(audio));
}

void AudioPool::put(std::uint32_t id, std::shared_ptr<SampleAudio const> audio) {
    // A null pointer removes the entry, so get and share then report the id as missing.
    if (audio)
        map_[id] = std::move(audio);
    else
        map_.erase(id);
}

void AudioPool::erase(std::uint32_t id) {
    map_.erase(id);
}

std::uint64_t AudioPool::frames(std::uint32_t id) const {
    SampleAudio const* a = get(id);
    return a ? a->frames() : 0;
}

bool AudioPool::isZeroCrossing(std::uint32_t id, std::uint64_t n) const {
    SampleAudio const* a = get(id);
    // Both ends count as crossings, which lets the snap search stop there.
    if (!a || a->channels == 0 || n == 0 || n >= a->frames())
        return true;
    std::size_t const ch = a->channels;
    float before = 0.0f, here = 0.0f;
    for (std::size_t c = 0; c < ch; ++c) {
        before += a->data[(n - 1) * ch + c];
        here += a->data[n * ch + c];
    }
    // The channel sums decide: -0.1 before and 0.15 here is a crossing, even if one channel keeps
    // its sign.
    return here == 0.0f || (before < 0.0f && here >= 0.0f) || (before >= 0.0f && here < 0.0f);
}

std::uint64_t AudioPool::snapToZeroCrossing(std::uint32_t id, bool enabled, std::uint64_t frame) const {
    SampleAudio const* a = get(id);
    if (!enabled || !a)
        return frame;
    std::uint64_t const total = a->frames();
    std::uint64_t const f = std::min(frame, total);
    std::uint64_t const reach = a->rate ? a->rate : 1;
    // Searches outward: with crossings 5 frames either side of 100, i = 5 tries 105 first and
    // returns it. With none in reach the clamped start is returned.
    for (std::uint64_t i = 0; i <= reach; ++i) {
        if (f + i <= total && isZeroCrossing(id, f + i))
            return f + i;
        if (i <= f && isZeroCrossing(id, f - i))
            return f - i;
    }
    return f;
}

std::uint32_t registerSample(Project& project, AudioPool& pool, SampleAudio audio, std::string name) {
    Sample s;
    s.id = project.newId();
    s.name = std::move(name);
    // Rate, channels and frames must be read before audio is moved into the pool below.
    s.rate = audio.rate;
    s.ch = audio.channels;
    s.frames = audio.frames();
    project.samples.push_back(std::move(s));
    std::uint32_t const id = project.samples.back().id;
    pool.set(id, std::move(audio));
    return id;
}

}  // namespace orvl
