#pragma once
// ALSA's library prints its own errors on standard error ("ALSA lib ..."),
// a dozen lines for one device that does not open. Once quieted, each thread
// keeps only the first of those messages, and the program's own line about
// the call says it beside the error code's text.

#include <string>

namespace orvl::alsa {

// Takes ALSA's error messages off standard error; call before the first ALSA call. Calls after the first
// do nothing.
void quietErrors();
// Drops what this thread has kept, so that the next call's messages are its own.
void forgetErrors();
// The error code's text, and in brackets the first of ALSA's messages on this thread since forgetErrors
// (when there was one), which often names the cause the code leaves out: "No such file or directory
// (cannot find card '0')".
std::string errorText(int code);

}  // namespace orvl::alsa
