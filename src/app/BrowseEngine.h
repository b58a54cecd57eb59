#pragma once
// What the browse family's calls hand the engine: the audio cores' helpers and
// the end of a sample audition. UI thread.

namespace orvl {

// What the browse family's calls hand the engine.
class BrowseEngine {
public:
    virtual ~BrowseEngine() = default;
    // The sampler's helpers, from its next block.
    virtual void setAudioHelpers(int helpers) = 0;
    virtual void stopAudition() = 0;
};

}  // namespace orvl
