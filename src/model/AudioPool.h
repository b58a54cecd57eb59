#pragma once
// Decoded sample audio, shared by pointer between the live project, the
// engine, undo and save jobs, so that copying a project never copies audio.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvl {

struct SampleAudio {
    std::uint32_t rate = 44100;
    std::uint16_t channels = 1;  // 0 = no usable audio
    std::vector<float> data;     // interleaved: frame f, channel c at f * channels + c
    std::vector<std::uint64_t> fileSliceStarts;  // slices found in the file
    std::vector<std::uint64_t> fileSliceEnds;    // clamped to the frame count
    std::int64_t fileLoopStart = -1;             // first loop of the "smpl" chunk; -1 = none
    std::int64_t fileLoopEnd = -1;
    std::int64_t fileRegionStart = -1;           // region from the maker's sampler data; -1 = none
    std::int64_t fileRegionEnd = -1;
    bool slicChunk = false;      // the file slices came from the program's own "slic" chunk
    std::string sourcePath;      // empty when made in memory
    std::uint64_t contentHash = 0;  // fingerprint of data when the file was read
    std::uint64_t sourceSize = 0;
    std::int64_t sourceTime = 0;

    std::uint64_t frames() const { return channels ? data.size() / channels : 0; }
    // The file's slices came from the maker's sampler data rather than a "slic" chunk.
    bool slicesFromSmpl() const { return !slicChunk && !fileSliceStarts.empty(); }
};

// Fingerprint of decoded audio, to tell whether a source file still holds it.
std::uint64_t contentHashOf(std::span<float const> data);

// Ids from here up hold temporary audio that is not part of the project.
inline constexpr std::uint32_t kFirstReservedAudioId = 0xFFFFFFF0u;
inline bool isReservedAudioId(std::uint32_t id) { return id >= kFirstReservedAudioId; }

class AudioPool {
public:
    using Map = std::unordered_map<std::uint32_t, std::shared_ptr<SampleAudio const>>;

    // The audio, or null; does not keep it alive across later edits.
    SampleAudio const* get(std::uint32_t id) const;
    // The audio kept alive for as long as the caller holds it; empty when missing.
    std::shared_ptr<SampleAudio const> share(std::uint32_t id) const;
    // Stores audio under the id, replacing the previous pointer (whose holders keep it).
    void set(std::uint32_t id, SampleAudio audio);
    void put(std::uint32_t id, std::shared_ptr<SampleAudio const> audio);
    void erase(std::uint32_t id);
    std::uint64_t frames(std::uint32_t id) const;

    bool isZeroCrossing(std::uint32_t id, std::uint64_t n) const;
    // Nearest zero crossing within one second of audio, later candidates first.
    std::uint64_t snapToZeroCrossing(std::uint32_t id, bool enabled, std::uint64_t frame) const;

    Map const& map() const { return map_; }
    std::size_t size() const { return map_.size(); }
    bool operator==(AudioPool const&) const = default;

private:
    Map map_;
};

}  // namespace orvl
