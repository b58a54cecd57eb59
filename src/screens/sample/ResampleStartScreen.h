#pragma once
// The resample wizard's first page: a mixdown of the current sequence or of a
// song, and the question whether stems are wanted as well. Its later steps
// open through the registry's resample entry with the requests below.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Render.h"
#include "model/Project.h"
#include "screens/Screen.h"
#include "screens/ScreenRegistry.h"

namespace orvl {

class ScreenHost;

// The request that opens the stem map (song -1: the current sequence).
struct ResampleStemsAsk {
    int song = -1;
    std::string name;
};

// The request that opens the placement step with its plan and first choice
// (0 Disk, 1 Pad, 2 Sample Pool).
struct ResamplePlaceAsk {
    ResamplePlan plan;
    int choice = 0;
};
inline constexpr OpenKey<ResampleStemsAsk> kOpenResampleStems{ScreenId::resample};
inline constexpr OpenKey<ResamplePlaceAsk> kOpenResamplePlace{ScreenId::resample};

// Makes the plan of one mixdown entry for a song (song < 0: the current sequence).
using ResamplePlanMaker = std::function<ResamplePlan(int song, std::string const& name)>;

// The page's text: the song's name for a song (even an empty one), else the
// current sequence's name, else "the sequence".
std::string resampleStartText(Project const& project, std::uint32_t currentSequenceId, int song,
                              std::string const& name);

class ResampleStartScreenA final : public IScreen {
public:
    ResampleStartScreenA(ScreenHost& host, int song, std::string name, ResamplePlanMaker makePlan);

    ScreenId id() const override { return ScreenId::resample; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    bool step(int) override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool recording) override;

    int song() const { return song_; }
    std::string const& name() const { return name_; }

private:
    ScreenHost& host_;
    int song_;
    std::string name_;
    ResamplePlanMaker makePlan_;
};

}  // namespace orvl
