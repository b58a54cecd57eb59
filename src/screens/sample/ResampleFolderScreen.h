#pragma once
// The resample wizard's Disk step: a folder on internal storage or on the
// card, picked with the save screens' folder list; SAVE works out the file
// names, asks before anything already there is replaced, and pushes the
// render screen, which writes the files. One entry becomes "<name>.wav" in
// the folder, a mixdown with stems a folder "<name> Stems" of one file each.

#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "engine/Render.h"
#include "screens/browse/SaveFolderPick.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/Screen.h"

namespace orvl {

class NavHost;
class ScreenHost;

// A plan's or a stem's name as a file or folder name: control bytes and
// " * / : < > ? \ | become '_', UTF-8 stays; cut to 200 bytes without
// splitting a character; trailing spaces and dots go; "Mixdown" when nothing
// is left.
std::string resampleFileName(std::string const& name);

// Where a plan saved into `folder` goes: the file or the stem folder, and the
// file of each entry in plan order (stems of one name after folding get
// " 2", " 3" ...).
struct ResampleTargets {
    std::string target;
    std::vector<std::string> paths;
};
ResampleTargets resampleTargets(ResamplePlan const& plan, std::string const& folder);

// Run after the files are written: closes the workflow and says what was saved.
ResampleCompletion resampleFolderCompletion(NavHost& host, std::string saved);

class ResampleFolderScreenA final : public IScreen {
public:
    // On the storage the start folder lies on, at that folder when it is there.
    ResampleFolderScreenA(ScreenHost& host, ResamplePlan plan, std::string const& startFolder);

    ScreenId id() const override { return ScreenId::folderPick; }
    void encoder(int delta) override { nav.moveFocus(delta); }
    void shiftEncoder(int delta) override { nav.moveFocus(delta); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool recording) override;

    // Names the files, then asks (something is there already) or renders.
    void save();
    ResamplePlan const& plan() const { return plan_; }

    SaveFolderPickNav nav;

private:
    ResamplePlan plan_;
    ScreenHost& host_;
};

}  // namespace orvl
