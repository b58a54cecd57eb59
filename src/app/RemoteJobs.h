#pragma once
// The main loop's side of the remote server: the switches copied into it,
// the statistics of the App, and the tracing writes of the USB trace job.
// The job bodies and the stream's frames are MainLoop's (RemoteJobs.cpp).

#include <functional>
#include <memory>
#include <string>

namespace orvl {

class App;
class RemoteServer;

// Copies the App's remote-control and screen-stream settings into the server
// and starts it on the first call (at remoteAddress(), the entry's log).
void applyRemoteSettings(RemoteServer& server, App& app);
// The statistics report for the App's audio cores and sample memory, as its
// frames published them; any thread.
std::string statsJson(App const& app);

// The server's statistics provider over the App. It runs on the connection
// threads, which may outlive the App: once let go it answers "{}".
class StatsFeed {
public:
    explicit StatsFeed(App const& app);
    // Lets go too: a provider a connection thread still holds answers "{}".
    ~StatsFeed() { letGo(); }
    StatsFeed(StatsFeed const&) = delete;
    StatsFeed& operator=(StatsFeed const&) = delete;
    // For RemoteServer::Settings::stats; any thread.
    std::function<std::string()> provider() const;
    // Before the App goes.
    void letGo();

private:
    struct Source;
    std::shared_ptr<Source> source_;
};
// Writes value into tracing + name; on failure adds "name: reason\n" to reply.
void writeTraceFile(std::string const& tracing, std::string& reply, std::string const& name, std::string const& value);
// The USB trace job's body for the text; the answer.
std::string usbTrace(std::string const& tracing, std::string const& text);

}  // namespace orvl
