#pragma once
// The screen: frames drawn into a juce::Image are converted into the back of
// two XRGB8888 buffers and flipped. The DRM display drives the unit's panel;
// the memory display stands in for it in headless runs with the same
// conversion and the same flip states, its completions signalled on a
// timerfd so the main loop polls it like the DRM file. A flip completes at
// the panel's next refresh, so the loop draws at most one frame a refresh.
//
// No lock: present and handleEvent run on one thread at a time.

#include <cstdint>
#include <memory>

namespace juce {
class Image;
}

namespace orvl {

// One refresh of a 60 Hz panel, rounded up: never more than 60 frames a second.
inline constexpr std::uint64_t kRefreshMicros = 16'667;

class Display {
public:
    virtual ~Display() = default;
    virtual bool open() = 0;
    // Converts the image into the back buffer and flips to it; does not wait
    // for a pending flip (callers wait for the event first).
    virtual void present(juce::Image const& image) = 0;
    // Readable when a flip has completed; -1 when closed.
    virtual int fd() const = 0;
    // After fd() polled readable: takes the completion, clearing flipPending.
    virtual void handleEvent() = 0;
    // A frame presented now would not be shown in a refresh of its own: a
    // flip is pending (or, where one was refused, the frame shown at once has
    // not had its refresh yet).
    virtual bool flipPending() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void close() = 0;
    // On main-loop passes that present nothing: work left from the last present.
    virtual void idle() {}
    // One refresh of the panel, rounded up: the longest a flip stays pending.
    virtual std::uint64_t refreshMicros() const { return kRefreshMicros; }
};

// The memory display in a headless run (ORVL_PLATFORM=headless), else DRM.
std::unique_ptr<Display> makeDisplay();

// The conversion both displays make: rows of width 32-bit little-endian
// 0x00RRGGBB words, pitch bytes apart; the image at the top left, cut at the
// edges, the rest black.
void convertFrame(juce::Image const& image, std::uint8_t* dst, std::uint32_t pitch, int width, int height);

}  // namespace orvl
