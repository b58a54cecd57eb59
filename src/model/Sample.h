#pragma once
// A sample of the project: what is edited and saved. Its decoded audio lives
// in the AudioPool under the same id.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/FieldDefaults.h"
#include "model/Program.h"
#include "model/SharedList.h"

namespace orvl {

struct SliceLoop {
    std::uint64_t at = 0;  // loop point of the slice
    LoopMode lm = Layer::kLm.def;
    LoopShape shape;

    bool operator==(SliceLoop const&) const = default;
};

struct Sample {
    // How slices end: Lock at the next slice's start, Unlock at an explicit
    // end when one is set, Thru at the end cap.
    enum class SliceLink : std::uint8_t { Lock = 0, Unlock = 1, Thru = 2 };

    std::uint32_t id = 0;
    std::string name;
    std::string file;           // the audio file that holds the sample
    std::uint32_t rate = kRate.def;
    std::uint16_t ch = kCh.def;
    std::uint64_t frames = 0;
    double bpm = kBpm.def;      // 0 or less = none; -1 when detection found none
    double detectedBpm = 0.0;   // what the last tempo detection found
    std::int32_t root = kRoot.def;
    std::int32_t key = kKey.def;  // -1 not detected, -2 detection found none
    std::uint64_t start = 0;    // trim
    std::uint64_t end = 0;      // 0 = the end of the audio
    std::uint64_t loopAt = 0;
    LoopMode lm = Layer::kLm.def;
    LoopShape shape;
    std::uint8_t chop = kChop.def;  // 0 transient, 1 equal parts, 3 manual (others count as manual)
    float chopDb = kChopDb.def;
    std::int32_t chopN = kChopN.def;
    std::int32_t chopBeats = kChopBeats.def;
    SharedList<std::uint64_t> slices;     // slice start frames, ascending
    SliceLink sliceLink = SliceLink::Lock;
    SharedList<std::uint64_t> sliceEnds;  // explicit ends for Unlock; an end not above its start is not set
    SharedList<SliceLoop> sliceLoops;     // entry n is the loop of slice n
    std::uint64_t chopEnd = 0;             // end of the last slice, 0 = the end of the audio

    // Start and end frame of slice n of a sample of `frames` frames; (0, 0) for a bad n.
    std::pair<std::uint64_t, std::uint64_t> slice(int n, std::uint64_t frames, SliceLink link) const;

    bool operator==(Sample const&) const = default;

    // Defaults; a rate or channel count of 0 reads as the default too.
    static constexpr FieldSpec<std::uint32_t> kRate{44100};
    static constexpr FieldSpec<std::uint16_t> kCh{1};
    static constexpr FieldSpec<double> kBpm{0.0};
    static constexpr FieldSpec<std::int32_t> kRoot{60};
    static constexpr FieldSpec<std::int32_t> kKey{-1};
    static constexpr FieldSpec<std::uint8_t> kChop{3};
    static constexpr FieldSpec<float> kChopDb{-24.0f};
    static constexpr FieldSpec<std::int32_t> kChopN{16};
    static constexpr FieldSpec<std::int32_t> kChopBeats{1};
};

// What a voice or an audition plays.
struct PlayRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t loopStart = 0;
    LoopMode loopMode = 0;
    LoopShape shape;

    bool operator==(PlayRegion const&) const = default;
};

PlayRegion sliceRegion(Sample const& sample, int n, std::uint64_t frames);
// The region a layer plays; `sample` may be null (then the whole audio).
PlayRegion layerRegion(Layer const& layer, Sample const* sample, std::uint64_t frames);
void setSliceEnd(Sample& sample, int n, std::uint64_t end, std::uint64_t frames);
void moveSliceStart(Sample& sample, int n, std::uint64_t start, std::uint64_t frames);

// How frame positions move when an edit replaced [oldFrom, oldTo] of a
// sample's audio by [newFrom, newTo]; shift: the audio outside was kept and moved.
struct PointMap {
    std::uint64_t oldFrom = 0;
    std::uint64_t oldTo = 0;
    std::uint64_t newFrom = 0;
    std::uint64_t newTo = 0;
    bool shift = false;

    // The new position of x; *kept turns false when x fell in audio that was cut away.
    std::uint64_t at(std::uint64_t x, bool* kept = nullptr) const;
};

}  // namespace orvl
