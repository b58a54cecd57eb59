/*
 * Closes USB audio and MIDI while the SD card is lent, brings them back on a schedule, and copies
 * the log to the card before power-off. sdDeviceSwitch closes at once, but for the return it only
 * sets two times in SdLending; repeated calls of sdReturnStep then do the reopening until
 * everything is back or the deadline has passed. A reopenDeadline of 0 is the shared sign that
 * nothing is due.
 */
#include "app/SideThreads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/App.h"
#include "engine/AudioLoop.h"
#include "files/StorageRoots.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/SysRoot.h"

namespace orvl {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBlock = 65536;

// Millisecond-counter arithmetic that survives the counter's wrap.
std::int32_t later(std::int32_t now, std::uint32_t ms) {
    // Added as unsigned because signed overflow is undefined: 2147483647 plus 1 ms becomes
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + ms);
}
bool reached(std::int32_t now, std::int32_t at) {
    // The sign of the wrapped difference decides, which holds while the two times lie less than
    // 2^31 ms (about 24 days) apart. With now 2147483647 and at -2147483648 the difference is -1:
    // not reached yet.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(at)) >= 0;
}

char const* backWord(bool back) { return back ? "back" : "not back"; }

// Opens for reading without following a symbolic link in the path's last part.
std::FILE* openNoFollow(std::string const& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    // When fdopen fails the descriptor still belongs to this function; on success fclose closes it
    // with the stream.
    if (!f)
        ::close(fd);
    return f;
}

void appendFile(std::FILE* to, std::string const& path, std::vector<char>& block) {
    std::FILE* from = openNoFollow(path);
    // A file that can't be opened adds nothing, and the copy goes on with the next one.
    if (!from)
        return;
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), from)) > 0;)
        std::fwrite(block.data(), 1, n, to);
    std::fclose(from);
}

}  // namespace

// ---- SD card lending ------------------------------------------------------------

void sdDeviceSwitch(SdLending& lending, bool closing) {
    if (!closing) {
        std::int32_t const now = lending.millis();
        lending.reopenNextTry = later(now, 500);
        lending.reopenDeadline = later(now, 10000);
        // The sum is exactly 0 when now is -10000; the deadline then moves by 1 ms.
        if (lending.reopenDeadline == 0)  // 0 would read as nothing to reopen
            lending.reopenDeadline = 1;
        return;
    }
    closeLentUsb(lending);
    logTo(lending.log, "usb: audio + MIDI closed for SD card access");
}

void closeLentUsb(SdLending& lending) {
    // Cleared first, so a return still being tried stops and sdReturnStep does not reopen what is
    // closed here.
    lending.reopenDeadline = 0;
    if (LentUsbAudio* audio = lending.audio) {
        AudioLoop& loop = audio->loop();
        // Paused before it is switched off, so the main loop does not turn capture on again.
        audio->setUsbPaused(true);
        audio->setUsb(false);
        // Cleared before the pass count is read, so the passes waited for come after the flag
        // change.
        loop.usbOutActive.store(false, std::memory_order_release);
        // No lock on the audio thread: two more passes (or its end) mean none still uses the PCM.
        std::uint64_t const passes = loop.passes.load(std::memory_order_acquire);
        // A pass already under way at the reading may still use the PCM, so one more is not
        // enough: read at 100, it is settled at 102.
        auto const settled = [&] {
            return !loop.running.load(std::memory_order_acquire) ||
                   loop.passes.load(std::memory_order_acquire) >= passes + 2;
        };
        bool done = settled();
        for (int i = 0; !done && i < lending.passWaits; ++i) {
            std::this_thread::sleep_for(1ms);
            done = settled();
        }
        if (done)
            audio->closeUsbOut();
        else
            logTo(lending.log,
                  "audio: the audio thread didn't finish a pass in 2 s; the device is closed at exit instead");
    }
    if (lending.midiIn)
        lending.midiIn->close_();
    if (lending.midiOut)
        lending.midiOut->close_();
}

void sdReturnStep(SdLending& lending) {
    if (lending.reopenDeadline == 0 || !reached(lending.millis(), lending.reopenNextTry))
        return;
    bool audioBack = false;
    if (LentUsbAudio* audio = lending.audio) {
        // Only lifts the pause; switching capture on again is left to the main loop.
        audio->setUsbPaused(false);
        // An output opened by an earlier try is kept, not opened twice.
        if (!audio->usbOutOpen())
            audio->openUsbOut();
        audioBack = audio->usbOutOpen();
        audio->loop().usbOutActive.store(audioBack, std::memory_order_release);
    }
    auto const midiOutBack = [&] { return lending.midiOut && lending.midiOut->usb; };
    auto const midiInBack = [&] { return lending.midiIn && lending.midiIn->usb; };
    auto const report = [&] {
        logTo(lending.log, "usb: audio %s, MIDI out %s, MIDI in %s", backWord(audioBack), backWord(midiOutBack()),
              backWord(midiInBack()));
        lending.reopenDeadline = 0;
    };
    // If either port is missing, both are closed and opened again as a pair; once both are back,
    // later tries for the audio leave them alone.
    if (!(midiOutBack() && midiInBack()) && lending.midiIn && lending.midiOut && lending.midi) {
        lending.midiIn->close_();
        lending.midiOut->close_();
        lending.midiOut->open(*lending.midi);
        lending.midiIn->open(*lending.midi, lending.midiSink);
    }
    // With no audio or a MIDI pointer null this never holds, so the tries run on to the deadline
    // and the report then says what is not back.
    if (audioBack && midiOutBack() && midiInBack())
        return report();
    std::int32_t const now = lending.millis();
    // If the steps take no time themselves, tries fall at 500, 1500 and so on to 9500 ms, and a
    // last one at 10500 finds the 10000 ms deadline passed and reports.
    if (!reached(now, lending.reopenDeadline))
        lending.reopenNextTry = later(now, 1000);
    else
        report();
}

// ---- before power-off --------------------------------------------------------------

void prepareShutdown(App& app) {
    {
        // The lock covers only the state changes and is released before the file copying.
        App::ReadLock hold(app.locks());
        app.ui.recArmed = false;
        app.play.transportStop();  // leaves the sample record screen too
    }
    char const* card = std::getenv("ORVL_CARD_DIR");
    if (card == nullptr || *card == '\0')  // never "/orvelin.log" at the root
        return;
    // Pushes out what stderr still buffers before the log is read.
    std::fflush(stderr);
    std::string const log = sys::path("/tmp/orvelin.log");
    // A card that is away may leave its mount point behind: nothing goes there.
    if (!storage::cardMissingFor(card) && ::access(log.c_str(), R_OK) == 0) {
        if (std::FILE* to = createNoFollow(std::string(card) + "/orvelin.log")) {
            std::vector<char> block(kBlock);
            appendFile(to, log + ".1", block);
            appendFile(to, log, block);
            std::fclose(to);
        }
    }
    ::sync();
}

}  // namespace orvl
