#pragma once
// The resample wizard's stem map: the tracks of the mixdown and the four
// returns laid out as rows on the pads, 16 rows a bank. Every row with notes
// (every return in use) is a stem of its own; rows tapped to one colour form
// one stem. CONTINUE keeps the grouping in the project's stem list, so the next
// visit starts from it, and goes on to the placement step.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/Project.h"
#include "screens/ActionsScreen.h"
#include "screens/sample/ResampleStartScreen.h"
#include "ui/Page.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenHost;

// Return bus `bus` (0..3) is not muted and some pad, keygroup, program or
// mixer channel sends to it above 0.
bool resampleReturnInUse(Project const& project, int bus);

// Gives every stem a name no other has, letters compared without case:
// "mixdown" is taken from the start, a taken name gets " 2", " 3" ... after it.
void makeStemNamesUnique(std::vector<Stem>& stems);

class ResampleStemMapScreenA final : public IScreen {
public:
    // `trackRows`: the mixdown's track rows (at most 124); the returns follow them.
    ResampleStemMapScreenA(ScreenHost& host, int song, std::string name, std::size_t trackRows,
                           ResamplePlanMaker makePlan);

    ScreenId id() const override { return ScreenId::resample; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void pad(int n) override;
    bool padEdits() const override { return false; }  // a pick; CONTINUE makes the edit
    bool ownsPads() const override { return true; }
    bool padLeds(std::array<PadColor, 16>& leds, int bank) const override;
    bool step(int) override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool recording) override;

    // The grid of one pad bank as the page shows it.
    std::array<GridCell, 16> cells(int bank) const;
    PadGroups const& groups() const { return *groups_; }
    std::size_t trackRows() const { return trackRows_; }
    bool returnUsed(int bus) const { return bus >= 0 && bus < 4 && returnUsed_[static_cast<std::size_t>(bus)]; }
    int song() const { return song_; }
    std::string const& name() const { return name_; }

private:
    std::vector<Sequence const*> sequences() const;
    std::string rowName(std::vector<Sequence const*> const& seqs, std::size_t row) const;

    ScreenHost& host_;
    int song_;
    std::string name_;
    std::size_t trackRows_;
    ResamplePlanMaker makePlan_;
    std::shared_ptr<PadGroups> groups_;
    std::array<bool, 4> returnUsed_{};
};

}  // namespace orvl
