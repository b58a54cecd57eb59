/*
 * Walks the folders of one storage side for choosing where to save, and draws that list. Changes
 * of folder or side set `current` and then call reload, which rebuilds the entries and puts focus
 * and scroll back to 0. Code that wants to keep the focus must therefore save it before reload and
 * restore it afterwards, as the FolderNav functions do for a new or deleted folder. folderPickKey
 * turns soft keys into these moves, and view copies the state for the drawing functions, which
 * work from that copy alone.
 */
#include "screens/browse/SaveFolderPick.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "files/FileKinds.h"
#include "settings/Storage.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Touch.h"
#include "ui/Theme.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

using J = juce::Justification;

// The y at which the first list row starts, below the soft key band.
constexpr int kTop = 32;

std::string lowerExtension(std::string const& fileName) {
    std::size_t const dot = fileName.rfind('.');
    // A dot at the very start marks a hidden name, not an extension; "Drums.XPJ" gives ".xpj".
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// An exact comparison, so it depends on the list being in lower case, as lowerExtension makes the
// names.
bool has(std::vector<std::string> const& list, char const* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

SaveFolderPickNav::SaveFolderPickNav(std::string internal, std::string card, std::vector<std::string> exts)
    : internalRoot(std::move(internal)), cardRoot(std::move(card)), extensions(std::move(exts)) {
    // onCard is false by default, so this matches root() and the list starts out at its root.
    current = internalRoot;
    reload();
}

void SaveFolderPickNav::reload() {
    // Cleared first, so a folder that cannot be read shows as empty instead of keeping the old
    // rows.
    entries.clear();
    focus = top = 0;
    std::error_code ec;
    if (!fs::is_directory(current, ec))
        return;
    std::vector<std::string> const system = storage::systemFolders();
    fs::directory_iterator it(current, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        try {
            fs::directory_entry const& entry = *it;
            std::string const name = entry.path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            std::error_code typeError;
            // Follows links, so a link to a folder can be entered like one; an entry whose type
            // cannot be read is treated as a file.
            bool const folder = fs::is_directory(entry.path(), typeError) && !typeError;
            if (folder) {
                if (!isSystemFolder(entry.path(), system))
                    entries.push_back({name, entry.path().string(), true});
            } else if (std::string const ext = lowerExtension(name); !ext.empty() && has(extensions, ext.c_str())) {
                // The name keeps its extension, so "Song.xpj" and "Song.all" stay distinct in the
                // list. With no extensions given nothing gets here and just folders are listed.
                entries.push_back({name, entry.path().string(), false});
            }
        } catch (...) {
            // an entry that cannot be handled is left out
        }
    }
    // One sort is enough, since browseLess itself puts folders before files.
    std::sort(entries.begin(), entries.end(), browseLess);
}

void SaveFolderPickNav::goBack() {
    if (atRoot())
        return;
    current = fs::path(current).parent_path().string();
    reload();
}

void SaveFolderPickNav::openAt(std::string const& folder, bool card) {
    if (folder.empty())
        return;
    std::string normal;
    // Whole path components: a sibling whose name only begins like the root stays outside.
    if (!browse_detail::withinRoot(folder, card ? cardRoot : internalRoot, &normal))
        return;
    std::error_code ec;
    if (!fs::is_directory(normal, ec))
        return;
    // Side and folder change together, after every test has passed; atRoot and goBack compare
    // `current` with the root of the side in onCard.
    onCard = card;
    current = std::move(normal);
    reload();
}

void SaveFolderPickNav::switchSide() {
    // The flip comes first, because root() then gives the other side's root.
    onCard = !onCard;
    current = root();
    reload();
}

void SaveFolderPickNav::scrollToFocus() {
    // Moves the window no further than needed: focus 9 with top 0 gives top 4, so rows 4 to 9
    // show.
    if (focus < top)
        top = focus;
    else if (focus > top + kRows - 1)
        top = focus - (kRows - 1);
}

void SaveFolderPickNav::moveFocus(int delta) {
    // An empty list would make the upper limit -1, below the lower one, which std::clamp does not
    // allow.
    if (entries.empty())
        return;
    // With 10 entries, focus 8 and a delta of 5 stop at 9; the list does not wrap round.
    focus = std::clamp(focus + delta, 0, static_cast<int>(entries.size()) - 1);
    scrollToFocus();
}

void SaveFolderPickNav::enterFocused() {
    if (entries.empty() || focus < 0 || focus >= static_cast<int>(entries.size()))
        return;
    SampleEntry const& entry = entries[static_cast<std::size_t>(focus)];
    if (!entry.isDir)
        return;
    // `entry` refers into the list that reload clears, so its path is copied out first and `entry`
    // is not used afterwards.
    current = entry.path;
    reload();
}

bool folderPickKey(NavHost& host, SaveFolderPickNav& nav, int key) {
    if (key == 0) {
        // The nav may go with the screen it belongs to, so nothing touches it after the pop.
        if (nav.atRoot())
            host.popScreen();
        else
            nav.goBack();
        return true;
    }
    if (key == 1) {
        nav.switchSide();
        return true;
    }
    return false;
}

SaveFolderPickView SaveFolderPickNav::view() const {
    SaveFolderPickView v;
    v.entries = entries;
    v.focus = focus;
    v.top = top;
    v.rows = kRows;
    v.path = current;
    v.rootLabel = onCard ? "External" : "Internal";
    v.atRoot = atRoot();
    v.empty = entries.empty();
    v.listsFiles = !extensions.empty();
    // Listing .wav files marks a sample picker, which gives file rows a different icon.
    v.sampleFiles = has(extensions, ".wav");
    return v;
}

namespace browse_detail {

void drawFolderRows(juce::Graphics& g, SaveFolderPickView const& v, int w, int top, int rowHeight, bool showFocus,
                    bool fitted) {
    Theme const& t = theme();
    int const count = static_cast<int>(v.entries.size());
    juce::Font const font = kitFont(kFontValue);
    // Names start at x 36, so they end 8 pixels from the right edge when fitted and 6 when cut,
    // clear of the scroll bar at w - 3.
    int const nameWidth = fitted ? w - 44 : w - 42;
    // Stops at the last row or the last entry, whichever comes first: 8 entries from top 5 draw
    // three rows.
    for (int i = 0; i < v.rows && v.top + i < count; ++i) {
        int const y = top + i * rowHeight;
        SampleEntry const& e = v.entries[static_cast<std::size_t>(v.top + i)];
        bool const focused = showFocus && v.top + i == v.focus;
        // Recorded for each row drawn, so the touch areas follow the scroll position.
        touch::drawn().regions.push_back({0, y, w, rowHeight, focused});
        juce::Colour colour = t.text;
        if (focused) {
            g.setColour(t.shade.withAlpha(0.25f));
            g.fillRect(0, y, w, rowHeight);
            g.setColour(t.accent);
            g.fillRect(0, y, 4, rowHeight);
            colour = t.accent;
        }
        drawFileIcon(g, e.isDir ? 0 : (v.sampleFiles ? 1 : 2), colour, 14.0f,
                     static_cast<float>(y + (rowHeight - 25) / 2 + 5));
        g.setColour(colour);
        g.setFont(font);
        juce::String const name = utf8(e.name);
        if (fitted) {
            fitTextLog(g, name, nameWidth, 1);
            drawTextFitted(g, name, 36, y, nameWidth, rowHeight, J::centredLeft, 1);
        } else {
            g.drawText(name, 36, y, nameWidth, rowHeight, J::centredLeft, true);
        }
    }
    // The bar appears just when entries exceed the rows, and a height of zero draws none.
    if (v.rows * rowHeight > 0 && count > v.rows)
        drawScrollBar(g, w - 3, top, v.rows * rowHeight, count, v.rows, v.top);
}

void FolderNav<SaveFolderPickNav>::showCreated(SaveFolderPickNav& nav, std::string const& path) {
    // Read before reload, which sets the focus to 0.
    int const old = nav.focus;
    nav.reload();
    if (nav.entries.empty())
        return;
    // The fallback if the path is not in the new list, for instance because its name starts with a
    // dot and reload left it out.
    int at = std::min(old, static_cast<int>(nav.entries.size()) - 1);
    for (std::size_t i = 0; i < nav.entries.size(); ++i)
        if (nav.entries[i].path == path)
            at = static_cast<int>(i);
    nav.focus = at;
    nav.scrollToFocus();
}

void FolderNav<SaveFolderPickNav>::reloadKeeping(SaveFolderPickNav& nav) {
    int const old = nav.focus;
    nav.reload();
    if (nav.entries.empty())
        return;
    // Deleting the last of five entries leaves old at 4 and size at 4, so the focus goes to 3, the
    // new last one.
    nav.focus = std::min(old, static_cast<int>(nav.entries.size()) - 1);
    nav.scrollToFocus();
}

bool FolderNav<SaveFolderPickNav>::projectFiles(SaveFolderPickNav const& nav) { return has(nav.extensions, ".xpj"); }

}  // namespace browse_detail

void drawSaveFolderPickScreen(juce::Graphics& g, SaveFolderPickView const& v, int w, int h, bool shift,
                              char const* thirdKey) {
    Theme const& t = theme();
    g.fillAll(t.base);
    std::array<SoftKey, 3> keys;
    // With SHIFT, key 0 stays blank, and DELETE is offered only if the list has entries.
    if (shift) {
        keys[1].text = "NEW FOLDER";
        keys[2].text = v.empty ? "" : "DELETE";
    } else {
        keys[0].text = v.atRoot ? "CANCEL" : "BACK";
        keys[1].text = v.rootLabel == "External" ? "EXTERNAL" : "INTERNAL";
        // The key shows a choice of two, with `chosen` 0 for internal and 1 for external.
        keys[1].options = 2;
        keys[1].chosen = v.rootLabel == "External" ? 1 : 0;
        keys[2].text = thirdKey ? thirdKey : "";
    }
    drawSoftKeyBand(g, w, keys);
    // Guards the division below; the soft keys are drawn even then.
    if (v.rows <= 0)
        return;
    // Whole pixels per row: a height of 266 with 6 rows gives 180 / 6 = 30.
    int const rowHeight = (h - 86) / v.rows;
    int const count = static_cast<int>(v.entries.size());
    juce::Font const font = kitFont(kFontValue);
    browse_detail::drawFolderRows(g, v, w, kTop, rowHeight, true, false);
    // The note is centred over the first two rows' height. A picker that lists no files says "(no
    // subfolders)", as files may be there unseen.
    if (count == 0) {
        g.setColour(t.textDim);
        g.setFont(font);
        g.drawText(v.listsFiles ? "(empty)" : "(no subfolders)", 0, kTop, w, 2 * rowHeight, J::centred, true);
    }
}

}  // namespace orvl
