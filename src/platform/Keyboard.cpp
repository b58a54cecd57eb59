/*
 * Passes key events from libinput to a callback. open creates the udev handle, the context and its
 * descriptor; the caller polls that descriptor and calls dispatch, which empties libinput's queue.
 * close releases everything and makes a new open possible.
 */
#include "platform/Keyboard.h"
#include "platform/Log.h"

#include <cerrno>

#include <fcntl.h>
#include <libinput.h>
#include <libudev.h>
#include <unistd.h>

namespace orvl {
namespace {

int openRestricted(char const* path, int flags, void*) {
    int const fd = ::open(path, flags | O_CLOEXEC);
    // libinput expects a negative errno value on failure, not the plain -1 of open.
    return fd < 0 ? -errno : fd;
}

void closeRestricted(int fd, void*) { ::close(fd); }

libinput_interface const kInterface = {openRestricted, closeRestricted};

}  // namespace

void Keyboard::open() {
    if (input_ != nullptr)
        return;
    logLine("input: udev_new");
    udev_ = udev_new();
    logLine("input: libinput_udev_create_context");
    input_ = udev_ != nullptr ? libinput_udev_create_context(&kInterface, nullptr, udev_) : nullptr;
    if (input_ == nullptr || libinput_udev_assign_seat(input_, "seat0") != 0)
        logLine("libinput seat failed (continuing - power key still works)");
    fd_ = input_ != nullptr ? libinput_get_fd(input_) : -1;
}

void Keyboard::dispatch(std::function<void(int, bool)> const& onKey) {
    if (input_ == nullptr)
        return;
    // Reads the descriptor and fills the event queue, which the loop then empties; each event
    // taken must be destroyed here.
    libinput_dispatch(input_);
    while (libinput_event* e = libinput_get_event(input_)) {
        if (libinput_event_get_type(e) == LIBINPUT_EVENT_KEYBOARD_KEY) {
            libinput_event_keyboard* k = libinput_event_get_keyboard_event(e);
            onKey(static_cast<int>(libinput_event_keyboard_get_key(k)),
                  libinput_event_keyboard_get_key_state(k) == LIBINPUT_KEY_STATE_PRESSED);
        }
        libinput_event_destroy(e);
    }
}

void Keyboard::close() {
    if (input_ != nullptr)
        libinput_unref(input_);
    if (udev_ != nullptr)
        udev_unref(udev_);
    // Cleared so that a second close, such as the destructor's, finds nothing to release.
    input_ = nullptr;
    udev_ = nullptr;
    fd_ = -1;
}

}  // namespace orvl
