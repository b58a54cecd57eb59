#pragma once
// The guard every background thread body runs in: what it throws is logged
// and reported instead of ending the program.

#include <exception>

#include "platform/Log.h"

namespace orvl {

// Runs the body and catches everything it throws; false when it threw. The
// exception is logged with the label.
template <class Body>
bool workerGuard(char const* label, Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (std::exception const& e) {
        logLine("%s: stopped by an error: %s", label, e.what());
    } catch (...) {
        logLine("%s: stopped by an error", label);
    }
    return false;
}

}  // namespace orvl
