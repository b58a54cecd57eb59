#pragma once
// The unit's panel through DRM/KMS: two dumb buffers and page flips on the
// first connected connector's first mode.

#include "platform/Clock.h"
#include "platform/display/Display.h"

#include <array>
#include <cstdint>

#include <xf86drmMode.h>

namespace orvl {

class DrmDisplay final : public Display {
public:
    explicit DrmDisplay(Clock const& clock = steadyClock()) : clock_(clock) {}
    ~DrmDisplay() override { close(); }
    DrmDisplay(DrmDisplay const&) = delete;
    DrmDisplay& operator=(DrmDisplay const&) = delete;

    bool open() override;
    void present(juce::Image const& image) override;
    int fd() const override { return fd_; }
    void handleEvent() override;
    // Also while a frame shown at once, for a refused flip, waits for its refresh.
    bool flipPending() const override { return flipPending_ || clock_.nowMicros() < shownUntilMicros_; }
    int width() const override { return mode_.hdisplay; }
    int height() const override { return mode_.vdisplay; }
    // Drops master and closes the device.
    void close() override;
    // One refresh of the mode, rounded up; 60 Hz when the mode says none.
    std::uint64_t refreshMicros() const override;

    // The libdrm page-flip callback; user data is the DrmDisplay.
    static void pageFlipHandler(int fd, unsigned sequence, unsigned seconds, unsigned micros, void* user);

private:
    struct Buffer {
        std::uint32_t fb = 0;
        std::uint32_t handle = 0;
        std::uint32_t pitch = 0;
        std::uint64_t size = 0;
        std::uint8_t* map = nullptr;
    };
    bool createBuffer(Buffer& b);

    Clock const& clock_;
    int fd_ = -1;
    std::uint32_t crtc_ = 0;
    std::uint32_t connector_ = 0;
    drmModeModeInfo mode_{};
    std::array<Buffer, 2> buffers_{};
    int front_ = 0;
    bool flipPending_ = false;
    std::uint64_t shownUntilMicros_ = 0;  // the refresh of a frame shown without a flip
};

}  // namespace orvl
