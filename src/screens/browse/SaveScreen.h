#pragma once
// The one save screen of projects, programs, sequences and samples: the
// folder list of one side above a NAME and a FORMAT field. What is written
// and how is its opener's business: the opener gives the formats, the listed
// extensions, the start folder, the guess of an existing file's format and
// the save function. Main thread, under the UI lock.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/browse/SaveFolderPick.h"
#include "screens/Screen.h"

namespace orvl {

struct SaveFormat {
    std::string label;      // "MPC (.xpj)"
    std::string extension;  // ".xpj"
    int maxLength = 251;
};

struct SaveNav {
    SaveNav(std::string internalRoot, std::string cardRoot, std::vector<std::string> extensions,
            std::vector<SaveFormat> formats, std::string const& name);

    SaveFolderPickNav folder;
    std::vector<SaveFormat> formats;  // never empty
    std::size_t format = 0;
    std::string name;  // always fitted to the chosen format
    int row = 1;       // 0 the folder list, 1 NAME, 2 FORMAT

    void setName(char const* text, std::size_t length);
    void setName(std::string const& text) { setName(text.data(), text.size()); }
    SaveFormat const& chosen() const { return formats[format]; }
    // Row 0 with an empty list counts as NAME.
    int effectiveRow() const { return row == 0 && folder.entries.empty() ? 1 : row; }
};

struct SaveView {
    SaveFolderPickView folder;
    int row = 1;
    std::string name;
    std::string formatLabel;
    bool severalFormats = false;
    bool hasName = false;
    bool backKey = false;
};

class SaveScreenA final : public IScreen {
public:
    using FormatOfFile = std::function<int(std::string const& path)>;
    using SaveFn = std::function<void(std::string const& path, unsigned long format)>;

    SaveScreenA(NavHost& host, PanelHost& panel, SaveNav model, ScreenId id, std::string nameTitle, bool backKey);

    ScreenId id() const override { return id_; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    void push() override;
    NameFieldSpec nameField() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Builds the target and calls the save function, asking first when something is there.
    void save();
    SaveView view() const;

    SaveNav nav;
    std::string nameTitle;
    bool backKey = false;
    FormatOfFile formatOfFile;
    SaveFn saveFn;

private:
    void walk(int steps);
    NavHost& host_;
    PanelHost& panel_;
    ScreenId id_;
};

void drawSaveScreen(juce::Graphics& g, SaveView const& view, int w, int h, bool shift, bool editing);

// What an opener gives the registry's save screens (ids 13, 40, 49 and 10).
struct SaveRequest {
    std::vector<std::string> extensions;
    std::vector<SaveFormat> formats;
    std::string name;
    std::string nameTitle;
    std::string startFolder;  // opened on its own side; elsewhere the list stays at the internal root
    bool backKey = false;
    SaveScreenA::FormatOfFile formatOfFile;
    SaveScreenA::SaveFn save;
};
inline constexpr OpenKey<SaveRequest> kOpenProjectSave{ScreenId::projectSave};
inline constexpr OpenKey<SaveRequest> kOpenSampleSave{ScreenId::sampleSave};

// Builds the screen at the request's start folder and pushes it.
void openSaveScreen(NavHost& host, PanelHost& panel, ScreenId id, SaveRequest request);

}  // namespace orvl
