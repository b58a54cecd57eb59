#pragma once
// A USB keyboard standing in for part of the front panel, through libinput on
// the udev seat "seat0". Main thread only.

#include <functional>

struct libinput;
struct udev;

namespace orvl {

class Keyboard {
public:
    Keyboard() = default;
    ~Keyboard() { close(); }
    Keyboard(Keyboard const&) = delete;
    Keyboard& operator=(Keyboard const&) = delete;

    // Creates the udev handle and the libinput context on "seat0", logging each step; the descriptor
    // is -1 when there is no context. A failed seat assignment is logged and the program goes on.
    void open();
    int fd() const { return fd_; }
    // After fd() polled readable: every key event, as its Linux key code and whether it went down.
    void dispatch(std::function<void(int code, bool pressed)> const& onKey);
    void close();

private:
    udev* udev_ = nullptr;
    libinput* input_ = nullptr;
    int fd_ = -1;
};

}  // namespace orvl
