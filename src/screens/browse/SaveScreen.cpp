/*
 * Runs the save dialogue from browsing folders to calling the opener's save function. SaveNav
 * holds the state: folder list, name, format and focused row; the encoder, push and soft keys
 * change it. save() joins folder, name and extension to a path and calls saveFn at once, or after
 * a confirmation when the path is taken. Drawing works from the SaveView snapshot that view()
 * makes, so drawSaveScreen() needs no screen object. openSaveScreen() sets the callbacks before it
 * pushes the screen.
 */
#include "screens/browse/SaveScreen.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "screens/browse/FileOps.h"
#include "screens/browse/SaveName.h"
#include "settings/Storage.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/NameField.h"
#include "ui/Overlay.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

using J = juce::Justification;

constexpr int kListTop = 30;
constexpr int kPanel = 52;
constexpr int kFormatWidth = 132;

// Looks at the entry itself and not at a link's target, so a dangling link also counts as a name
// in use.
bool present(std::string const& path) {
    std::error_code ec;
    bool const there = fs::exists(fs::symlink_status(path, ec));
    return there && !ec;
}

void panelField(juce::Graphics& g, int x, int width, int y0, int h, char const* label, std::string const& value,
                bool focused, bool editing, bool dimmed) {
    Theme const& t = theme();
    FieldState const state = focused ? (editing ? FieldState::editing : FieldState::focused) : FieldState::normal;
    drawFieldFocus(g, state, x + 2, y0, width - 4, h - y0);
    g.setColour(state == FieldState::editing ? t.accent.contrasting(1.0f).withAlpha(0.7f) : t.textDim);
    g.setFont(kitFont(kFontLabel));
    g.drawText(fieldLabelText(label), x + 10, y0 + 4, width - 14, 20, J::centredLeft, true);
    // Dimming applies to an unfocused field only; the focused and editing colours win over it.
    g.setColour(state == FieldState::normal && dimmed ? t.textDim : fieldValueColour(state));
    g.setFont(kitFont(kFontValue));
    juce::String const text = utf8(value);
    fitTextLog(g, text, width - 14, 1);
    drawTextFitted(g, text, x + 10, y0 + 22, width - 14, 26, J::centredLeft, 1);
}

}  // namespace

SaveNav::SaveNav(std::string internalRoot, std::string cardRoot, std::vector<std::string> extensions,
                 std::vector<SaveFormat> offered, std::string const& initial)
    : folder(std::move(internalRoot), std::move(cardRoot), std::move(extensions)), formats(std::move(offered)) {
    // chosen() indexes formats without a check, so the list must hold an entry before setName()
    // asks for the length limit.
    if (formats.empty())
        formats.push_back({"?", "", 255});
    setName(initial);
}

// The limit is that of the format chosen now, so whoever changes the format has to set the name
// again.
void SaveNav::setName(char const* text, std::size_t length) { name = fitSaveName(text, length, chosen().maxLength); }

SaveScreenA::SaveScreenA(NavHost& host, PanelHost& panel, SaveNav model, ScreenId id, std::string title, bool back)
    : nav(std::move(model)), nameTitle(std::move(title)), backKey(back), host_(host), panel_(panel), id_(id) {}

// Moves the focus down or up through the folder entries, NAME and FORMAT, one step at a time;
// steps beyond either end are dropped. With 3 entries, focus on the second and two formats, 3
// steps go to the third entry, to NAME and to FORMAT. With one format the way down ends at NAME.
void SaveScreenA::walk(int steps) {
    if (steps == 0)
        return;
    // Makes the effective row the stored one, so an empty list is never walked as row 0.
    nav.row = nav.effectiveRow();
    int const last = static_cast<int>(nav.folder.entries.size()) - 1;
    for (; steps > 0; --steps) {
        if (nav.row == 0) {
            if (nav.folder.focus >= last)
                nav.row = 1;
            else
                nav.folder.moveFocus(1);
        } else if (nav.row == 1 && nav.formats.size() >= 2) {
            nav.row = 2;
        }
    }
    for (; steps < 0; ++steps) {
        if (nav.row == 2) {
            nav.row = 1;
        } else if (nav.row == 1) {
            if (last >= 0) {
                nav.row = 0;
                // Coming up from NAME enters the list at its last entry, wherever the focus was
                // before.
                nav.folder.focus = last;
                nav.folder.scrollToFocus();
            }
        } else {
            nav.folder.moveFocus(-1);
        }
    }
}

void SaveScreenA::encoder(int steps) {
    // On FORMAT a turn changes the format by one, however many steps it reports, and stops at the
    // ends. The plain encoder therefore cannot leave this row; shiftEncoder() always walks and is
    // the way out.
    if (steps != 0 && nav.effectiveRow() == 2 && nav.formats.size() >= 2) {
        int const n = static_cast<int>(nav.formats.size());
        nav.format = static_cast<std::size_t>(std::clamp(static_cast<int>(nav.format) + (steps > 0 ? 1 : -1), 0, n - 1));
        // Fits the name to the new format's limit. What a shorter limit cuts off does not come
        // back when the longer format is chosen again.
        nav.setName(std::string(nav.name));
        return;
    }
    walk(steps);
}

void SaveScreenA::shiftEncoder(int steps) { walk(steps); }

void SaveScreenA::push() {
    SaveFolderPickNav& list = nav.folder;
    if (nav.effectiveRow() == 0 && list.focus >= 0 && list.focus < static_cast<int>(list.entries.size())) {
        panel_.setEditing(false);
        SampleEntry const entry = list.entries[static_cast<std::size_t>(list.focus)];
        if (entry.isDir) {
            list.current = entry.path;
            list.reload();
            if (list.entries.empty())
                nav.row = 1;
            return;
        }
        // A file lends its name and format to the save but is not written yet. The format is set
        // first, because setName() fits to the chosen one; an index outside the list leaves the
        // choice as it was.
        if (formatOfFile) {
            int const at = formatOfFile(entry.path);
            if (at >= 0 && at < static_cast<int>(nav.formats.size()))
                nav.format = static_cast<std::size_t>(at);
        }
        nav.setName(fs::path(entry.path).stem().string());
        return;
    }
    if (nav.formats.size() == 1)
        panel_.setEditing(false);
}

NameFieldSpec SaveScreenA::nameField() {
    NameFieldSpec field;
    if (nav.effectiveRow() != 1)
        return field;
    field.title = nameTitle;
    field.text = nav.name;
    field.maxLength = nav.chosen().maxLength;
    field.charset = &nameCharset();
    // The typed text goes through setName() too, so it is fitted like any other name. The callback
    // holds this screen and must not be called after the screen is gone.
    field.onDone = [this](std::string const& typed) { nav.setName(typed); };
    return field;
}

void SaveScreenA::softKey(int key, bool shift) {
    panel_.setEditing(false);
    SaveFolderPickNav& list = nav.folder;
    if (shift) {
        if (key == 1)
            browse_detail::newFolder(host_, panel_, list);
        else if (key == 2 && nav.effectiveRow() == 0)
            browse_detail::confirmDelete(host_, list, browse_detail::FolderNav<SaveFolderPickNav>::projectFiles(list),
                                         [] {});
        return;
    }
    if (key == 0) {
        // The first key leaves folders one by one and closes the screen only from the root. The
        // return matters: no member may be used after the pop.
        if (list.atRoot()) {
            host_.popScreen();  // this screen is gone now
            return;
        }
        list.goBack();
        // Stored as NAME rather than left to effectiveRow(), or the focus would jump back into the
        // list as soon as it has entries again.
        if (nav.row == 0 && list.entries.empty())
            nav.row = 1;
    } else if (key == 1) {
        list.switchSide();
        if (nav.row == 0 && list.entries.empty())
            nav.row = 1;
    } else if (key == 2) {
        save();
    }
}

void SaveScreenA::save() {
    // Without a name or a save function the key does nothing.
    if (nav.name.empty() || !saveFn)
        return;
    std::string const path = nav.folder.current + "/" + nav.name + nav.chosen().extension;
    unsigned long const format = nav.format;
    if (!present(path)) {
        saveFn(path, format);
        return;
    }
    OverlayModel m = makeConfirm("SAVE", "Name already in use.", "REPLACE");
    m.fields.front().key.assign(1, 'l');
    // The answer works on copies of the function, path and format, so it does not depend on this
    // screen and saves to the very path that was asked about.
    host_.openOverlay(std::move(m), [save = saveFn, path, format](OverlayModel const&) { save(path, format); });
}

SaveView SaveScreenA::view() const {
    SaveView v;
    v.folder = nav.folder.view();
    v.row = nav.effectiveRow();
    v.name = nav.name;
    v.formatLabel = nav.chosen().label;
    v.severalFormats = nav.formats.size() > 1;
    v.hasName = !nav.name.empty();
    v.backKey = backKey;
    return v;
}

void SaveScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    drawSaveScreen(g, view(), w, h, shift, editing);
}

void drawSaveScreen(juce::Graphics& g, SaveView const& v, int w, int h, bool shift, bool editing) {
    Theme const& t = theme();
    g.fillAll(t.base);
    SaveFolderPickView const& f = v.folder;
    std::array<SoftKey, 3> keys;
    if (shift) {
        keys[1].text = "NEW FOLDER";
        // Offered under the condition softKey() tests: the focus is in a list that has entries.
        keys[2].text = !f.empty && v.row == 0 ? "DELETE" : "";
    } else {
        // The label depends on where the key leads: BACK inside a folder or when the opener wants
        // it, otherwise CANCEL. The key's action does not depend on backKey.
        keys[0].text = !f.atRoot || v.backKey ? "BACK" : "CANCEL";
        bool const card = f.rootLabel == "External";
        keys[1].text = card ? "EXTERNAL" : "INTERNAL";
        keys[1].options = 2;
        keys[1].chosen = card ? 1 : 0;
        keys[2].text = "SAVE";
        keys[2].dim = !v.hasName;
    }
    drawSoftKeyBand(g, w, keys);

    int const rows = SaveFolderPickNav::kRows;
    // The rows share the height between the list top and the panel; what the division leaves over
    // stays blank below them.
    int const rowHeight = (h - 84) / rows;
    int const count = static_cast<int>(f.entries.size());
    juce::Font const font = kitFont(kFontValue);
    browse_detail::drawFolderRows(g, f, w, kListTop, rowHeight, v.row == 0, true);
    if (count == 0) {
        g.setColour(t.textDim);
        g.setFont(font);
        g.drawText("(empty)", 0, kListTop, w, 2 * rowHeight, J::centred, true);
    }

    int const y0 = h - kPanel;
    g.setColour(t.inset);
    g.fillRect(0, y0, w, kPanel);
    g.setColour(t.line);
    g.drawHorizontalLine(y0, 0.0f, static_cast<float>(w));
    // NAME is never drawn as being edited here, only as focused; FORMAT can show both. An empty
    // name appears as a dimmed "-".
    panelField(g, 0, w - kFormatWidth, y0, h, "NAME", v.hasName ? v.name : std::string("-"), v.row == 1, false,
               !v.hasName);
    g.setColour(t.line);
    g.drawVerticalLine(w - kFormatWidth, static_cast<float>(y0 + 4), static_cast<float>(h - 4));
    panelField(g, w - kFormatWidth, kFormatWidth, y0, h, "FORMAT", v.formatLabel, v.row == 2, v.row == 2 && editing,
               !v.severalFormats);
}

void openSaveScreen(NavHost& host, PanelHost& panel, ScreenId id, SaveRequest r) {
    // Only the lists are moved out here; the name and start folder are still read from the
    // request. An empty start folder leaves the list where SaveNav put it.
    SaveNav nav(storage::internalRoot(), storage::externalRoot(), std::move(r.extensions), std::move(r.formats), r.name);
    if (!r.startFolder.empty())
        nav.folder.openAt(r.startFolder, storage::homeFromPath(r.startFolder).onCard);
    auto screen = std::make_unique<SaveScreenA>(host, panel, std::move(nav), id, std::move(r.nameTitle), r.backKey);
    screen->formatOfFile = std::move(r.formatOfFile);
    screen->saveFn = std::move(r.save);
    // The screen gets its callbacks before this line, since its pointer is given away here.
    host.pushScreen(std::move(screen));
    panel.setEditing(false);
}

}  // namespace orvl
