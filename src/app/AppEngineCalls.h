#pragma once
// The App's side of its sections' doors to the engine: the commands that
// carry the output rate, the mute type, the metronome, the MIDI configuration
// and the audio cores to the engine's sampler and sequencer, the end of an
// audition, and the transport's commands. UI thread; the commands' bodies run
// on the engine side.

#include "app/BrowseEngine.h"
#include "app/AppSettings.h"
#include "app/AppTransport.h"

namespace orvl {

class App;

class AppEngineCalls final : public SettingsEngine, public BrowseEngine, public TransportEngine {
public:
    explicit AppEngineCalls(App& app) : app_(app) {}

    void setOutputRate(unsigned rate) override;
    void setMuteType(TrackMuteType type) override;
    bool commandsQueued() const override;
    void sendMetro(MetroSettings const& settings) override;
    void setMetroInPlace(MetroSettings const& settings) override;
    void applyMidiConfig(bool stopClock, bool resetSync, int previousPorts) override;
    storage::FlexBeat flexBeat() const override;
    void setAudioHelpers(int helpers) override;
    void stopAudition() override;

    EngineStatus const& status() const override;
    void play() override;
    void playOn() override;
    void recordFromStop(bool fromTop, bool replace) override;
    void record(MetroSettings const& metro, bool applyMetro, bool replace) override;
    void punchOut() override;
    void stop() override;
    void armTrack(std::uint32_t sequenceId, int track, bool changed) override;
    void songPlay(int song, int step, double songTempo, bool restartIfPlaying) override;
    void songNext() override;
    void songSudden() override;

private:
    App& app_;
};

}  // namespace orvl
