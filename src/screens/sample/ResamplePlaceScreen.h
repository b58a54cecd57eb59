#pragma once
// The resample wizard's placement step (Disk, Pad or Sample Pool) and its pad
// step, with the completions that put the rendered results into the project.
// The folder step and the render screen open through the registry with the
// requests below.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Render.h"
#include "model/AudioPool.h"
#include "screens/Screen.h"
#include "screens/ScreenRegistry.h"

namespace orvl {

class NavHost;
class ProjectHost;
class ScreenHost;

// Run by the render screen with one result per plan entry, under the UI lock.
using ResampleCompletion = std::function<void(std::vector<SampleAudio>&)>;

// Opens the folder step (ScreenId::resample) with the folder it starts in.
struct ResampleFolderAsk {
    ResamplePlan plan;
    std::string folder;
};

// Opens the render screen (ScreenId::render).
struct ResampleRenderAsk {
    ResamplePlan plan;
    ResampleCompletion done;
};
inline constexpr OpenKey<ResampleFolderAsk> kOpenResampleFolder{ScreenId::resample};
inline constexpr OpenKey<ResampleRenderAsk> kOpenRender{ScreenId::render};

// The plan's name for the full mixdown, else the name and the stem's.
std::vector<std::string> resampleResultNames(ResamplePlan const& plan);
// The start folder of the Disk choice: the samples home, the project's folder,
// then the card root when the project lives there, else the internal root.
std::string resampleStartFolder(std::string const& projectPath);

// Pops every stacked screen and goes to the Main screen.
void closeResampleWorkflow(NavHost& host);
ResampleCompletion resamplePoolCompletion(ProjectHost& project, NavHost& nav, std::vector<std::string> names);
ResampleCompletion resamplePadCompletion(ProjectHost& project, NavHost& nav, std::vector<std::int32_t> pads,
                                         std::uint32_t program, std::vector<std::string> names);

class ResamplePlaceScreenA final : public IScreen {
public:
    ResamplePlaceScreenA(ScreenHost& host, ResamplePlan plan, int choice = 0);

    ScreenId id() const override { return ScreenId::resample; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override { encoder(delta); }
    void push() override { next(); }
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool recording) override;

    void next();
    int choice() const { return choice_; }
    ResamplePlan const& plan() const { return plan_; }

private:
    ResamplePlan plan_;
    int choice_ = 0;
    ScreenHost& host_;
};

class ResamplePadScreenA final : public IScreen {
public:
    ResamplePadScreenA(ScreenHost& host, ResamplePlan plan, std::uint32_t program);

    ScreenId id() const override { return ScreenId::resample; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void pad(int n) override;
    bool padEdits() const override { return false; }  // a pick, not an edit of the project
    bool step(int) override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool recording) override;

    void render();
    std::vector<std::int32_t> const& pads() const { return pads_; }
    std::size_t cursor() const { return cursor_; }
    std::uint32_t program() const { return program_; }

private:
    std::string entryName(std::size_t i) const;

    ResamplePlan plan_;
    std::uint32_t program_;
    std::vector<std::int32_t> pads_;
    std::size_t cursor_ = 0;
    ScreenHost& host_;
};

}  // namespace orvl
