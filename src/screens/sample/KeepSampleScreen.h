#pragma once
// The keep screen pushed over the record screen when a take ends: the take is
// named, previewed and kept (a new sample on the take's pad, or, split by pad
// hits, a new drum program with a pad per part) or discarded. Modal; main
// thread, under the UI lock.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Project.h"
#include "screens/sample/LoadSampleScreen.h"
#include "screens/sample/SampleRecorder.h"
#include "screens/Screen.h"

namespace juce {
class Graphics;
}

namespace orvl {

class ScreenHost;

class SampleEditCalls;

// What the keep screen needs of the App beyond the host and the editor's calls (its preview).
class KeepSampleCalls {
public:
    virtual ~KeepSampleCalls() = default;
    // The Main screen's current track plays the new program of a split take.
    virtual void assignProgramToCurrentTrack(std::uint32_t programId) = 0;
};

struct KeepNav {
    KeepNav() : name(emptyProject(), {}) {}

    LoadSampleNav name;     // the name field (its pad row unused)
    bool assign = true;     // the sample goes on the take's pad
    int programIndex = 0;   // among the project's drum programs
    int newProgramMode = 1; // 0 Off, 1 Non-Destructive, 2 Pad Parameters

private:
    static Project const& emptyProject();
};

void drawKeepSample(juce::Graphics& g, KeepNav const& nav, std::vector<SampleRecorder::Mark> const& marks,
                    std::string const& programName, int focus, int w, int h, bool editing);

class KeepSampleScreenA final : public IScreen {
public:
    // The pool id the take is previewed under (the unsigned form of -15); no project sample gets it.
    static constexpr std::uint32_t kPreviewId = 0xFFFFFFF1u;
    // Pads a split take fills at most, and the slices its sample keeps.
    static constexpr std::size_t kMaxParts = 128;

    // Null calls: no preview, no program given to the track.
    KeepSampleScreenA(ScreenHost& host, SampleAudio take, std::vector<SampleRecorder::Mark> marks, KeepNav nav,
                      SampleEditCalls* edit = nullptr, KeepSampleCalls* keep = nullptr);
    ~KeepSampleScreenA() override;

    // "Sample 001", "Sample 002", ...: the first that no sample of the project has, in any case.
    static std::string recordedSampleName(Project const& project);

    ScreenId id() const override { return ScreenId::keepSample; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override;
    void flipNameCase() override { nav.name.flipCase(); }
    void eraseName(bool all) override { nav.name.erase(all); }
    NameFieldSpec nameField() override;
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    bool ownsPads() const override { return true; }
    bool modal() const override { return true; }
    void setShift(bool on) override { shift = on; }
    void draw(juce::Graphics& g, int w, int h, bool flag1, bool flag2) override;

    int rows() const { return marks.size() > 1 ? 2 : 3; }

    SampleAudio take;
    std::vector<SampleRecorder::Mark> marks;
    KeepNav nav;
    bool shift = false;
    int focus = 0;

private:
    void preview();
    void discard();
    void keep();
    void stopPreview(bool now);

    ScreenHost& host_;
    SampleEditCalls* edit_;
    KeepSampleCalls* keep_;
};

}  // namespace orvl
