#include "platform/display/MemoryDisplay.h"

#include "platform/LittleEndian.h"
#include "platform/Log.h"
#include "platform/SysRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

MemoryDisplay::MemoryDisplay(int width, int height, Clock const& clock, std::string folder)
    : width_(width), height_(height), clock_(clock), folder_(folder.empty() ? sys::runDir() : std::move(folder)) {}

bool MemoryDisplay::open() {
    if (eventFd_ >= 0)
        return true;
    if (width_ <= 0 || height_ <= 0)
        return false;
    eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0)
        return false;
    for (auto& b : buffers_)
        b.assign(static_cast<std::size_t>(pitch()) * static_cast<std::size_t>(height_), 0);
    front_ = 0;
    flipPending_ = false;
    shotDue_ = false;
    shotWritten_ = false;
    presented_ = 0;
    return true;
}

void MemoryDisplay::present(juce::Image const& image) {
    if (eventFd_ < 0)
        return;
    int const back = front_ ^ 1;
    convertFrame(image, buffers_[static_cast<std::size_t>(back)].data(), pitch(), width_, height_);
    // A flip is refused while one is pending; the frame is then shown at
    // once with no event, leaving flipPending as it was.
    if (!flipPending_) {
        std::uint64_t const one = 1;
        if (::write(eventFd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one))
            flipPending_ = true;
    }
    front_ = back;
    ++presented_;
    shotDue_ = true;
    std::uint64_t const now = clock_.nowMicros();
    if (!shotWritten_ || now - lastShotMicros_ >= kShotIntervalMicros) {
        lastShotMicros_ = now;
        shotWritten_ = true;
        writeShot();
    }
}

void MemoryDisplay::handleEvent() {
    if (eventFd_ < 0)
        return;
    std::uint64_t count = 0;
    if (::read(eventFd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count))
        flipPending_ = false;
}

void MemoryDisplay::idle() {
    if (eventFd_ < 0 || !shotDue_)
        return;
    std::uint64_t const now = clock_.nowMicros();
    if (now - lastShotMicros_ >= kShotIntervalMicros) {
        lastShotMicros_ = now;
        writeShot();
    }
}

std::uint32_t MemoryDisplay::pixel(int buffer, int x, int y) const {
    auto const& b = buffers_[static_cast<std::size_t>(buffer & 1)];
    std::size_t const at = static_cast<std::size_t>(y) * pitch() + static_cast<std::size_t>(x) * 4;
    if (at + 4 > b.size())
        return 0;
    return le32(b.data() + at);
}

bool MemoryDisplay::writeShot() {
    shotDue_ = false;
    juce::Image shot(juce::Image::RGB, width_, height_, false);
    {
        juce::Image::BitmapData out(shot, juce::Image::BitmapData::writeOnly);
        auto const& src = buffers_[static_cast<std::size_t>(front_)];
        for (int y = 0; y < height_; ++y) {
            std::uint8_t const* in = src.data() + static_cast<std::size_t>(y) * pitch();
            std::uint8_t* line = out.getLinePointer(y);
            for (int x = 0; x < width_; ++x, in += 4, line += out.pixelStride) {
                line[0] = in[0];
                line[1] = in[1];
                line[2] = in[2];
            }
        }
    }
    // Readers (the remote page, a test) only ever see a whole picture.
    std::string const final = shotPath();
    std::string const temp = final + ".tmp";
    bool ok = false;
    {
        juce::File const file(temp);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        ok = out.openedOk() && png.writeImageToStream(shot, out);
        out.flush();
        ok = ok && out.getStatus().wasOk();
    }
    if (ok && std::rename(temp.c_str(), final.c_str()) != 0)
        ok = false;
    std::string failed = final;
    if (!ok)
        std::remove(temp.c_str());
    // After the picture: a count a reader sees is never ahead of the picture it reads next.
    if (ok) {
        failed = framesPath();
        std::string const framesTemp = failed + ".tmp";
        std::FILE* f = std::fopen(framesTemp.c_str(), "w");
        ok = f != nullptr && std::fprintf(f, "%llu\n", static_cast<unsigned long long>(presented_)) > 0;
        if (f != nullptr && std::fclose(f) != 0)
            ok = false;
        if (ok && std::rename(framesTemp.c_str(), failed.c_str()) != 0)
            ok = false;
        if (!ok)
            std::remove(framesTemp.c_str());
    }
    if (!ok && !shotFailing_)  // once, not ten times a second
        logLine("display: could not write %s", failed.c_str());
    shotFailing_ = !ok;
    return ok;
}

void MemoryDisplay::close() {
    if (eventFd_ < 0)
        return;
    if (shotDue_)
        writeShot();
    ::close(eventFd_);
    eventFd_ = -1;
    flipPending_ = false;
    for (auto& b : buffers_)
        std::vector<std::uint8_t>().swap(b);
}

}  // namespace orvl
