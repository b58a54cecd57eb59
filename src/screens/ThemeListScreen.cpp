/*
 * Lists the themes and applies, copies, edits, renames, deletes, exports or imports them. The
 * rename and delete callbacks work on names and the host, not on this screen: they raise
 * themes::generation(), and tick() reloads the list when that differs from the number it last saw.
 * A rename also leaves its old and new names in renamed(), so the cursor can follow the theme.
 * Copying happens inside the screen, so it refreshes and moves the cursor directly.
 */
#include "screens/ThemeListScreen.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "files/StorageRoots.h"
#include "screens/ActionsScreen.h"
#include "screens/RenameScreen.h"
#include "screens/ScreenHost.h"
#include "screens/ThemeEditScreen.h"
#include "settings/Storage.h"
#include "ui/NameField.h"
#include "ui/SettingsList.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

bool builtInName(std::string const& name) {
    for (int i = 0; i < kBuiltinThemes; ++i)
        if (sameName(name, themeDisplayName(i))) return true;
    return false;
}

std::string themeFile(std::string const& name) { return themes::dir() + "/" + name + ".json"; }

void removeThemeFile(std::string const& name) {
    // Built-in names are refused here whichever caller asks. The error code keeps a failed removal
    // from throwing.
    if (builtInName(name)) return;
    std::error_code ec;
    std::filesystem::remove(themeFile(name), ec);
}

void renameTheme(NavHost& host, std::string const& oldName, std::string const& newName) {
    if (newName == oldName) return;
    Theme t;
    // The new file is written before the old one goes, so a failed load or save leaves the theme
    // under its old name.
    if (!themes::load(oldName, t) || !themes::save(newName, t)) {
        host.showMessage("RENAME THEME", "Rename theme failed.");
        return;
    }
    bool const wasInUse = themes::inUse() == oldName;
    ++themes::generation();
    // On a folder that ignores case, a case-only rename has just rewritten the same file.
    std::error_code ec;
    // Removing the old name would then delete the theme just saved. If the comparison itself
    // fails, the files count as different.
    bool const sameFile = std::filesystem::equivalent(themeFile(oldName), themeFile(newName), ec) && !ec;
    if (!sameFile) removeThemeFile(oldName);
    if (wasInUse) themes::setInUse(newName);
    ThemeListScreenA::renamed() = {oldName, newName};
}

}  // namespace

// Shared by all instances because the rename callback holds no screen; it keeps one pair, which a
// later rename overwrites.
std::pair<std::string, std::string>& ThemeListScreenA::renamed() {
    static std::pair<std::string, std::string> names;
    return names;
}

void ThemeListScreenA::clampCursor() {
    // An empty list needs its own case: std::clamp is undefined when the upper bound, here -1, is
    // below the lower.
    cursor = items.empty() ? 0 : std::clamp(cursor, 0, static_cast<int>(items.size()) - 1);
}

void ThemeListScreenA::encoder(int delta) {
    cursor += delta;
    clampCursor();
}

void ThemeListScreenA::refresh() {
    items = themes::list();
    inUseName = themes::inUse();
    clampCursor();
    seenGeneration = themes::generation();
}

// Without a match the cursor stays where it is.
void ThemeListScreenA::moveTo(std::string const& name) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) cursor = static_cast<int>(i);
}

void ThemeListScreenA::push() {
    if (items.empty()) return;
    std::string const name = items[static_cast<std::size_t>(cursor)].name;
    Theme loaded;
    // Loading comes first, so a theme that cannot be read leaves the current one in use.
    if (!themes::load(name, loaded)) return;
    theme() = loaded;
    themes::setInUse(name);
    host.applyThemePadColors(loaded.pads, loaded.padHit);
}

void ThemeListScreenA::copySelected() {
    if (items.empty()) return;
    std::string const name = items[static_cast<std::size_t>(cursor)].name;
    Theme t;
    if (!themes::load(name, t)) return;
    std::string const newName = themes::freeName(name);
    if (themes::save(newName, t)) {
        refresh();
        moveTo(newName);
        host.notify("Theme copied", newName, 1500);
    } else {
        host.showMessage("COPY THEME", "Copy theme failed.");
    }
}

void ThemeListScreenA::askDelete() {
    // Needs a non-empty list; softKey() calls this only with a user theme under the cursor.
    std::string const name = items[static_cast<std::size_t>(cursor)].name;
    host.openOverlay(makeConfirm("DELETE THEME", "Delete " + name + "?", "DO IT"), [name](OverlayModel const&) {
        bool const wasInUse = themes::inUse() == name;
        ++themes::generation();
        removeThemeFile(name);
        if (wasInUse) {
            // Deleting the theme in use hands over to this one, and the colours on display change
            // only if it loads.
            themes::setInUse("Orvelin");
            Theme t;
            if (themes::load(themes::inUse(), t)) theme() = t;
        }
    });
}

void ThemeListScreenA::softKey(int key, bool shift) {
    // An index of -1 marks a user theme, the kind that may be edited, deleted or renamed.
    bool const user = !items.empty() && items[static_cast<std::size_t>(cursor)].index == -1;
    switch (key) {
        case 0:
            if (shift)
                openActions();
            else
                host.popScreen();
            break;
        case 1:
            if (!shift) copySelected();
            break;
        case 2:
            if (!user) break;
            if (shift)
                askDelete();
            else
                host.pushScreen(std::make_unique<ThemeEditScreenA>(host, items[static_cast<std::size_t>(cursor)].name));
            break;
        default: break;
    }
}

void ThemeListScreenA::openActions() {
    if (items.empty()) return;
    // A copy, since items may be rebuilt while the actions are open.
    themes::Entry const selected = items[static_cast<std::size_t>(cursor)];
    std::vector<std::string> choices;
    if (selected.index == -1) choices.emplace_back("Rename");
    choices.emplace_back("Export to SD");
    choices.emplace_back("Import from SD");
    OverlayModel m;
    m.title = "THEME ACTIONS";
    m.fields.push_back(actions_detail::listField("act", "Action", std::move(choices), 0, {}));
    m.setFocusFirst();
    std::string const name = selected.name;
    host.pushScreen(std::make_unique<ActionsScreenA>(host, std::move(m), [name, &host = host](OverlayModel const& done) {
        // The choice is recognised by its text, so these strings must match the labels added
        // above.
        std::string const chosen = done.fields.at(0).displayValue();
        if (chosen == "Rename") {
            auto check = [name](std::string const& proposed) {
                for (themes::Entry const& e : themes::list()) {
                    // The theme being renamed is skipped, so its own name, or one sameName() takes
                    // as equal, is not reported as used.
                    if (sameName(e.name, name)) continue;
                    if (sameName(e.name, proposed)) return std::string("Name already in use.");
                }
                return std::string();
            };
            host.pushScreen(std::make_unique<RenameScreenA>(host, host, "Rename Theme", name, [name, &host](std::string const& n) { renameTheme(host, name, n); },
                seqTrackCharset(), std::move(check), 250));
            return;
        }
        // Renaming has returned by now; both remaining actions need the card.
        if (storage::cardMissingFor(storage::externalRoot())) {
            host.showMessage("NO SD CARD", "Themes are exported to and imported from the SD card.");
            return;
        }
        if (chosen == "Export to SD") {
            if (themes::exportToSd(name))
                host.notify("Theme exported", "SD card: Orvelin/Themes", 1500);
            else
                host.showMessage("EXPORT THEME", "Export theme failed.");
            return;
        }
        themes::ImportResult const r = themes::importFromSd();
        // With 2 added, 1 already there and one unreadable entry X, the text becomes "Added 2. 1
        // already on the unit. Not readable: X."
        std::string text = "Added " + std::to_string(r.added) + ".";
        if (r.alreadyThere != 0) text += " " + std::to_string(r.alreadyThere) + " already on the unit.";
        if (!r.notReadable.empty()) {
            text += " Not readable:";
            for (std::string const& e : r.notReadable) text += " " + e + ".";
        }
        host.showMessage("IMPORT THEMES", text);
    }));
}

void ThemeListScreenA::tick() {
    if (seenGeneration == themes::generation()) return;
    // The name is taken before refresh() replaces the list. If the cursor was on "Dusk" and it
    // became "Dawn", keep turns into "Dawn" and moveTo() finds it; after a deletion nothing
    // matches, and the cursor keeps its clamped index. The pair is cleared so that it serves one
    // reload.
    std::string keep = items.empty() ? std::string() : items[static_cast<std::size_t>(cursor)].name;
    auto& names = renamed();
    if (!keep.empty() && names.first == keep) keep = names.second;
    names = {};
    refresh();
    moveTo(keep);
}

void ThemeListScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    std::vector<SettingRow> rows;
    rows.push_back({"THEME", ""});
    for (themes::Entry const& e : items) {
        SettingRow r{e.name, sameName(e.name, inUseName) ? "In Use" : ""};
        r.wide = true;
        rows.push_back(std::move(r));
    }
    bool const user = !items.empty() && items[static_cast<std::size_t>(cursor)].index == -1;
    std::array<SoftKey, 3> keys;
    if (shift) {
        keys[0].text = "ACTIONS";
        if (user) keys[2].text = "DELETE";
    } else {
        keys[0].text = "BACK";
        keys[1].text = "COPY";
        keys[2].text = "EDIT";
        keys[2].dim = !user;
    }
    // The heading is row 0, so theme 0 is row 1.
    settings_detail::drawList(g, w, h, keys, rows, cursor + 1, false);
}

}  // namespace orvl
