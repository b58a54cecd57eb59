/*
 * Turns encoder, push, soft key and knob events into moves through a folder list, previews and
 * loads. Each browser owns a SampleSelectNav, changes it through the small helpers below, and
 * hands a pushed file to its subclass's pushFile, which starts the load or asks first. The places
 * to come back to live in the host's BrowseMemory, written by pushFile or its confirmation and
 * read when a browser is next opened. A preview is stopped before the selection or folder changes.
 * Popping a browser destroys it, so no member may be used after the pop.
 */
#include "screens/browse/BrowseScreens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "engine/FileStream.h"
#include "files/legacy/AllFile.h"
#include "platform/Log.h"
#include "screens/DiskJob.h"
#include "screens/ScreenRegistry.h"
#include "screens/browse/AutoSaveFoundScreen.h"
#include "screens/browse/BrowseDraw.h"
#include "screens/browse/FileOps.h"
#include "screens/browse/LoadScreens.h"
#include "screens/sequence/MainSave.h"
#include "settings/Storage.h"
#include "ui/Overlay.h"

namespace orvl {

namespace {

// A PREVIEW press held at least this long plays only while held; after a shorter one the preview
// goes on.
constexpr std::uint32_t kHeldPreviewMs = 500;

// The selection moved by a turn, inside the list, and brought into view.
void moveSelection(SampleSelectNav& nav, int steps) {
    // An empty list would give clamp an upper bound of -1, below its lower one, which is
    // undefined.
    if (nav.entries.empty())
        return;
    // The selection stops at the ends and does not wrap: with 10 entries, 5 steps from 8 give 9.
    nav.selected = std::clamp(nav.selected + steps, 0, static_cast<int>(nav.entries.size()) - 1);
    nav.scrollToSelected();
}

// The side key: the root of the other side, whatever folder was shown.
void switchSide(SampleSelectNav& nav) {
    // The side is flipped before root() is asked, so that the new side's root becomes the current
    // folder.
    nav.onCard = !nav.onCard;
    nav.current = nav.root();
    nav.reload();
}

bool atRoot(SampleSelectNav const& nav) { return nav.current == nav.root(); }

// A push: a selected folder is entered; a selected file is returned.
std::optional<SampleEntry> enterOrFile(SampleSelectNav& nav) {
    if (nav.entries.empty())
        return std::nullopt;
    // A copy, so the entry handed back does not depend on the list staying as it is.
    SampleEntry entry = nav.entries[static_cast<std::size_t>(nav.selected)];
    if (!entry.isDir)
        return entry;
    nav.current = entry.path;
    nav.reload();
    return std::nullopt;
}

}  // namespace

std::string programStartDir(ScreenHost& host) {
    return storage::startDir(host.kept<BrowseMemory>().programFolder, storage::HomeKind::Samples);
}

// --- the sample and project browsers --------------------------------------------

PreviewBrowser::PreviewBrowser(ScreenHost& host, BrowseKind kind)
    : nav(storage::internalRoot(), storage::externalRoot(), kind, false), host_(host) {}

// A preview must not outlive the screen that would stop it.
PreviewBrowser::~PreviewBrowser() { stop(); }

// An empty list, a folder or an entry with no file to play returns before the host is asked, so
// nothing starts and `previewing` keeps its value.
void PreviewBrowser::preview() {
    if (nav.entries.empty())
        return;
    SampleEntry const entry = nav.entries[static_cast<std::size_t>(nav.selected)];
    if (entry.isDir)
        return;
    std::string const file = previewFile(entry);
    if (file.empty())
        return;
    host_.playFile(file);
    // Read after playFile, so this is the number of the request just made; softKey compares it
    // with the stream's counters to see how far that request has come.
    if (FileStream const* stream = host_.previewStream())
        request_ = stream->request.load(std::memory_order_acquire);
    previewing = true;
}

void PreviewBrowser::stop() {
    // Without this test the browser could stop a file that it did not start.
    if (!previewing)
        return;
    host_.stopFile();
    previewing = false;
}

// With auto preview on, a turn against the end of the list plays the same entry again from a fresh
// request.
void PreviewBrowser::encoder(int steps) {
    stop();
    moveSelection(nav, steps);
    if (host_.browserSettings().autoPreview)
        preview();
}

// Entering a folder starts no preview, even with auto preview on; the next turn of the encoder
// does.
void PreviewBrowser::push() {
    stop();
    if (std::optional<SampleEntry> const file = enterOrFile(nav))
        pushFile(*file);
}

bool PreviewBrowser::pushLong() {
    // The host is passed three times, as project, navigation and panel host. The callback runs
    // after the entry is chosen and before the name screen opens; with an empty list it does not
    // run.
    browse_detail::rename(host_, host_, host_, nav, asProject(), [this] { stop(); });
    return true;
}

void PreviewBrowser::softKey(int key, bool shift) {
    if (shift) {
        if (key == 0) {
            host_.setHome(homeKind(), nav.current);
        } else if (key == 1) {
            stop();
            browse_detail::newFolder(host_, host_, nav);
        } else if (key == 2) {
            browse_detail::confirmDelete(host_, nav, asProject(), [this] { stop(); });
        }
        return;
    }
    if (key == 0) {
        stop();
        // BACK climbs one step until the root and leaves the browser only from there. The preview
        // is stopped first, while this object still exists.
        if (atRoot(nav))
            host_.popScreen();  // destroys this screen
        else
            nav.goBack();
    } else if (key == 1) {
        FileStream const* stream = host_.previewStream();
        // PREVIEW is a toggle with a waiting state. With request_ and the stream's request at 7
        // and done, failed and ready all at other numbers, the press is dropped; once one of them
        // reaches 7, active() decides.
        if (previewing && stream) {
            auto const seen = [](std::atomic<std::int32_t> const& n) { return n.load(std::memory_order_acquire); };
            // Asked for but not begun: a second press would only restart it.
            if (request_ == seen(stream->request) && request_ != seen(stream->done) &&
                request_ != seen(stream->failed) && request_ != seen(stream->ready))
                return;
            // Only stop() clears `previewing`, so it can still be true when the stream is no
            // longer active; the press then falls through and plays again.
            if (stream->active()) {
                stop();
                return;
            }
        }
        preview();
    } else if (key == 2) {
        stop();
        switchSide(nav);
    }
}

void PreviewBrowser::softKeyUp(int key) {
    // Pressed at 1000 and released at 1200, the preview plays on; released at 1500 it stops. If
    // the press itself stopped the preview, `previewing` is already false and the release does
    // nothing.
    if (key == 1 && previewing && host_.millis() - host_.softKeyDownMs(1) >= kHeldPreviewMs)
        stop();
}

void PreviewBrowser::knob(KnobEvent const& event) {
    storage::BrowserSettings& settings = host_.browserSettings();
    if (event.knob == 1) {
        bool const on = event.value > 63;
        // Many knob values fall in the same half; without this return each of them would save the
        // settings and restart or stop the preview.
        if (on == settings.autoPreview)
            return;
        settings.autoPreview = on;
        host_.saveBrowserSettings(true);
        if (on)
            preview();
        else
            stop();
    } else if (event.knob == 2) {
        int const raw = std::clamp(event.value, 0, 127);
        // Raw 0 to 127 becomes a whole percentage: 64 gives 50.39, stored as 50.
        int const volume = std::clamp(static_cast<int>(std::lround(raw * 100.0 / 127.0)), 0, 100);
        settings.previewVolume = volume;
        float const level = static_cast<float>(volume) / 100.0f;
        // The gain is the square of the level, so 50% plays at 0.25 and the low end of the knob
        // has finer steps.
        host_.setPreviewGain(level * level);
        host_.saveBrowserSettings(false);
    }
}

// Reports which raw knob positions stand for the present setting, the reverse of what knob() does.
bool PreviewBrowser::knobRange(int knob, bool, int& low, int& high) const {
    storage::BrowserSettings const& settings = host_.browserSettings();
    if (knob == 1) {
        // The two halves match the test for values above 63 in knob().
        low = settings.autoPreview ? 64 : 0;
        high = settings.autoPreview ? 127 : 63;
        return true;
    }
    if (knob == 2) {
        // A percentage often falls between two raw values: 50% is 63.5, so the range is 63 to 64,
        // while 100% is exactly 127 at both ends.
        double const at = settings.previewVolume * 127.0 / 100.0;
        low = static_cast<int>(std::floor(at));
        high = static_cast<int>(std::ceil(at));
        return true;
    }
    return false;
}

void PreviewBrowser::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    // The list's own state comes from the nav; the preview settings are read anew for each draw,
    // so a turned knob shows in the next frame.
    SampleSelectView v = nav.view();
    v.previewKeys = true;
    v.folderKeys = true;
    v.deleteKey = true;
    v.autoPreview = host_.browserSettings().autoPreview;
    v.previewVolume = host_.browserSettings().previewVolume;
    v.previewAvailable = previewAvailable();
    drawSampleSelectScreen(g, v, w, h, shift);
}

void SampleSelectScreenA::pushFile(SampleEntry const& entry) {
    // Stored at the push and not after the load, so the browser comes back here even if nothing
    // was loaded.
    host_.kept<BrowseMemory>().samples = {nav.current, entry.path, nav.onCard};
    if (!host_.open(kOpenLoadSample, LoadSampleRequest{entry.path, onLoaded}))
        logLine("browse: no load-sample screen installed to load %s", entry.path.c_str());
}

// An empty result means the project has no rendered mix, which preview() takes as nothing to play.
std::string ProjectBrowseScreenA::previewFile(SampleEntry const& entry) {
    return storage::findProjectPreview(entry.path);
}

void ProjectBrowseScreenA::pushFile(SampleEntry const& entry) {
    OverlayModel m = makeConfirm("LOAD PROJECT", "This will replace everything in memory.", "DO IT");
    m.fields.front().key.assign("l1");
    m.setFocusFirst();
    // Copied now, so the answer applies to the project that was pushed whatever the nav shows by
    // then.
    ScreenHost::BrowseSpot const spot{nav.current, entry.path, nav.onCard};
    // The host is captured by its own reference, so the test for the top screen compares `this`
    // without reading any member of the browser.
    host_.openOverlay(std::move(m), [this, spot, &h = host_](OverlayModel const&) {
        // The browser is the top screen while its question is open.
        if (h.topScreen() != this)
            return;
        h.kept<BrowseMemory>().projects = spot;
        std::error_code ec;
        // With the error code form a failed lookup does not throw; it counts as no auto-save, and
        // the project is loaded directly.
        if (std::filesystem::is_regular_file(autoSaveFile(spot.selection), ec)) {
            h.pushScreen(std::make_unique<AutoSaveFoundScreenA>(h, *this, spot.selection));
            h.setEditing(false);
            return;
        }
        loadProjectOver(h, *this, spot.selection);
    });
}

bool ProjectBrowseScreenA::previewAvailable() {
    // The disk is asked once per change of selection, not per frame.
    bool const file = !nav.entries.empty() && !nav.entries[static_cast<std::size_t>(nav.selected)].isDir;
    std::string const path = file ? nav.entries[static_cast<std::size_t>(nav.selected)].path : std::string();
    // A folder or an empty list gives an empty path, which also clears hasPreview_. The answer
    // holds until a different path is selected.
    if (path != lookedUp_) {
        lookedUp_ = path;
        hasPreview_ = !path.empty() && !storage::findProjectPreview(path).empty();
    }
    return file && hasPreview_;
}

std::unique_ptr<ProjectBrowseScreenA> makeProjectBrowser(ScreenHost& host, bool onCard) {
    auto screen = std::make_unique<ProjectBrowseScreenA>(host);
    SampleSelectNav& nav = screen->nav;
    if (nav.onCard != onCard) {
        nav.onCard = onCard;
        nav.current = nav.root();
        nav.reload();
    }
    // The remembered spot wins over the home, and either can bring the browser up on the other
    // side than `onCard`.
    if (openSpot(host.kept<BrowseMemory>().projects, nav))
        return screen;
    storage::Home const home = storage::loadHome(storage::HomeKind::Projects);
    // The projects folder is used only when no home is set; a home that is set but has no path
    // leaves the nav where it stands.
    if (home.isSet) {
        if (std::string const folder = storage::homePath(home); !folder.empty())
            nav.openFolderOn(folder, home.onCard);
    } else {
        nav.openPath(storage::projectsDir(onCard));
    }
    return screen;
}

// --- the program and sequence browsers --------------------------------------------

FolderBrowser::FolderBrowser(ScreenHost& host, BrowseKind kind, std::string const& startFolder)
    : nav(storage::internalRoot(), storage::externalRoot(), kind, storage::homeFromPath(startFolder).onCard),
      host_(host) {
    // The side was already taken from the start folder when nav was built; an empty start folder
    // opens nothing further.
    if (!startFolder.empty())
        nav.openFolderOn(startFolder, nav.onCard);
}

void FolderBrowser::encoder(int steps) { moveSelection(nav, steps); }

void FolderBrowser::push() {
    if (std::optional<SampleEntry> const file = enterOrFile(nav))
        pushFile(*file);
}

bool FolderBrowser::pushLong() {
    // Nothing plays here, so the callback is empty; `false` keeps the rename from looking for a
    // project's data folder, rendered mix or auto-save.
    browse_detail::rename(host_, host_, host_, nav, false, [] {});
    return true;
}

void FolderBrowser::softKey(int key, bool shift) {
    if (shift) {
        browse_detail::folderOps(host_, host_, nav, key);
        return;
    }
    // Key 1 has no action without shift, as these browsers have no preview.
    if (key == 0) {
        if (atRoot(nav))
            host_.popScreen();  // destroys this screen
        else
            nav.goBack();
    } else if (key == 2) {
        switchSide(nav);
    }
}

void FolderBrowser::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    SampleSelectView v = nav.view();
    v.folderKeys = true;
    v.deleteKey = true;
    drawSampleSelectScreen(g, v, w, h, shift);
}

void ProgramBrowseScreenA::pushFile(SampleEntry const& entry) {
    // Only the folder is remembered, not the file; programStartDir reads it at the next opening.
    host_.kept<BrowseMemory>().programFolder = nav.current;
    host_.pushScreen(std::make_unique<ProgramLoadScreenA>(host_, host_, *this, entry.path));
    host_.setEditing(false);
}

void SequenceBrowseScreenA::pushFile(SampleEntry const& entry) {
    host_.kept<SequenceFiles>().lastFolder = nav.current;
    // Such a file goes to the host's confirmation and does not reach startSequenceLoad.
    if (isSequencesAll(entry.path)) {
        host_.confirmLoadAll(entry.path);
        return;
    }
    startSequenceLoad(host_, host_, entry.path);
}

// --- the openers -------------------------------------------------------------------

void openSampleSelect(ScreenHost& host, SampleLoaded onLoaded) {
    auto screen = std::make_unique<SampleSelectScreenA>(host);
    screen->onLoaded = std::move(onLoaded);
    if (!openSpot(host.kept<BrowseMemory>().samples, screen->nav)) {
        storage::Home const home = storage::loadHome(storage::HomeKind::Samples);
        // Only the path decides here: when it is empty, the browser opens where the nav already
        // stands.
        if (std::string const folder = storage::homePath(home); !folder.empty())
            screen->nav.openFolderOn(folder, home.onCard);
    }
    // The move leaves `screen` null, so the callback and the folder have to be set before it.
    host.pushScreen(std::move(screen));
    host.setEditing(false);
}

void openProgramLoad(ScreenHost& host) {
    host.pushScreen(std::make_unique<ProgramBrowseScreenA>(host, programStartDir(host)));
    host.setEditing(false);
}

void openSequenceLoad(ScreenHost& host) {
    host.pushScreen(std::make_unique<SequenceBrowseScreenA>(host, sequenceStartDir(host)));
    host.setEditing(false);
}

// The sample browser is registered twice under one id: plain, with an empty callback, and with a
// request that carries the caller's SampleLoaded. The project browser has no entry here;
// makeProjectBrowser builds it.
void addBrowsers(ScreenRegistry& registry) {
    registry.set(ScreenId::sampleSelect, [](ScreenHost& host, OpenArgs const&) { openSampleSelect(host, SampleLoaded{}); });
    registry.add(kOpenSampleSelect, [](ScreenHost& host, OpenArgs const&, SampleLoaded const& loaded) {
        openSampleSelect(host, loaded);
    });
    registry.set(ScreenId::programBrowse, [](ScreenHost& host, OpenArgs const&) { openProgramLoad(host); });
    registry.set(ScreenId::sequenceBrowse, [](ScreenHost& host, OpenArgs const&) { openSequenceLoad(host); });
}

}  // namespace orvl
