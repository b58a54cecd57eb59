#pragma once
// The four file browsers over one folder-list model each: samples (with a
// preview of the file), projects (with a preview of the project's rendered
// mix), programs and sequences; what a push on a file does in each; where
// each opens; and the openers the App fills its registry with.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "screens/ScreenHost.h"
#include "screens/browse/SampleSelectNav.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenRegistry;

// What the browsers remember between openings, for the rest of the run.
struct BrowseMemory {
    ScreenHost::BrowseSpot samples;   // where a sample file was last pushed
    ScreenHost::BrowseSpot projects;  // where a project load was last confirmed
    std::string programFolder;        // where a program was last loaded
};

// Called by the load-sample screen with the new sample's id once it has loaded.
using SampleLoaded = std::function<void(std::uint32_t sampleId)>;

// What the sample browser hands to the load-sample screen it opens for a file.
struct LoadSampleRequest {
    static constexpr ScreenId kScreenId = ScreenId::loadSample;
    std::string path;
    SampleLoaded onLoaded;  // may be empty
};
inline constexpr OpenKey<LoadSampleRequest> kOpenLoadSample{LoadSampleRequest::kScreenId};
// The sample browser with what its load-sample screen does with the sample it loads.
inline constexpr OpenKey<SampleLoaded> kOpenSampleSelect{ScreenId::sampleSelect};

// The program browser's first folder: where a program was last loaded, else
// the samples home, else the internal root.
std::string programStartDir(ScreenHost& host);

// Shows the spot's folder on its side and selects the file pushed there;
// false (the nav perhaps on the spot's side, at its root) when the folder is
// gone or lies outside that side's root.
template <class Nav>
bool openSpot(ScreenHost::BrowseSpot const& spot, Nav& nav) {
    std::error_code ec;
    if (spot.folder.empty() || !std::filesystem::is_directory(spot.folder, ec))
        return false;
    if (spot.onCard != nav.onCard) {
        nav.onCard = spot.onCard;
        nav.current = nav.onCard ? nav.cardRoot : nav.internalRoot;
        nav.reload();
    }
    std::string const& root = nav.onCard ? nav.cardRoot : nav.internalRoot;
    if (browse_detail::withinRoot(spot.folder, root) && spot.folder != nav.current)
        nav.current = spot.folder;
    if (nav.current != spot.folder)
        return false;
    nav.refresh(spot.selection);
    return true;
}

// The sample and the project browser: a preview of the selection that this
// screen starts and stops, auto preview and the preview volume on knobs 1 and 2.
class PreviewBrowser : public IScreen {
public:
    PreviewBrowser(ScreenHost& host, BrowseKind kind);
    ~PreviewBrowser() override;

    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push() override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    void knob(KnobEvent const& event) override;
    bool knobRange(int knob, bool shift, int& low, int& high) const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Plays the selected file (its rendered preview, for a project); nothing for a folder.
    void preview();
    // Ends the preview this screen started, and only that.
    void stop();

    SampleSelectNav nav;
    bool previewing = false;

protected:
    // The file a preview of this entry plays; empty: none.
    virtual std::string previewFile(SampleEntry const& entry) = 0;
    virtual void pushFile(SampleEntry const& entry) = 0;
    virtual bool asProject() const = 0;
    virtual storage::HomeKind homeKind() const = 0;
    // Whether the PREVIEW key is offered for a non-sample selection.
    virtual bool previewAvailable() { return false; }

    ScreenHost& host_;
    int request_ = 0;  // the preview stream's number of this screen's last preview
};

class SampleSelectScreenA final : public PreviewBrowser {
public:
    explicit SampleSelectScreenA(ScreenHost& host) : PreviewBrowser(host, BrowseKind::samples) {}
    ScreenId id() const override { return ScreenId::sampleSelect; }

    SampleLoaded onLoaded;  // handed to the load-sample screen; may be empty

private:
    std::string previewFile(SampleEntry const& entry) override { return entry.path; }
    void pushFile(SampleEntry const& entry) override;
    bool asProject() const override { return false; }
    storage::HomeKind homeKind() const override { return storage::HomeKind::Samples; }
};

class ProjectBrowseScreenA final : public PreviewBrowser {
public:
    explicit ProjectBrowseScreenA(ScreenHost& host) : PreviewBrowser(host, BrowseKind::projects) {}
    ScreenId id() const override { return ScreenId::projectBrowse; }

private:
    std::string previewFile(SampleEntry const& entry) override;
    void pushFile(SampleEntry const& entry) override;
    bool asProject() const override { return true; }
    storage::HomeKind homeKind() const override { return storage::HomeKind::Projects; }
    bool previewAvailable() override;

    std::string lookedUp_;  // the last project looked up for a rendered preview
    bool hasPreview_ = false;
};

// The program and the sequence browser: folders and files, no preview.
class FolderBrowser : public IScreen {
public:
    FolderBrowser(ScreenHost& host, BrowseKind kind, std::string const& startFolder);

    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push() override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    SampleSelectNav nav;

protected:
    virtual void pushFile(SampleEntry const& entry) = 0;

    ScreenHost& host_;
};

class ProgramBrowseScreenA final : public FolderBrowser {
public:
    ProgramBrowseScreenA(ScreenHost& host, std::string const& startFolder)
        : FolderBrowser(host, BrowseKind::programs, startFolder) {}
    ScreenId id() const override { return ScreenId::programBrowse; }

private:
    void pushFile(SampleEntry const& entry) override;
};

class SequenceBrowseScreenA final : public FolderBrowser {
public:
    SequenceBrowseScreenA(ScreenHost& host, std::string const& startFolder)
        : FolderBrowser(host, BrowseKind::sequences, startFolder) {}
    ScreenId id() const override { return ScreenId::sequenceBrowse; }

private:
    void pushFile(SampleEntry const& entry) override;
};

// The sample browser at the spot of the last pushed file, else at the
// samples home; `onLoaded` goes to the load-sample screen it opens.
void openSampleSelect(ScreenHost& host, SampleLoaded onLoaded = {});
// The program and the sequence browsers at their start folders.
void openProgramLoad(ScreenHost& host);
void openSequenceLoad(ScreenHost& host);

// The registry's entries for the three (an OpenArgs request of type
// SampleLoaded is the sample browser's onLoaded).
void addBrowsers(ScreenRegistry& registry);

// The project window's way to its browser: at the spot of the last confirmed
// load, else the projects home, else the projects folder of the side.
std::unique_ptr<ProjectBrowseScreenA> makeProjectBrowser(ScreenHost& host, bool onCard);

}  // namespace orvl
