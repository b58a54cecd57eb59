/*
 * Lets the musician try, load, save and delete presets of the effect in the edited slots. The
 * constructor copies the slots; each preview starts again from that copy, and leaving without
 * committing puts it back. DO IT on a preset commits and closes, while saving makes the present
 * settings the new copy to return to. Popping the screen deletes it, so anything needed afterwards
 * must be held in locals.
 */
#include "screens/mixer/FxPresets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <juce_graphics/juce_graphics.h>

#include "files/EffectPreset.h"
#include "files/InFile.h"
#include "files/SafeWrite.h"
#include "plugins/FxCatalog.h"
#include "plugins/SlotTexts.h"
#include "screens/DiskJob.h"
#include "screens/RenameScreen.h"
#include "screens/ScreenHost.h"
#include "screens/browse/BrowseDraw.h"
#include "settings/Storage.h"
#include "ui/NameField.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNameLength = 251;

// Reads a preset file whole; the error for the musician when it cannot.
bool readPreset(std::string const& path, std::string& text, std::string& error) {
    std::error_code ec;
    std::uintmax_t const size = fs::file_size(path, ec);
    // The size is checked before any reading, so an oversized file is not pulled into memory;
    // exactly kMaxPresetBytes still passes. When the size cannot be had, the read below decides.
    if (!ec && size > FxPresetsScreenA::kMaxPresetBytes) {
        error = "the file is too large for a preset";
        return false;
    }
    InFile in(path);
    text.clear();
    if (!in || !in.readRest(text)) {
        error = "the file could not be read";
        return false;
    }
    return true;
}

// Scrolls just far enough to show the focus: in a window of 6 rows, focus 9 with top 0 gives top
// 4. The last clamp stops the window running past the end of a list that has become shorter, and
// gives 0 when everything fits.
void follow(PresetNav& nav) {
    int const count = static_cast<int>(nav.rows.size());
    if (nav.focus < nav.top)
        nav.top = nav.focus;
    else if (nav.focus > nav.top + PresetNav::kRows - 1)
        nav.top = nav.focus - (PresetNav::kRows - 1);
    nav.top = std::clamp(nav.top, 0, std::max(0, count - PresetNav::kRows));
}

}  // namespace

FxPresetsScreenA::FxPresetsScreenA(FxSlotNav& s, FxPlugin const& plugin, int, ScreenHost& host)
    : slotNav(s),
      nav(&plugin, {storage::internalRoot(), storage::externalRoot()}),
      plugin_(plugin),
      host_(host),
      generation_(host.projectGeneration()) {
    nav.refresh(std::string());
    // Must be taken before the first preview, since cancelling and the destructor write it back.
    snapshot = slotNav.snapshot();
    FxSlot const* first = slotNav.slot();
    if (first && !first->preset.empty()) {
        currentName = first->preset;
        // Opens the folder holding the preset that the first slot names and focuses its row. The
        // slot stores only a name, so among equal names the first in the list wins.
        for (std::size_t i = 0; i < nav.presets.size(); ++i) {
            if (nav.presets[i].name != currentName)
                continue;
            nav.folder = nav.presetFolder[i];
            nav.build();
            for (std::size_t r = 0; r < nav.rows.size(); ++r)
                if (nav.rows[r].presetIndex == static_cast<int>(i))
                    nav.focus = static_cast<int>(r);
            follow(nav);
            break;
        }
    }
    // The CURRENT badge goes by key, so the key is kept only when the focus really landed on a
    // preset of that name.
    if (presets::Preset const* p = nav.focused(); p && p->name == currentName)
        currentKey = PresetNav::keyOf(*p);
}

// Undoes a preview when the screen goes away by some route other than DO IT or CANCEL. The project
// check comes before any slot is touched. The snapshot goes back only while the first slot still
// carries the name of a preset loaded here; otherwise something else has changed the slot and its
// content stays.
FxPresetsScreenA::~FxPresetsScreenA() {
    if (committed || loadedNames.empty() || !sameProject())
        return;
    FxSlot const* first = slotNav.slot();
    if (first && loadedNames.count(first->preset))
        slotNav.restore(snapshot);
}

bool FxPresetsScreenA::sameProject() const { return host_.projectGeneration() == generation_; }

bool FxPresetsScreenA::loadFocused() {
    presets::Preset const* focused = nav.focused();
    FxSlot const* first = slotNav.slot();
    if (!focused || !first)
        return false;
    presets::Preset const preset = *focused;
    std::string const key = PresetNav::keyOf(preset);
    // The preset is already in the slots, so DO IT after PREVIEW commits without loading it a
    // second time.
    if (key == loadedKey)
        return true;
    // Goes back to the original settings first, so values the new preset does not set come from
    // the snapshot and not from the preset previewed before. If the new load then fails, the slots
    // are left as they were on opening.
    if (!loadedKey.empty()) {
        slotNav.restore(snapshot);
        loadedKey.clear();
        loadedName.clear();
    }
    // The preset is applied to a copy, so a failed load leaves the real slots alone. The slot is
    // fetched again because the restore above may have changed it.
    FxSlot copy = *slotNav.slot();
    std::string error;
    // A negative ownIndex marks a preset file; otherwise it indexes the plug-in's own presets and
    // is checked against their number first.
    if (preset.ownIndex < 0) {
        std::string text;
        if (readPreset(preset.path, text, error))
            presets::fromXml(text, plugin_, copy, error);
    } else if (static_cast<std::size_t>(preset.ownIndex) >= plugin_.presets.size() ||
               !loadPluginPreset(plugin_, plugin_.presets[static_cast<std::size_t>(preset.ownIndex)], copy)) {
        error = "Load failed.";
    }
    if (!error.empty()) {
        host_.showMessage("PRESET", error);
        return false;
    }
    copy.preset = preset.name;
    // Slots holding another effect are skipped. Values are set one by one, so those absent from
    // the copy stay, and an empty state does not wipe the one a slot has.
    for (FxSlot* s : slotNav.slots()) {
        if (!s || s->id != copy.id)
            continue;
        for (auto const& [id, v] : copy.values)
            s->set(id, v);
        s->preset = copy.preset;
        if (!copy.state.empty())
            s->state = copy.state;
    }
    loadedName = preset.name;
    loadedKey = key;
    loadedNames.insert(preset.name);
    return true;
}

// The caller has checked that the focus is on a folder row; the index is used here without a
// check.
void FxPresetsScreenA::openFolderRow() {
    nav.folder = nav.rows[static_cast<std::size_t>(nav.focus)].name;
    nav.build();
    nav.focus = nav.top = 0;
}

void FxPresetsScreenA::doIt() {
    if (nav.focus >= 0 && nav.focus < static_cast<int>(nav.rows.size()) &&
        nav.rows[static_cast<std::size_t>(nav.focus)].isFolder) {
        openFolderRow();
        return;
    }
    presets::Preset const* focused = nav.focused();
    if (!focused)
        return;
    // Copied because the pop below deletes the screen together with the list that focused points
    // into.
    std::string const name = focused->name;
    if (!loadFocused())
        return;
    nav.saveName = name;
    // Must be set before the pop, as the destructor would otherwise take the loaded preset out
    // again.
    committed = true;
    NavHost& host = host_;  // outlives this screen, which the pop deletes
    host.popScreen();
    host.notify("Preset loaded", name, 1500);
}

void FxPresetsScreenA::push() {
    host_.setEditing(false);
    doIt();
}

// Returns to the top level with the focus on the folder just left, or on the first row if that
// folder is no longer listed.
void FxPresetsScreenA::back() {
    std::string const left = nav.folder;
    nav.folder.clear();
    nav.build();
    nav.focus = 0;
    for (std::size_t r = 0; r < nav.rows.size(); ++r)
        if (nav.rows[r].isFolder && nav.rows[r].name == left)
            nav.focus = static_cast<int>(r);
    follow(nav);
}

void FxPresetsScreenA::softKey(int key, bool shift) {
    host_.setEditing(false);
    if (shift) {
        if (key == 1)
            save();
        else if (key == 2)
            remove();
        return;
    }
    switch (key) {
    case 0:
        if (!nav.folder.empty()) {
            back();
            return;
        }
        // After a save loadedName is empty, so CANCEL then keeps the saved settings. Clearing
        // loadedNames stops the destructor from restoring a second time.
        if (!loadedName.empty())
            slotNav.restore(snapshot);
        loadedName.clear();
        loadedNames.clear();
        host_.popScreen();
        return;
    case 1: loadFocused(); return;
    case 2: doIt(); return;
    default: return;
    }
}

void FxPresetsScreenA::save() {
    std::string const start = nav.saveName.empty() ? plugin_.name : nav.saveName;
    host_.pushScreen(std::make_unique<RenameScreenA>(host_, host_, "Save Preset", start,
        [this, &host = host_](std::string const& name) {
            std::string const path = nav.savePath(name);
            std::error_code ec;
            // symlink_status looks at the entry itself, so a link whose target is gone also counts
            // as a taken name and brings up the question.
            if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec) {
                host.openOverlay(makeConfirm("SAVE PRESET", "Replace " + name + "?", "DO IT"),
                                 [this, name, path](OverlayModel const&) { write(name, path); });
                return;
            }
            write(name, path);
        },
        nameCharset(), nullptr, kMaxNameLength));
    host_.setEditing(false);
}

// Only the first slot's settings go into the file. After a successful write the saved state
// becomes the new baseline: the slots take the name, the snapshot is renewed and the preview
// records are emptied, so neither CANCEL nor the destructor undoes it.
void FxPresetsScreenA::write(std::string const& name, std::string const& path) {
    FxSlot const* first = slotNav.slot();
    if (!first) {
        host_.showMessage("SAVE PRESET", failedText("Save preset", ""));
        return;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string const text = presets::toXml(plugin_, *first, name);
    if (!writeFileSafely(path, text.data(), text.size())) {
        host_.showMessage("SAVE PRESET", failedText("Save preset", "the file could not be written"));
        return;
    }
    nav.saveName = name;
    nav.refresh(path);
    for (FxSlot* s : slotNav.slots())
        if (s && !s->id.empty())
            s->preset = name;
    // Taken after the names are set, so a later restore brings back the new preset name too.
    snapshot = slotNav.snapshot();
    currentName = name;
    currentKey = path;
    loadedName.clear();
    loadedKey.clear();
    loadedNames.clear();
    host_.notify("Preset saved", name, 1500);
}

void FxPresetsScreenA::remove() {
    presets::Preset const* focused = nav.focused();
    if (!focused)
        return;
    if (focused->ownIndex >= 0) {
        host_.showMessage("DELETE", failedText("Delete", "factory preset"));
        return;
    }
    // The path is copied because the confirmation runs later, when the focus or the list may have
    // changed.
    std::string const path = focused->path;
    host_.openOverlay(makeConfirm("DELETE", "Delete " + focused->name + "?", "DO IT"),
                      [this, &host = host_, path](OverlayModel const&) {
                          std::error_code ec;
                          fs::remove(path, ec);
                          // Removing a file that is already gone is no error for fs::remove, so
                          // that case just refreshes the list.
                          if (ec)
                              host.showMessage("DELETE", failedText("Delete", ec.message()));
                          nav.refresh(std::string());
                      });
}

void FxPresetsScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    SampleSelectView view;
    for (PresetNav::Row const& r : nav.rows) {
        if (r.isFolder)
            view.entries.push_back({r.name, std::string(), true});
        else {
            presets::Preset const& p = nav.presets[static_cast<std::size_t>(r.presetIndex)];
            // The key travels in the entry's path, where the badge function below compares it;
            // folder rows carry an empty path and so get no badge.
            view.entries.push_back({p.name, PresetNav::keyOf(p), false});
        }
    }
    view.selected = nav.focus;
    view.top = nav.top;
    view.rows = PresetNav::kRows;
    view.atRoot = nav.folder.empty();
    presets::Preset const* focused = nav.focused();
    view.fileSelected = focused != nullptr;
    view.path = nav.folder;
    std::array<SoftKey, 3> keys;
    if (shift) {
        keys[1].text = "SAVE";
        keys[2].text = "DELETE";
        keys[2].dim = !focused || focused->ownIndex >= 0;
    } else {
        keys[0].text = nav.folder.empty() ? "CANCEL" : "BACK";
        keys[1].text = "PREVIEW";
        keys[1].dim = !focused;
        keys[2].text = "DO IT";
        // Folders can be opened with DO IT too, so it dims only when the list is empty, while
        // PREVIEW needs a preset.
        keys[2].dim = nav.rows.empty();
    }
    auto const badge = [this](SampleEntry const& e) -> juce::String {
        if (e.path.empty())
            return {};
        // PREVIEW is tested first and so wins when the previewed preset is also the current one.
        if (!loadedKey.empty() && e.path == loadedKey)
            return "PREVIEW";
        if (e.path == currentKey)
            return "CURRENT";
        return {};
    };
    drawPickWindow(g, w, h, view, plugin_.name + " Presets", nav.folder, keys, badge, host_.millis() / 1000.0);
}

// Opens nothing without a request, without a first slot, or when its effect is not in the
// catalogue. The screen keeps references to the FxSlotNav and the plug-in, so both must outlive
// it.
void addFxPresets(ScreenRegistry& registry) {
    registry.add(kOpenFxPresets, [](ScreenHost& host, OpenArgs const& args, FxSlotNav* const& slotNav) {
        host.setEditing(false);
        if (!slotNav)
            return;
        FxSlot const* first = slotNav->slot();
        FxPlugin const* plugin = first ? FxCatalog::get().find(first->id) : nullptr;
        if (!plugin)
            return;
        host.pushScreen(std::make_unique<FxPresetsScreenA>(*slotNav, *plugin, args.value, host));
        host.setEditing(false);
    });
}

}  // namespace orvl
