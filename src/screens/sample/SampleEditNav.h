#pragma once
// The sample editor's model: one sample of the project, and optionally one
// pad layer that plays it. Trim mode edits the start, end and loop point of
// the sample or of that layer; chop mode edits the sample's slice table.
// Encoder turns and knob positions become frames through a zoomable view;
// moved points snap to zero crossings and every point stays consistent.
// Owns no audio and no drawing state. UI thread, under the UI lock.

#include <array>
#include <cstdint>
#include <string>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "platform/Clock.h"

namespace orvl {

// The editable fields: trim mode lists Start, End, Loop; chop mode Slice, SliceStart.
enum class SEField : int { Start = 0, End = 1, Loop = 2, Slice = 5, SliceStart = 6 };

// The chop type by the editor's index: Manual, Transient, 4, 8, 16 and 32 equal parts.
int chopTypeIndex(Project const& project, std::uint32_t sampleId);
inline constexpr std::array<char const*, 6> kChopTypeText{"Manual",  "Transient", "4 equal",
                                                          "8 equal", "16 equal",  "32 equal"};
inline constexpr std::array<char const*, 3> kSliceLinkText{"LOCK", "UNLOCK", "THRU"};

struct SampleEditNav {
    // The edited points: start, end, loop point, loop mode and crossfade length.
    struct Points {
        std::uint64_t* start = nullptr;
        std::uint64_t* end = nullptr;
        std::uint64_t* loop = nullptr;
        LoopMode* loopMode = nullptr;
        std::int64_t* xf = nullptr;
        explicit operator bool() const { return start != nullptr; }
    };

    SampleEditNav(Project& p, AudioPool& a) : project(p), pool(a) {}

    Project& project;
    AudioPool& pool;
    std::uint32_t sampleId = 0;
    std::uint32_t mode = 0;  // 0 trim, 1 chop
    int focusIndex = 0;
    int slice = 0;
    int zoom = 0;  // 0..59
    std::uint32_t knobColumn = 0;
    bool slicesStale = true;
    bool snap = false;
    bool loopLock = false;
    std::uint32_t programId = 0;  // 0: the sample's own points
    int pad = -1;
    int layer = -1;
    int grabKnob = -1, grabMode = 0;
    std::uint64_t grabStart = 0, grabEnd = 0;
    bool grabValid = false;
    double speed = 1.0;
    std::int64_t lastTurn = 0;  // nanoseconds of the clock; 0: never
    double tempo = 120.0;
    Clock const* clock = &steadyClock();

    void setSample(std::uint32_t id);
    bool hasSample() const;
    Sample* sample() const { return project.findSample(sampleId); }
    Pad* padPtr() const;
    Layer* padLayerPtr() const;
    Points points() const;
    std::uint64_t frames() const { return pool.frames(sampleId); }

    std::uint64_t trimStart() const;
    std::uint64_t endFrame() const;
    std::uint64_t loopPoint() const;
    void setStart(std::uint64_t x);
    void setEnd(std::uint64_t x);
    void setLoop(std::uint64_t x);

    SEField focus() const;
    void setFocus(SEField f);
    void clampFocus();
    void selectSlice(int index);
    void clearGrab() { grabValid = false; }
    void detachLayer() {
        programId = 0;
        pad = -1;
        layer = -1;
        clearGrab();
    }

    // The number of frames the view shows at the current zoom.
    std::uint64_t visibleFrames() const;
    void view(std::uint64_t& first, std::uint64_t& last) const;
    std::uint64_t snapMove(std::uint64_t from, std::uint64_t to) const;
    // The accelerated step of one encoder event (the turn's time is taken now).
    std::int64_t acceleratedStep(int delta);
    void edit(int delta);

    bool knobPoint(int knob, std::uint64_t& frame) const;
    // The frame window a knob spans now.
    bool knobWindow(int knob, std::uint64_t& first, std::uint64_t& last) const;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const;

    void snapChop(Sample& s) const;
    bool cutSliceAt(std::uint64_t frame);
    void split();

    std::string chopTypeText() const;
    std::string sliceLinkText() const;

    // Slice tables (SliceCompute.cpp).
    void ensureSlices();
    void recompute();
    void setChopTypeIndex(int index);

private:
    bool locked() const;
    std::uint64_t endLimit() const;
    void clampCrossfade();
};

}  // namespace orvl
