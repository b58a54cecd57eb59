#pragma once
// The home-folder pick of the File Browser settings: the folder picker with
// folders only, opened at the current home of the kind, which picks the
// folder shown as the home of the project or the sample browser. Main thread.

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/browse/SaveFolderPick.h"
#include "settings/Storage.h"
#include "screens/Screen.h"
#include <optional>

namespace orvl {

class HomePickScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::folderPick;

    // At the kind's home when that folder exists on its storage, else at the internal root.
    HomePickScreenA(NavHost& host, PanelHost& panel, FilesHost& files, storage::HomeKind kind);

    ScreenId id() const override { return kId; }
    void encoder(int steps) override { nav.moveFocus(steps); }
    void shiftEncoder(int steps) override { nav.moveFocus(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    SaveFolderPickNav nav;
    storage::HomeKind kind;

private:
    NavHost& host_;
    PanelHost& panel_;
    FilesHost& files_;
};

// The registry's folder-pick entry for the homes: the kind is OpenArgs::value
// (0 projects, 1 samples), or a storage::HomeKind in OpenArgs::request.
void addHomePick(ScreenRegistry& registry);

// The home folder picker for a kind (none: value 1 the samples home, else the projects home).
inline constexpr OpenKey<std::optional<storage::HomeKind>> kOpenHomePick{ScreenId::folderPick};

}  // namespace orvl
