/*
 * Drives a panel through the kernel's mode-setting interface with two mapped buffers. Opening
 * picks a connector, mode and CRTC, builds both buffers and shows the first. Each present then
 * draws into the buffer not on show and queues a flip, whose completion event reaches
 * pageFlipHandler through handleEvent and clears the pending flag. If the flip is refused, a
 * direct mode set shows the frame and the clock stands in for the event.
 */
#include "platform/display/DrmDisplay.h"

#include "platform/SysRoot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <drm.h>
#include <xf86drm.h>

namespace orvl {

bool DrmDisplay::open() {
    if (fd_ >= 0)
        return true;
    fd_ = ::open(sys::path("/dev/dri/card0").c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    bool ok = false;
    if (drmModeRes* res = drmModeGetResources(fd_)) {
        drmModeConnector* chosen = nullptr;
        for (int i = 0; i < res->count_connectors && chosen == nullptr; ++i) {
            drmModeConnector* c = drmModeGetConnector(fd_, res->connectors[i]);
            // A connector that is not chosen is freed here; the chosen one is kept until its mode
            // and id have been copied.
            if (c != nullptr && c->connection == DRM_MODE_CONNECTED && c->count_modes > 0)
                chosen = c;
            else if (c != nullptr)
                drmModeFreeConnector(c);
        }
        if (chosen != nullptr) {
            mode_ = chosen->modes[0];
            connector_ = chosen->connector_id;
            crtc_ = 0;
            // Prefers the CRTC the connector's encoder already uses, and takes the first one
            // listed only when there is no encoder to ask.
            if (drmModeEncoder* enc = chosen->encoder_id ? drmModeGetEncoder(fd_, chosen->encoder_id) : nullptr) {
                crtc_ = enc->crtc_id;
                drmModeFreeEncoder(enc);
            } else if (res->count_crtcs > 0) {
                crtc_ = res->crtcs[0];
            }
            ok = crtc_ != 0 && createBuffer(buffers_[0]) && createBuffer(buffers_[1]);
            if (ok) {
                drmSetMaster(fd_);
                // Puts buffer 0 on show, which matches front_ = 0 below, so the first present
                // draws into buffer 1.
                ok = drmModeSetCrtc(fd_, crtc_, buffers_[0].fb, 0, 0, &connector_, 1, &mode_) == 0;
            }
            drmModeFreeConnector(chosen);
        }
        drmModeFreeResources(res);
    }
    // A failure at any step ends here, and close() also undoes a half-built pair of buffers.
    if (!ok)
        close();
    front_ = 0;
    flipPending_ = false;
    shownUntilMicros_ = 0;
    return ok;
}

// Needs mode_ set first. Each result is stored in the buffer as soon as it exists, so close() can
// clean up after a failure part way.
bool DrmDisplay::createBuffer(Buffer& b) {
    drm_mode_create_dumb create{};
    create.width = mode_.hdisplay;
    create.height = mode_.vdisplay;
    create.bpp = 32;
    if (drmIoctl(fd_, DRM_IOCTL_MODE_CREATE_DUMB, &create) != 0)
        return false;
    b.handle = create.handle;
    // The driver chooses the row length, so drawing must use this pitch rather than width * 4.
    b.pitch = create.pitch;
    b.size = create.size;
    if (drmModeAddFB(fd_, mode_.hdisplay, mode_.vdisplay, 24, 32, b.pitch, b.handle, &b.fb) != 0)
        return false;
    drm_mode_map_dumb map{};
    map.handle = b.handle;
    if (drmIoctl(fd_, DRM_IOCTL_MODE_MAP_DUMB, &map) != 0)
        return false;
    void* p = ::mmap(nullptr, b.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(map.offset));
    if (p == MAP_FAILED)
        return false;
    b.map = static_cast<std::uint8_t*>(p);
    return true;
}

void DrmDisplay::present(juce::Image const& image) {
    if (fd_ < 0)
        return;
    int const back = front_ ^ 1;
    Buffer const& b = buffers_[static_cast<std::size_t>(back)];
    convertFrame(image, b.map, b.pitch, mode_.hdisplay, mode_.vdisplay);
    // The object's own address travels with the flip and comes back as the handler's user pointer.
    if (drmModePageFlip(fd_, crtc_, b.fb, DRM_MODE_PAGE_FLIP_EVENT, this) == 0) {
        flipPending_ = true;
    } else {
        drmModeSetCrtc(fd_, crtc_, b.fb, 0, 0, &connector_, 1, &mode_);  // shown at once, no event
        // No event says when it is up: the next frame waits a refresh by the
        // clock, or a driver that refuses every flip would be fed a frame on
        // every pass of the loop.
        shownUntilMicros_ = clock_.nowMicros() + refreshMicros();
    }
    // Both paths swap: the frame just drawn counts as the front, and the next present takes the
    // other buffer.
    front_ = back;
}

std::uint64_t DrmDisplay::refreshMicros() const {
    unsigned const rate = mode_.vrefresh;
    // At 60 Hz this is 1000059 / 60 = 16667 microseconds.
    return rate > 0 ? (1'000'000 + rate - 1) / rate : kRefreshMicros;
}

void DrmDisplay::handleEvent() {
    if (fd_ < 0)
        return;
    drmEventContext ctx{};
    ctx.version = 2;
    ctx.page_flip_handler = &DrmDisplay::pageFlipHandler;
    // Reads the descriptor, which was opened in blocking mode, so call this only after a poll
    // reported it readable. The handler runs inside this call, on the same thread.
    drmHandleEvent(fd_, &ctx);
}

void DrmDisplay::pageFlipHandler(int, unsigned, unsigned, unsigned, void* user) {
    static_cast<DrmDisplay*>(user)->flipPending_ = false;
}

void DrmDisplay::close() {
    for (Buffer& b : buffers_) {
        if (b.map != nullptr)
            ::munmap(b.map, b.size);
        // Resetting the buffer clears its map pointer, so a second close() does not unmap it
        // again. The framebuffers and handles go when the descriptor is closed.
        b = Buffer{};
    }
    if (fd_ >= 0) {
        drmDropMaster(fd_);
        ::close(fd_);
    }
    fd_ = -1;
    flipPending_ = false;
    shownUntilMicros_ = 0;
}

}  // namespace orvl
