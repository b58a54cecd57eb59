#pragma once
// The one folder-list model of the file browsers (samples, projects,
// programs, sequences): the two storage roots, the side shown, the folder
// listed, its filtered and sorted entries, the selection and the first
// visible row. It reads the disk on the UI thread when asked (entering,
// leaving, switching side, after a file operation), never per frame, and
// draws nothing.

#include <string>
#include <utility>
#include <vector>

namespace orvl {

// Which files a browser lists.
enum class BrowseKind : int { samples = 0, projects = 1, programs = 2, sequences = 3 };

struct SampleEntry {
    std::string name;  // a file's stem ("Kick.WAV" shows as "Kick"), a folder's name
    std::string path;  // the listed folder joined with the file name
    bool isDir = false;
};

// What a browser hands to its drawing.
struct SampleSelectView {
    std::vector<SampleEntry> entries;
    int selected = 0;
    int top = 0;
    int rows = 6;
    std::string path;
    std::string rootLabel;  // "Internal" or "External"
    bool atRoot = false;
    bool fileSelected = false;
    bool notSamples = false;
    bool canSetHome = false;  // only samples and projects have a home
    // Filled by the browser screen before drawing.
    bool previewAvailable = false;
    bool autoPreview = false;
    int previewVolume = 100;
    bool previewKeys = false;
    bool folderKeys = false;
    bool deleteKey = false;
};

// Folders first, then by name ignoring case byte by byte, the shorter of a
// common prefix first, names differing only in case by plain byte order.
bool browseLess(SampleEntry const& a, SampleEntry const& b);

class SampleSelectNav {
public:
    static constexpr int kRows = 6;  // rows the browsers show

    SampleSelectNav(std::string internalRoot, std::string cardRoot, BrowseKind kind, bool onCard);

    // Lists `current` again; selection and first row back to 0.
    void reload();
    // Lists again and selects the entry at `path`, else keeps the old index (clamped).
    void refresh(std::string const& path);
    // Up one folder, unless at the shown root.
    void goBack();
    // Shows a folder when it lies inside the shown root and exists.
    void openPath(std::string const& path);
    // Switches to a side (at its root when it changes), then as openPath.
    void openFolderOn(std::string const& path, bool onCard);
    SampleSelectView view() const;

    std::string const& root() const { return onCard ? cardRoot : internalRoot; }
    // The view rule: `top` moves just enough for `selected` to be among the visible rows.
    void scrollToSelected();

    std::string internalRoot;
    std::string cardRoot;
    BrowseKind kind = BrowseKind::samples;
    std::string current;
    std::vector<SampleEntry> entries;
    int selected = 0;
    int top = 0;
    bool onCard = false;
};

namespace browse_detail {

// Folders (first) and other entries (second) anywhere below a folder, hidden
// and bookkeeping ones too; what cannot be read counts less.
std::pair<int, int> countInside(std::string const& path);
// "0 files", "2 folders", "1 folder and 3 files".
std::string countText(std::pair<int, int> counts);

// Whether `path` is `root` or lies below it, by whole path components after
// lexical normalisation ("/media/card2" is not inside "/media/card", nor is
// "root/../x" inside "root"). `normal` receives the normalised path.
bool withinRoot(std::string const& path, std::string const& root, std::string* normal = nullptr);

}  // namespace browse_detail

}  // namespace orvl
