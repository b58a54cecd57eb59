#pragma once
// The main loop's side of the remote server: the switches copied into it,
// the statistics of the App, and the tracing writes of the USB trace job.
// The job bodies and the stream's frames are MainLoop's (RemoteJobs.cpp).

#include <string>

namespace orvl {

class App;
class RemoteServer;

// Copies the App's remote-control and screen-stream settings into the server
// and starts it on the first call (at remoteAddress(), the entry's log).
void applyRemoteSettings(RemoteServer& server, App& app);
// The statistics report for the App's audio cores and sample memory.
std::string statsJson(App const& app);
// Writes value into tracing + name; on failure adds "name: reason\n" to reply.
void writeTraceFile(std::string const& tracing, std::string& reply, std::string const& name, std::string const& value);
// The USB trace job's body for the text; the answer.
std::string usbTrace(std::string const& tracing, std::string const& text);

}  // namespace orvl
