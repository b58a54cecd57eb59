#pragma once
// The remote server: a small HTTP/1.0 server on the USB network link, so that
// a computer attached over USB can watch and play the unit from a web page.
// One request per connection, a detached thread per connection (at most 16),
// a listener thread that retries the bind every 2 s until the link is up.
// Requests that need the UI thread become jobs the main loop answers; the
// main loop publishes frames for the screen stream.
//
// The server is shared-owned (create()): a connection thread holds the server
// until it ends, so one that outlives stop() never touches a freed server.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "remote/Autorun.h"

namespace orvl {

class RemoteServer : public std::enable_shared_from_this<RemoteServer> {
    struct Token {};

public:
    static constexpr int kPort = 7171;
    static constexpr std::size_t kHeadLimit = 16384;
    static constexpr std::uint64_t kBodyLimit = 1048576;
    static constexpr int kConnectionLimit = 16;
    static constexpr int kStreamLimit = 3;

    // A request for the UI thread; the main loop sets the answer exactly once.
    struct Job {
        // Reboot's empty answer closes the main loop to a new save until the
        // RebootOff of the same arg (the reboot did not go) opens it again, or
        // the main loop's bound on a reboot that never came.
        enum class Kind : std::int32_t { Key = 0, Screen = 1, Reload = 2, Leds = 3, UsbTest = 4, UsbMode = 5, UsbTrace = 6, Touch = 7, Reboot = 8, RebootOff = 9 };
        Kind kind = Kind::Key;
        std::string arg;
        std::promise<std::string> answer;
    };

    static bool defaultReboot();

    // What the server is given before it starts: main's providers, or a test's.
    struct Settings {
        std::function<std::string()> stats;
        std::function<std::string()> plugins;
        std::function<bool(std::string const& name, std::string& body, std::string& mime)> webFile;
        std::function<std::string(std::vector<std::uint8_t> const&, int, int, int)> encoder;
        // POST /reboot's action, whether a restart is on its way; the default logs
        // on the desktop (false) and restarts the unit otherwise.
        std::function<bool()> reboot = defaultReboot;
        // How long /reboot waits for the main loop's answer.
        std::int32_t rebootWaitMs = 3000;
        // Log lines; stderr (flushed) unless replaced.
        std::function<void(std::string const&)> log;
        // Where the address is looked for again on each retry (the link may come up
        // later); empty: the address given to start.
        std::function<std::string()> addrSource;
        std::string internalRoot;
        std::string sdBusyPath;
        // The /info line's version text and build stamp.
        std::string versionText;
        std::string buildStamp;
        // stop's waits of 20 ms for the connections (10 s).
        std::int32_t stopWaits = 500;
    };
    // What start is given besides the address: the program's folder on the card
    // (ORVL_CARD_DIR; may be empty) and the log file. The card root is not kept: each
    // request asks the card check for it, so that a card mounted again elsewhere is
    // followed and nothing lands under the mount point it left.
    struct Folders {
        std::string cardDir;
        std::string logPath;
    };
    // Where one request finds the card, asked as it begins (on its connection thread,
    // under no lock): the card root the card check names now, and the program's folder
    // found again under it (empty when none was given or it lies on no card).
    struct CardPlaces {
        std::string root;
        std::string dir;
    };

    static std::shared_ptr<RemoteServer> create(Settings settings) {
        return std::make_shared<RemoteServer>(Token{}, std::move(settings));
    }
    static std::shared_ptr<RemoteServer> create() { return create(Settings{}); }
    RemoteServer(Token, Settings settings);
    ~RemoteServer();
    RemoteServer(RemoteServer const&) = delete;
    RemoteServer& operator=(RemoteServer const&) = delete;

    // Sets the folders and the address, makes a first attempt to listen and
    // starts the listener thread; whether the first attempt listens. Port 0
    // takes a free port (tests), which port() then gives. external is the card
    // root the caller knows (ORVL_EXTERNAL; empty: the card check's root now),
    // under which cardDir is placed.
    bool start(std::string const& addr, int port, std::string const& cardDir, std::string const& logPath,
               std::string const& external);
    // Stores the two switches, wakes the streams and, on the first call,
    // starts the server at addr (logging where it listens or that it retries).
    // addr may end in ":port"; without one the server takes kPort.
    void applySwitches(bool control, bool stream, std::string const& addr, std::string const& cardDir,
                       std::string const& logPath, std::string const& external);
    void loop();
    // Serves one request on a connected socket.
    void handle(int fd);
    // Ends listening, wakes every connection and waits up to 10 s for them.
    void stop();

    static void reply(int fd, int status, char const* type, std::string const& body, std::string const& extra = {});
    static void lingerClose(int fd);
    static bool param(std::string const& target, std::string const& name, std::string& value);
    static bool urlDecode(std::string const& in, std::string& out);
    static std::string lower(std::string s);
    static std::string jsonStr(std::string const& s);
    // Splits "host:port" (a decimal port up to 65535, 0 for a free one); any other
    // text is all host, with kPort.
    static void splitAddress(std::string const& text, std::string& host, int& port);

    // A job's outcome: the main loop's answer, or why there is none.
    struct Answer {
        std::string text;
        std::string failure;  // "timeout" or "stopped"; empty when answered
        bool answered() const { return failure.empty(); }
    };
    // Queues a job and waits for its answer up to waitMs.
    Answer ask(Job::Kind kind, std::string arg, std::int32_t waitMs);
    // 200 with text when answered, else 503 with the failure.
    static void replyAnswer(int fd, Answer const& answer, std::string const& text);
    // Sends the MJPEG stream until the client goes, the stream switch goes
    // off or the server stops.
    void streamLoop(int fd, std::int32_t scale);

    // The main loop's side: every queued job at once, in order.
    std::vector<std::shared_ptr<Job>> takeJobs();
    // Swaps a packed RGB frame in, counts it, clears the frame request and wakes the streams.
    void publishFrame(std::vector<std::uint8_t>& rgb, int width, int height);
    bool wantsFrame() const { return streams_.load() > 0; }
    // Whether a stream asks for a frame now (one is missing or it just began).
    bool frameWanted() const { return frameWanted_.load(); }
    // The last published frame, copied, and its count.
    struct Frame {
        std::vector<std::uint8_t> rgb;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint64_t seq = 0;
    };
    Frame frame() const;
    // Waits up to wait for a frame other than seen, copying it into into; whether one came.
    bool waitFrame(std::uint64_t seen, Frame& into, std::chrono::milliseconds wait);
    // One place among the streams (kStreamLimit), held while it lives; taken() says
    // whether there was one, and taking one asks for a frame. Counted before the
    // check so that two streams at once cannot both take the last place.
    class StreamSlot {
    public:
        explicit StreamSlot(RemoteServer& server);
        ~StreamSlot();
        StreamSlot(StreamSlot const&) = delete;
        StreamSlot& operator=(StreamSlot const&) = delete;
        bool taken() const { return taken_; }

    private:
        RemoteServer& server_;
        bool taken_ = false;
    };

    // ---- state, for the main loop and the tests ----------------------------------------------
    int port() const { return port_.load(); }
    bool listening() const { return listenFd_.load() >= 0; }
    bool running() const { return running_.load(); }
    bool controlOn() const { return control_.load(); }
    // Stores the two switches and wakes the streams.
    void setSwitches(bool control, bool stream);
    std::int32_t connections() const { return active_.load(); }
    std::int32_t streams() const { return streams_.load(); }
    // Queues a job for the main loop without waiting for it.
    void queue(std::shared_ptr<Job> job);
    std::size_t queuedJobs() const;
    // How many upload paths are claimed now.
    std::size_t claims() const;
    Settings const& settings() const { return settings_; }
    // Replaces the settings or the folders; only while no request runs (tests).
    void setSettings(Settings settings) { settings_ = std::move(settings); }
    Folders const& folders() const { return folders_; }
    // The program's folder is placed under the card check's root of this moment.
    void setFolders(Folders folders);
    // The card's places for a request that begins now.
    CardPlaces cardPlaces() const;

    // Query and clamping rules, shared with the tests.
    static std::int32_t streamScale(std::string const& target);
    // The unsigned decimal number at the start of text, blanks skipped, saturating.
    static std::uint64_t saturatingNumber(std::string const& text);
    // A "wait" token's pause in milliseconds (0 when none), saturating.
    static std::int64_t pauseMs(std::string const& token);
    // Whether a Host header value may reach the routes: an IPv4 literal or
    // "localhost", either with a port (lower case).
    static bool hostAllowed(std::string const& host);

    // ---- places on the storage -------------------------------------------------------------
    // Whether a path relative to a root may be used: at most 1023 bytes, no '/' at either end,
    // no '\\', every component non-empty, not "." or "..", not ending in '.' or ' ', no control byte.
    static bool okRel(std::string const& rel);
    // Reads "root" and "path" of a request target into the root folder (for "card", the
    // card's root as the request took it), the relative path and the full path; on false it
    // has replied (404 no root or a card that is away, 400 bad path).
    bool target(int fd, std::string const& request, CardPlaces const& card, std::string& root, std::string& rel,
                std::string& full);
    // Whether path lies on a card that is away (its mount point may still stand, empty), or
    // under the card root the request took while the card is mounted elsewhere now; then it
    // has replied 404 "no SD card". Asked again just before each write, under the write lock,
    // since the card may go or move while a body comes in.
    static bool cardAway(int fd, CardPlaces const& card, std::string const& path);
    // Whether the existing part of full, links resolved, lies in the root's own resolved folder
    // (whole components); a dangling link on the way counts as outside.
    static bool insideRoot(std::string const& root, std::string const& full);
    // target, then 403 "not allowed: " + the path when the full path leaves the root.
    bool targetInside(int fd, std::string const& request, CardPlaces const& card, std::string& root, std::string& rel,
                      std::string& full);
    // The program's card folder and the card's autorun folder, where they exist.
    static std::vector<std::string> autorunDirs(CardPlaces const& card);
    // Whether a change at rel under root would touch the autorun folders, the program's
    // folder or a folder above it (only the card is guarded; the root itself always is).
    static bool touchesAutorun(CardPlaces const& card, std::string const& root, std::string const& rel);
    // The same question for a path relative to the card root, answered by file identity.
    static bool sameAsAutorun(CardPlaces const& card, std::string const& rel);
    // Whether an uploaded start-up file (name relative to the card folder, its bytes
    // at file) may be installed: a list naming a script, or a script sh -n accepts.
    static bool startupFileOk(std::string const& name, std::string const& file, std::string const& bytes,
                              std::string& reason);
    // Whether every script an uploaded autorun.json (its text list) names passes sh -n as it
    // lies in the card folder now: one sent before the list was no start-up file yet and
    // went in untested. The reason names the first that fails.
    static bool listedScriptsOk(CardPlaces const& card, std::string const& list, std::string& reason);

    // ---- file routes ---------------------------------------------------------------------
    void listFolder(int fd, std::string const& target);
    void getFile(int fd, std::string const& rawPath);
    void download(int fd, std::string const& target);
    void changeFiles(int fd, std::string const& target);
    void putFile(int fd, std::uint64_t length, std::string const& target);
    void putCardFile(int fd, std::uint64_t length, std::string const& rawPath);
    void putBinary(int fd, std::uint64_t length);
    void putModel(int fd, std::uint64_t length, std::string const& rawName);
    void rebootRoute(int fd);

    // ---- uploads ---------------------------------------------------------------------------
    // Claims an upload's temporary file ("X.new") and its target "X", letter case ignored, so
    // no two uploads write either; owned() says whether this one may go on.
    class UploadClaim {
    public:
        UploadClaim(RemoteServer& server, std::string const& temporary);
        ~UploadClaim();
        UploadClaim(UploadClaim const&) = delete;
        UploadClaim& operator=(UploadClaim const&) = delete;
        bool owned() const { return owned_; }

    private:
        RemoteServer& server_;
        std::string path_;    // the temporary path, lower-cased
        std::string target_;  // the target, lower-cased (empty when the path has no ".new")
        bool owned_ = false;
    };
    // The start-up file of the program folder the full path denotes ("autorun.json" or a
    // script the list names, spelled as listed), or empty.
    static std::string protectedName(CardPlaces const& card, std::string const& full);
    // Whether a folder on the way of a card-relative path (its last component left out) is
    // folder, by file identity.
    static bool underFolder(CardPlaces const& card, std::string const& rel, std::string const& folder);

private:
    // One request as its route sees it; the body is read before the route
    // runs unless the route streams it from the socket itself.
    struct Request {
        int fd = -1;
        std::string method, target, path;
        std::uint64_t length = 0;
        std::string body;
    };
    enum class Match { Path, TargetStart };
    enum class Body { Read, Streamed };
    // The switch a request needs: remote control, the screen stream, or none.
    enum class Gate { Control, Stream, Open };
    // Whether it changes files, which the card lent to a computer allows on the internal storage only.
    enum class Files { Kept, Changed };
    struct Route {
        char const* method;
        char const* path;  // the whole path, or (TargetStart) how the target starts
        Match match;
        Body body;
        Gate gate;
        Files files;
        void (*handler)(RemoteServer& server, Request const& request);
    };
    // Every route, in the order they are tried.
    static std::span<Route const> routes();
    // The first route of a path (a target's part before its '?'), whatever the method; null when none.
    static Route const* routeOfPath(std::string const& path);
    // The built-in page's file for a GET no route takes; whether one was sent.
    bool embedded(Request const& request);
    void keysRoute(Request const& request);
    void streamRoute(Request const& request);

    Settings settings_;
    Folders folders_;
    // cardDir below the card root it lay under when the folders were set; no value when it
    // lay under none. Written before any request runs, only read by them.
    std::optional<std::string> cardDirOnCard_;
    void placeCardDir(std::string const& root);
    mutable std::mutex claimMutex_;
    std::set<std::string> claimed_;
    // What each start-up folder's files held when its check last held in this run (at the
    // start, after an upload, at a reboot): a refused reboot names what changed since.
    // Connection threads note and read it.
    mutable std::mutex heldMutex_;
    std::map<std::string, autorun::Held> held_;
    void noteHeld(std::string const& folder, autorun::Held held);
    std::optional<autorun::Held> heldBefore(std::string const& folder) const;
    void noteHeldChecks(CardPlaces const& card);
    std::atomic<std::int32_t> active_{0};
    std::mutex connMutex_;
    std::set<int> conns_;
    std::mutex writeMutex_;
    // One diagnostic /file read at a time: each may hold up to 64 MiB.
    std::mutex fileReadMutex_;
    std::atomic<std::int32_t> listenFd_{-1};
    std::string addr_;
    // Set again by the listener thread when a retry binds a free port (:0).
    std::atomic<std::int32_t> port_{kPort};
    std::atomic<bool> running_{false};
    std::atomic<bool> control_{true};
    std::atomic<bool> stream_{true};
    std::thread thread_;
    mutable std::mutex jobsMutex_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::atomic<std::int32_t> streams_{0};
    std::atomic<bool> frameWanted_{false};
    mutable std::mutex frameMutex_;
    std::condition_variable frameCv_;
    std::vector<std::uint8_t> frame_;
    std::int32_t frameWidth_ = 0;
    std::int32_t frameHeight_ = 0;
    std::uint64_t frameSeq_ = 0;
    bool started_ = false;  // main thread only: the server starts once
    bool listenOnce();
    void connection(int fd);
};

// Sends the whole buffer without SIGPIPE, repeating short sends; false when one fails.
bool sendAll(int fd, char const* data, std::size_t size);

// The Content-Disposition line of a download named name (RFC 5987, UTF-8), with its line end.
std::string attachmentHeader(std::string const& name);
// Append a value least significant byte first.
void appendLe32(std::string& out, std::uint32_t value);
void appendLe16(std::string& out, std::uint16_t value);

// Receives a request body of length bytes into a new file at path (0644, a stale file or link
// there removed first, never followed), keeping its first bytes in first when given; synced.
// False, with the file removed, when the body came short, too slowly or could not be written;
// false at once, making nothing, when the path lies on a card that is away.
bool receiveToFile(int fd, std::uint64_t length, std::string const& path, std::uint64_t& got,
                   unsigned char* first = nullptr, std::size_t firstSize = 0);

// Appends the whole file to out; nothing when it cannot be opened.
void appendFile(char const* path, std::string& out);

// The server's default address: ORVL_REMOTE_ADDR when set and not empty (it may
// carry ":port", which a run beside another one uses: ":0" takes a free port);
// headless, 127.0.0.1; on the unit the IPv4 address of the interface the
// gadget's network function names (empty while it has none).
std::string remoteAddress();
// The IPv4 address of the USB network link's interface; empty when none.
std::string usbLinkAddress();

}  // namespace orvl
