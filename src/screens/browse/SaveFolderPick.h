#pragma once
// The folder list of the save screens, the home pick and the resample
// folder screen: one storage side at a time, folders and the files of the
// listed extensions (full names, extensions kept), walked into and out of,
// with the full-screen picture of it. Reads the disk only when asked; main
// thread only.

#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "screens/browse/FileOps.h"
#include "screens/browse/SampleSelectNav.h"

namespace orvl {

struct SaveFolderPickView {
    std::vector<SampleEntry> entries;
    int focus = 0;
    int top = 0;
    int rows = 6;
    std::string path;
    std::string rootLabel;  // "Internal" or "External"
    bool atRoot = false;
    bool empty = true;
    bool listsFiles = false;
    bool sampleFiles = false;
};

struct SaveFolderPickNav {
    static constexpr int kRows = 6;

    std::string internalRoot;
    std::string cardRoot;
    std::string current;
    std::vector<SampleEntry> entries;
    std::vector<std::string> extensions;  // lower case with the dot; empty: folders only
    int focus = 0;
    int top = 0;
    bool onCard = false;

    SaveFolderPickNav() = default;
    // At the internal root, listed.
    SaveFolderPickNav(std::string internal, std::string card, std::vector<std::string> exts);

    std::string const& root() const { return onCard ? cardRoot : internalRoot; }
    bool atRoot() const { return current == root(); }

    // Lists `current` again; focus and first row back to 0.
    void reload();
    // Up one folder unless at the shown side's root.
    void goBack();
    // Shows a folder of the given side when it lies inside that side's root
    // and is a folder; otherwise nothing changes.
    void openAt(std::string const& folder, bool card);
    // The other side, at its root.
    void switchSide();
    // Keeps six rows around the focus.
    void scrollToFocus();
    // One entry down or up, the focus limited to the list.
    void moveFocus(int delta);
    // Lists the folder under the focus; a file or an empty list changes nothing.
    void enterFocused();
    SaveFolderPickView view() const;
};

// `thirdKey` is the label of key 2 without SHIFT ("SELECT", "SAVE").
void drawSaveFolderPickScreen(juce::Graphics& g, SaveFolderPickView const& view, int w, int h, bool shift,
                              char const* thirdKey);

// The picker's keys without SHIFT: 0 up one folder, at the root pops the
// screen (which is gone afterwards); 1 the other storage. False for key 2.
bool folderPickKey(NavHost& host, SaveFolderPickNav& nav, int key);

namespace browse_detail {

// The six rows of a folder list from `top` (touch regions, the focus drawn
// when `showFocus`, icons, names); `fitted` fits a long name rather than
// cutting it with an ellipsis. Then the scroll bar when there are more.
void drawFolderRows(juce::Graphics& g, SaveFolderPickView const& view, int w, int top, int rowHeight, bool showFocus,
                    bool fitted);

template <>
struct FolderNav<SaveFolderPickNav> {
    static int& focus(SaveFolderPickNav& nav) { return nav.focus; }
    static std::string const& folder(SaveFolderPickNav const& nav) { return nav.current; }
    // After a new folder: listed again with it focused (else the old focus, clamped).
    static void showCreated(SaveFolderPickNav& nav, std::string const& path);
    // After a delete: listed again, the focus at its old index clamped.
    static void reloadKeeping(SaveFolderPickNav& nav);
    // A picker of project files deletes a project's companions with it.
    static bool projectFiles(SaveFolderPickNav const& nav);
};

}  // namespace browse_detail

}  // namespace orvl
