#pragma once
// The effect browser (and, with the instrument flag, the instrument
// browser): the catalogue's runnable plug-ins in category folders, a preview
// of an effect in place, and the choice written into every slot the opening
// screen edits. A stacked screen over a plain model; UI thread.

#include <set>
#include <string>
#include <vector>

#include "screens/browse/SampleSelectNav.h"
#include "screens/mixer/FxSlotNav.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenRegistry;

struct FxBrowseNav {
    static constexpr int kRows = 6;

    FxBrowseNav(std::string const& id, bool instrument);

    // The open folder's list, built on demand and kept per folder.
    std::vector<SampleEntry> const& entries() const;
    // The focused entry; out of range an empty folder entry.
    SampleEntry row() const;
    // Moves the focus; at the ends of a category into the neighbouring one.
    void moveAcross(int delta);

    bool instrument = false;
    mutable std::vector<SampleEntry> cache;
    mutable std::string cacheFolder;
    mutable bool cacheValid = false;
    std::vector<std::string> categories;
    std::string folder;
    int focus = 0;
    int top = 0;

private:
    std::vector<SampleEntry> build(std::string const& inFolder) const;
    void follow();
};

class FxBrowseScreenA : public IScreen {
public:
    // The integer is not used.
    FxBrowseScreenA(FxSlotNav& slotNav, int unused, bool instrument, ScreenHost& host);
    ~FxBrowseScreenA() override;

    // Places the focused plug-in (or "None") into the edited slots as a preview.
    bool put();

    ScreenId id() const override;
    void encoder(int steps) override { nav.moveAcross(steps); }
    void shiftEncoder(int steps) override { nav.moveAcross(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool, bool) override;
    bool animating() const override { return previewing; }

    FxSlotNav& slotNav;
    FxBrowseNav nav;
    std::vector<FxSlot> snapshot;
    std::string currentId;
    std::string previewId;
    bool previewing = false;
    bool committed = false;
    std::set<std::string> previewed;

private:
    void confirm();
    // The slots change only while the project this browser opened on is in place.
    bool sameProject() const;

    ScreenHost& host_;
    std::uint64_t generation_ = 0;
};

// Fills the registry's effect and instrument browsers; the request is the FxSlotNav* to work on.
void addFxPickers(ScreenRegistry& registry);

}  // namespace orvl
