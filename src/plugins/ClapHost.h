#pragma once
// What the program hands to every CLAP instance it creates: the host record,
// the host extensions, the thread check, the plug-in log and main-thread
// callbacks, and the state streams.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "plugins/FxPlugin.h"
#include "clap/ClapAbi.h"

namespace orvl {

// A plug-in's extension table of type T, or null when it offers none.
template <class T>
T const* pluginExtension(clap_plugin_t const* instance, char const* id) {
    if (!instance || !instance->get_extension)
        return nullptr;
    return static_cast<T const*>(instance->get_extension(instance, id));
}

// Marks the calling thread as inside a plug-in's audio call for the scope.
class AudioCallMark {
public:
    AudioCallMark();
    ~AudioCallMark();
    AudioCallMark(AudioCallMark const&) = delete;
    AudioCallMark& operator=(AudioCallMark const&) = delete;
};

// The host's main thread: the one that built the catalogue.
void setCatalogueThread(std::thread::id id);
bool onCatalogueThread();
// Whether the calling thread may make and use the catalogue's own instances:
// the catalogue's thread, or any thread while no catalogue was built.
bool catalogueInstancesHere();

// One per created instance; lives until the instance is destroyed.
struct ClapHost {
    clap_host_t host{};
    std::string name;
    clap_plugin_t const* instance = nullptr;
    std::atomic<std::uint8_t> callbackRequested{0};
    std::thread::id mainThread;
};

bool isAudioThread();
bool isMainThread(ClapHost const* host);

// Creates and initialises an instance of the listed plug-in; null on failure.
clap_plugin_t const* createInstance(clap_plugin_factory_t const* factory, FxPlugin const& plugin);
// Destroys an instance made by createInstance (or any instance, directly).
void destroyInstance(clap_plugin_t const* instance);
// The host record of an instance; null when it has none.
ClapHost* hostOf(clap_plugin_t const* instance);

// Calls on_main_thread of every instance that asked and whose main thread
// (the thread that created it) is the calling one.
void pumpCallbacks();

// The plug-ins' log lines waiting for the main thread, oldest first; each is
// handed to `out`. Returns how many there were.
std::size_t drainPluginLog(std::function<void(char const* line)> const& out);
// Logs a line as the host record's plug-in; usable from any thread.
void pluginLog(clap_host_t const* host, std::int32_t severity, char const* message);
// In a plug-in test child the lines go straight to stderr.
void setTestChild(bool child);

// Streams for a plug-in's state.
struct StateReader {
    clap_istream_t stream{};
    std::string const* bytes = nullptr;
    std::size_t pos = 0;
    explicit StateReader(std::string const& data);
    StateReader(StateReader const&) = delete;
    StateReader& operator=(StateReader const&) = delete;
};
struct StateWriter {
    clap_ostream_t stream{};
    std::string bytes;
    StateWriter();
    StateWriter(StateWriter const&) = delete;
    StateWriter& operator=(StateWriter const&) = delete;
};

// The output list that accepts and drops every event.
clap_output_events_t const* discardingOutput();

// The transport of one block.
struct SongPos {
    double tempo = 120.0;
    bool playing = false;
    double beats = 0.0;            // at the block's first frame, in quarter notes
    std::int32_t tsNum = 4;
    std::int32_t tsDen = 4;
    double barStart = -1.0;        // negative: not known
    std::int32_t bar = -1;         // negative: not known
};

// The transport event a block's plug-in call carries.
clap_event_transport_t transportFor(SongPos const& pos);

struct PortScratch;

// One plug-in call over the given audio; false when the plug-in reports an
// error. The scratch layout, when given and large enough, feeds the ports
// nobody drives with silence and takes their output into its discard buffer.
bool processPlugin(clap_plugin_t const* instance, float* inL, float* inR, float* outL, float* outR,
                   std::uint32_t frames, clap_input_events_t const* events, clap_event_transport_t const& transport,
                   std::int64_t steadyTime, bool instrument, float* sideL, float* sideR, std::uint32_t sideChannels,
                   std::uint32_t mainChannels, std::uint32_t outChannels, PortScratch* scratch);

// An instrument that takes its notes as MIDI only.
bool wantsMidi(clap_plugin_t const* instance);
// Whether a plug-in plays notes rather than processing audio.
bool isInstrument(clap_plugin_t const* instance, clap_plugin_descriptor_t const* desc);
// Rewrites note-ons and note-offs into MIDI events of the same slot, in place.
// Each slot is `stride` bytes, at least a note event long.
void notesToMidi(unsigned char* slots, std::size_t count, std::size_t stride);

}  // namespace orvl
