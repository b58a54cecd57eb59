#pragma once
// The project window (SHIFT + pad 16): load, save, save as, the preview,
// a new project, the default template and lending the card. Its rows follow
// the App frame by frame (a first save adds "Save Project"). What only the
// App can do comes through the calls the family is given when it installs.
// Main thread.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/Screen.h"

namespace orvl {

// A project save as the files side makes it: the write over copies taken
// when it was made (a disk job runs it), and what records the written file.
struct ProjectSaveJob {
    NavHost::DiskWork write;
    std::function<void()> land;
};

// The files side of the project's saves.
class ProjectSaver {
public:
    virtual ~ProjectSaver() = default;
    // The project as it is now (its open undo step closed), to be written at `path`.
    virtual ProjectSaveJob projectSave(std::string const& path) = 0;
};

// What the window and the project's Save As ask of the App.
class ProjectWindowCalls : public ProjectSaver {
public:
    virtual void savePreview() = 0;
    virtual void newProject() = 0;
    virtual void saveDefaultTemplate() = 0;
    virtual void clearDefaultTemplate() = 0;
    virtual void sdCardAccess() = 0;
    virtual bool savedOnCard() = 0;  // the side a project was last saved to
};

struct ProjectWindowView {
    enum Row : int { load = 0, save = 1, saveAs = 2, savePreview = 3, newProject = 4, saveDefault = 5,
                     clearDefault = 6, sdCard = 7 };
    static constexpr std::array<char const*, 8> kLabels{"Load Project",    "Save Project", "Save Project As...",
                                                        "Save Preview",    "New Project",  "Save as Default",
                                                        "Clear Default",   "SD Card Access"};
};

// The rows in id order; without a file no Save Project or Save Preview, without a template no Clear Default.
std::vector<int> projectWindowRows(bool hasFile, bool hasTemplate);

class ProjectWindowScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::projectWindow;

    // Without calls only Load Project does anything.
    explicit ProjectWindowScreenA(ScreenHost& host, ProjectWindowCalls* calls = nullptr);

    ScreenId id() const override { return kId; }
    void encoder(int delta) override { move(delta); }
    void shiftEncoder(int delta) override { move(delta); }
    bool step(int delta) override {
        move(delta);
        return true;
    }
    void push() override;
    void softKey(int key, bool shift) override;
    bool keepsOnUndo() const override { return true; }
    void tick() override { rebuild(); }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Rows again from the host's state, the cursor on the same row id (else the first).
    void rebuild();
    int rowAtCursor() const;

    std::vector<int> rows;
    int cursor = 0;

private:
    void move(int delta);
    // The project's Save As screen (nothing without calls).
    void saveAs();
    ScreenHost& host_;
    ProjectWindowCalls* calls_;
};

void drawProjectWindow(juce::Graphics& g, std::vector<int> const& rows, int cursor, int w, int h);

// The registry's projectWindow entry: pushes the window unless it is on top already.
void openProjectWindow(ScreenHost& host, ProjectWindowCalls* calls);
// Save As: the project save screen, opened at the project's folder, else the
// projects home, else the projects folder of the side last saved to.
void openProjectSaveAs(ScreenHost& host, ProjectWindowCalls& calls);

// The project written at `path` on a disk job; once the saver recorded the
// file, `then` (a failed save says why and leaves the screens as they are).
void saveProjectTo(ProjectHost& project, NavHost& host, ProjectSaver& saver, std::string const& path,
                   std::function<void()> then);
// Save Project: to the project's own file (the Save As screen when it has
// none); the window closes and "Project saved" shows.
void saveProject(ScreenHost& host, ProjectSaver& saver);
// Save As's answer: the save screen and the window close; "Project saved" with the new name.
void saveProjectAs(ProjectHost& project, NavHost& host, ProjectSaver& saver, std::string const& path);

}  // namespace orvl
