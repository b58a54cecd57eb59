#include "platform/display/MemoryDisplay.h"

#include "platform/LittleEndian.h"
#include "platform/Log.h"
#include "platform/SysRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/timerfd.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

MemoryDisplay::MemoryDisplay(int width, int height, Clock const& clock, std::string folder)
    : width_(width), height_(height), clock_(clock), folder_(folder.empty() ? sys::runDir() : std::move(folder)) {}

bool MemoryDisplay::open() {
    if (timerFd_ >= 0)
        return true;
    if (width_ <= 0 || height_ <= 0)
        return false;
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ < 0)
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

bool MemoryDisplay::wakeIn(std::uint64_t micros) {
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(micros / 1'000'000);
    at.it_value.tv_nsec = static_cast<long>(micros % 1'000'000 * 1000);
    return ::timerfd_settime(timerFd_, 0, &at, nullptr) == 0;
}

void MemoryDisplay::present(juce::Image const& image) {
    if (timerFd_ < 0)
        return;
    int const back = front_ ^ 1;
    convertFrame(image, buffers_[static_cast<std::size_t>(back)].data(), pitch(), width_, height_);
    std::uint64_t const now = clock_.nowMicros();
    // A flip is refused while one is pending; the frame is then shown at
    // once with no event, leaving flipPending as it was.
    if (!flipPending_) {
        flipDueMicros_ = now + kRefreshMicros;
        flipPending_ = wakeIn(kRefreshMicros);
    }
    front_ = back;
    ++presented_;
    shotDue_ = true;
    if (!shotWritten_ || now - lastShotMicros_ >= kShotIntervalMicros) {
        lastShotMicros_ = now;
        shotWritten_ = true;
        writeShot();
    }
}

void MemoryDisplay::handleEvent() {
    if (timerFd_ < 0)
        return;
    std::uint64_t expirations = 0;
    if (::read(timerFd_, &expirations, sizeof expirations) < 0) {
        // Nothing expired (EAGAIN): the clock still decides below.
    }
    if (!flipPending_)
        return;
    // The display's clock rules, not the timer's: a clock that lags the
    // system's (a test's) gets the wake-up again for what is left. With no
    // wake-up set the loop would wait for it for ever: done now instead.
    std::uint64_t const now = clock_.nowMicros();
    if (now >= flipDueMicros_ || !wakeIn(flipDueMicros_ - now))
        flipPending_ = false;
}

void MemoryDisplay::idle() {
    if (timerFd_ < 0 || !shotDue_)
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
    if (timerFd_ < 0)
        return;
    if (shotDue_)
        writeShot();
    ::close(timerFd_);
    timerFd_ = -1;
    flipPending_ = false;
    for (auto& b : buffers_)
        std::vector<std::uint8_t>().swap(b);
}

}  // namespace orvl
