/*
 * Turns a mixdown plan into file paths in a chosen folder and starts the render that writes them.
 * save() gets its paths from resampleTargets, which cleans each name with resampleFileName, and
 * stores them in the plan. If the target is already there a confirmation comes first; either way
 * startRender opens the render screen with the plan and a completion. That completion later closes
 * the workflow and reports the saved name, so it holds its own text and does not lean on this
 * screen.
 */
#include "screens/sample/ResampleFolderScreen.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "files/FileNames.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/browse/FileOps.h"
#include "settings/Storage.h"
#include "ui/Overlay.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// Counted in bytes, which leaves room for " Stems", a number and ".wav" within the usual limit of
// 255 bytes for a file name.
constexpr std::size_t kLongestName = 200;

// UTF-8 bytes after the first of a character have the form 10xxxxxx: 0xA9 passes the mask, the
// lead byte 0xC3 does not.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Anything at all there, a dangling link too.
bool present(std::string const& path) {
    // With the error code a failed lookup does not throw; it counts as nothing there.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void startRender(ScreenHost& host, ResamplePlan plan, std::string text) {
    host.open(kOpenRender, ResampleRenderAsk{std::move(plan), resampleFolderCompletion(host, std::move(text))});
}

}  // namespace

std::string resampleFileName(std::string const& name) {
    std::string out = name;
    // The cast matters where char is signed: UTF-8 bytes above 127 would be negative and be
    // replaced as control bytes. "A/B: mix" becomes "A_B_ mix".
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || (c != '\0' && std::strchr("\"*/:<>?\\|", c)))
            c = '_';
    if (out.size() > kLongestName) {
        std::size_t cut = kLongestName;
        // out[cut] is the first byte to be dropped. If a two-byte character sits at 199 and 200,
        // byte 200 is a continuation, so the cut moves back to 199 and the whole character goes.
        while (cut > 0 && continuationByte(out[cut]))
            --cut;
        out.resize(cut);
    }
    // Done after the cut, which can itself leave a space or dot at the end. A name of dots alone
    // ends up empty and becomes "Mixdown".
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "Mixdown" : out;
}

ResampleTargets resampleTargets(ResamplePlan const& plan, std::string const& folder) {
    ResampleTargets t;
    std::string const base = resampleFileName(plan.name);
    if (plan.stemNames.size() <= 1) {
        t.target = (fs::path(folder) / (base + ".wav")).string();
        t.paths.push_back(t.target);
        return t;
    }
    t.target = (fs::path(folder) / (base + " Stems")).string();
    std::vector<std::string> taken;
    for (std::string const& name : plan.stemNames) {
        std::string const stem = resampleFileName(name);
        std::string candidate = stem;
        // Candidates are compared in folded form with the names already given out, numbered ones
        // included. Three stems "Kick" become "Kick", "Kick 2" and "Kick 3".
        for (int n = 2; std::find(taken.begin(), taken.end(), foldFileName(candidate)) != taken.end(); ++n)
            candidate = stem + " " + std::to_string(n);
        taken.push_back(foldFileName(candidate));
        t.paths.push_back((fs::path(t.target) / (candidate + ".wav")).string());
    }
    return t;
}

ResampleCompletion resampleFolderCompletion(NavHost& host, std::string saved) {
    return [&host, kept = std::move(saved)](std::vector<SampleAudio>&) {
        std::string const text = kept;  // closing destroys the render screen that holds this
        closeResampleWorkflow(host);
        host.notify("Mixed down", "Saved " + text);
    };
}

ResampleFolderScreenA::ResampleFolderScreenA(ScreenHost& host, ResamplePlan plan, std::string const& startFolder)
    : nav(storage::internalRoot(), storage::externalRoot(), {".wav"}), plan_(std::move(plan)), host_(host) {
    // The list moves to the start folder only when that path belongs to a known storage; otherwise
    // it stays where the nav began.
    storage::Home const home = storage::homeFromPath(startFolder);
    if (home.isSet)
        nav.openAt(startFolder, home.onCard);
}

void ResampleFolderScreenA::push() { nav.enterFocused(); }

void ResampleFolderScreenA::softKey(int key, bool shift) {
    if (shift)
        browse_detail::folderOps(host_, host_, nav, key);
    else if (!folderPickKey(host_, nav, key) && key == 2)
        save();
}

void ResampleFolderScreenA::save() {
    ResampleTargets targets = resampleTargets(plan_, nav.current);
    // Worked out anew on each save, so after a change of folder the old paths are replaced.
    plan_.paths = std::move(targets.paths);
    std::string text = fs::path(targets.target).filename().string();
    if (!present(targets.target)) {
        startRender(host_, plan_, std::move(text));
        return;
    }
    bool const one = plan_.stemNames.size() <= 1;
    OverlayModel m = makeConfirm(one ? "FILE ALREADY EXISTS" : "FOLDER ALREADY EXISTS",
                                 one ? "Are you sure you want to overwrite it?"
                                     : "Stems in it with the same names are replaced.",
                                 "DO IT");
    m.fields.front().key.assign(1, 'l');
    // Captures copies of the plan and text and the host by reference, but not this screen.
    host_.openOverlay(std::move(m), [plan = plan_, text = std::move(text), &h = host_](OverlayModel const&) {
        startRender(h, plan, text);
    });
}

void ResampleFolderScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    drawSaveFolderPickScreen(g, nav.view(), w, h, shift, "SAVE");
}

}  // namespace orvl
