#pragma once
// Full-screen action menus: an overlay model whose "act" row picks the
// action, shown as a screen of its own; DO IT hands the final model to a
// callback. The pads may pick pad groups meanwhile.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Project.h"
#include "ui/Overlay.h"
#include "ui/Page.h"
#include "screens/Screen.h"

namespace orvl {

struct PadGroups {
    static constexpr std::array<PadColor, 8> kColour{{{255, 0, 0},
                                                      {255, 110, 0},
                                                      {255, 230, 0},
                                                      {0, 255, 0},
                                                      {0, 220, 255},
                                                      {0, 60, 255},
                                                      {160, 0, 255},
                                                      {255, 0, 160}}};
    static PadColor colour(int group) { return kColour[static_cast<std::size_t>(group & 7)]; }

    std::array<bool, 128> usable{};
    std::array<std::int8_t, 128> group = [] {
        std::array<std::int8_t, 128> g{};
        g.fill(-1);
        return g;
    }();
    bool single = false;
    std::array<bool, 128> locked{};

    // A tap on row n: in single mode it toggles colour 3, else it steps
    // through the eight colours and back to none. Rows outside 0..127, rows
    // that cannot be picked and the source row stay as they are.
    void tap(int n);
    // Row n's LED: off when it cannot be picked, white for the source, its
    // colour when marked, else dim grey.
    PadColor led(int n) const;
};

class ActionsScreenA : public IScreen {
public:
    using Done = std::function<void(OverlayModel const&)>;

    ActionsScreenA(ScreenHost& host, OverlayModel m, Done done)
        : model(std::move(m)), onDone(std::move(done)), host_(host) {}

    ScreenId id() const override { return ScreenId::actions; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { model.moveFocus(steps); }
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    bool ownsPads() const override { return padsPick(); }
    bool padLeds(std::array<PadColor, 16>& leds, int bank) const override;
    std::string undoName() const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    OverlayModel model;
    Done onDone;
    std::function<std::string(OverlayModel const&)> hint;
    std::function<bool(OverlayModel const&)> padsActive;
    std::shared_ptr<PadGroups> padGroups;
    std::function<std::array<GridCell, 16>()> padCells;
    std::string middleLabel;
    bool live = false;  // every change runs onDone at once
    std::function<void(OverlayModel&)> onChange;

protected:
    ScreenHost& host_;

private:
    bool padsPick() const { return padGroups && padsActive && padsActive(model); }
};

namespace actions_detail {

std::function<bool(OverlayModel const&)> when(std::vector<int> acts);
OverlayField listField(std::string key, std::string label, std::vector<std::string> options, int index,
                       std::vector<int> acts);
OverlayField intField(std::string key, std::string label, int value, int min, int max, std::vector<int> acts);
std::vector<std::string> sequenceOptions(Project const& p, bool withNew);
std::vector<std::string> trackOptions(Sequence const& s, bool withNew);
void followToSeq(OverlayModel& m, Project const& p);

}  // namespace actions_detail

}  // namespace orvl
