#pragma once
// The load-sample screen that the sample browser pushes for a WAV file: the
// name the sample will have in the project, edited in a fixed-width field,
// and the pad it goes on. LOAD reads the file as a disk job and files the
// audio under that name, replacing the audio of a sample that already has
// it (in any case). Main thread; only the reading runs off it.

#include <cstdint>
#include <string>

#include "model/Project.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenRegistry;

namespace mem {
inline constexpr char const* kSampleMsg = "Not enough memory to load sample.";
}

// The title of the box a load ends with when its file was cut short.
inline constexpr char const* kSampleLoadedTitle = "SAMPLE LOADED";

struct LoadSampleView {
    char current = ' ';
    std::string path;
    std::string name;  // the whole field
    int used = 0;      // just after the last non-space cell
    int cursor = 0;
    int pad = -1;
    bool padFocus = false;
    bool nameInUse = false;
    std::string trimmed;
};

struct LoadSampleNav {
    static constexpr int kWidth = 251;

    LoadSampleNav(Project const& project, std::string path);

    Project const* project;
    std::string path;
    std::string name;  // kWidth cells
    int cursor = 0;
    char current = 0;  // what the encoder last wrote here, 0 none
    int pad = -1;      // -1 none, else 0..127
    int padFocus = 0;  // 1: the pad row has the focus

    std::string trimmedName() const;
    // The text, cut to the field and with characters outside the name set as '-', written at the front.
    void setName(std::string const& text);
    void encoder(int delta);
    void shiftEncoder(int delta);
    void flipCase();
    void erase(bool all);
    bool nameInUse() const;
    LoadSampleView view() const;
};

void drawLoadSampleScreen(juce::Graphics& g, LoadSampleView const& v, int w, int h, bool editing);

class LoadSampleScreenA final : public IScreen {
public:
    LoadSampleScreenA(ScreenHost& host, LoadSampleNav n, SampleLoaded loaded)
        : nav(std::move(n)), onLoaded(std::move(loaded)), host_(host) {}

    ScreenId id() const override { return ScreenId::loadSample; }
    void encoder(int delta) override { nav.encoder(delta); }
    void shiftEncoder(int delta) override { nav.shiftEncoder(delta); }
    void flipNameCase() override { nav.flipCase(); }
    void eraseName(bool all) override { nav.erase(all); }
    NameFieldSpec nameField() override;
    void softKey(int key, bool shift) override;
    void pad(int n) override;
    void setShift(bool on) override { shift = on; }
    void draw(juce::Graphics& g, int w, int h, bool flag1, bool flag2) override;

    LoadSampleNav nav;
    bool shift = false;
    SampleLoaded onLoaded;

private:
    void load();

    ScreenHost& host_;
};

// Puts the loaded audio into the project under the name (replacing the audio of the first sample with that
// name in any case) and on the pad of the program when pad is 0..127; the sample's id. The UI lock is held.
std::uint32_t placeLoadedSample(Project& project, AudioPool& pool, SampleAudio audio, std::string const& name,
                                std::string const& path, std::uint32_t programId, int pad);

// The layer plays the whole sample on its own copy of the sample's trim and loop points (its own points stay
// its own when it has them: slice -2).
void pointLayerAt(Layer& layer, Sample const& sample);

// The opener of the load-sample screen: a LoadSampleRequest in the arguments.
void addLoadSample(ScreenRegistry& registry);

}  // namespace orvl
