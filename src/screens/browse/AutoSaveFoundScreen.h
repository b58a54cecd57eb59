#pragma once
// The question before loading a project that has an auto-saved version:
// leave, load the saved project, merge the auto-save into its folder and load
// that, or delete the auto-save and load the saved project. While it is on
// top, auto-save waits.

#include <string>

#include "screens/browse/AutoSaveMerge.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenHost;

class AutoSaveFoundScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::autoSaveFound;
    static constexpr char const* kStillWriting = "The auto save is still being written. Try again in a moment.";

    AutoSaveFoundScreenA(ScreenHost& host, IScreen& back, std::string projectFile)
        : host_(host), back_(back), projectFile_(std::move(projectFile)) {}

    ScreenId id() const override { return kId; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    IScreen& back() const { return back_; }
    std::string const& projectFile() const { return projectFile_; }
    MergeFault mergeFault;  // tests: fails a chosen file operation of the merge

private:
    void merge();
    void askDelete();

    ScreenHost& host_;
    IScreen& back_;
    std::string projectFile_;
};

// The project as saved, below `back`: a project load screen pushed with the
// current pool's audio as the memory the load may count as free.
void loadProjectOver(ScreenHost& host, IScreen& back, std::string const& projectFile);

// If the top screen is the recovery screen of `projectFile`: closes it and
// loads the project over the screen below it.
void closeRecoveryAndLoad(ScreenHost& host, std::string const& projectFile);

}  // namespace orvl
