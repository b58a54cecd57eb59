/*
 * Draws the project menu, runs the row chosen in it, and carries project saves from start to
 * finish. The row list is rebuilt on each tick from the project path and the template file, with
 * the cursor following its row id rather than its position. Saves meet in saveProjectTo(), which
 * takes a job from the saver, has the write run as a disk job, and records the file and closes
 * screens only after success. Several actions can destroy the window, so callbacks that outlive a
 * call capture the host and the calls, not the window.
 */
#include "screens/browse/ProjectWindow.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/Log.h"
#include "screens/DiskJob.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/SaveScreen.h"
#include "settings/Storage.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Overlay.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

using J = juce::Justification;

// Rows on screen at once; drawing divides the list height by it and scrolls when there are more.
constexpr int kVisible = 6;
constexpr int kTop = 28;

bool templateExists() {
    // With the error code overload a failed lookup reads as no template instead of throwing, which
    // matters as this runs on each tick.
    std::error_code ec;
    return fs::exists(storage::userTemplatePath(), ec);
}

using WindowCall = void (ProjectWindowCalls::*)();

void run(ProjectWindowCalls* calls, WindowCall call) {
    if (calls)
        (calls->*call)();
}

void popWindow(NavHost& host) {
    // The check keeps a late callback from closing some other screen that is on top by then.
    if (IScreen* top = host.topScreen(); top && top->id() == ScreenId::projectWindow)
        host.popScreen();
}

// A question over the window; DO IT closes the window first when asked to.
void ask(NavHost& host, char const* title, char const* text, bool closeWindow, ProjectWindowCalls* calls,
         WindowCall call) {
    OverlayModel m = makeConfirm(title, text, "DO IT");
    m.fields.front().key.assign(1, 'l');
    // Captures nothing of the window, since popWindow() may destroy it before the call is run.
    host.openOverlay(std::move(m), [&host, closeWindow, calls, call](OverlayModel const&) {
        if (closeWindow)
            popWindow(host);
        run(calls, call);
    });
}

}  // namespace

std::vector<int> projectWindowRows(bool hasFile, bool hasTemplate) {
    std::vector<int> rows;
    for (int id = 0; id < static_cast<int>(ProjectWindowView::kLabels.size()); ++id) {
        // With neither a file nor a template the ids left are 0, 2, 4, 5 and 7, so a list position
        // is not a row id.
        if (!hasFile && (id == ProjectWindowView::save || id == ProjectWindowView::savePreview))
            continue;
        if (!hasTemplate && id == ProjectWindowView::clearDefault)
            continue;
        rows.push_back(id);
    }
    return rows;
}

ProjectWindowScreenA::ProjectWindowScreenA(ScreenHost& host, ProjectWindowCalls* calls)
    : host_(host), calls_(calls) {
    // Fills the rows at once, so the window can be drawn or pushed before its first tick.
    rebuild();
}

int ProjectWindowScreenA::rowAtCursor() const {
    // A cursor outside the list reads as id 0, the load row.
    return cursor >= 0 && cursor < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(cursor)] : 0;
}

void ProjectWindowScreenA::rebuild() {
    std::string path;
    {
        // The hold covers just the copy of the path; it is released before templateExists() goes
        // to the disk.
        ScreenHost::UiHold hold(host_);
        path = host_.projectPath();
    }
    // Remembers the id, not the position. Without a file Save As sits at position 1; after a first
    // save the save row comes in before it, and the cursor moves to 2 to stay on it. If the row
    // has gone, the cursor returns to the top.
    int const kept = rows.empty() ? 0 : rowAtCursor();
    rows = projectWindowRows(!path.empty(), templateExists());
    auto const at = std::find(rows.begin(), rows.end(), kept);
    cursor = at == rows.end() ? 0 : static_cast<int>(at - rows.begin());
}

void ProjectWindowScreenA::saveAs() {
    if (calls_)
        openProjectSaveAs(host_, *calls_);
}

void ProjectWindowScreenA::move(int delta) {
    if (rows.empty())
        return;
    cursor = std::clamp(cursor + delta, 0, static_cast<int>(rows.size()) - 1);
}

void ProjectWindowScreenA::push() {
    ProjectWindowCalls* const calls = calls_;  // the window may be gone after a call
    switch (rowAtCursor()) {
        case ProjectWindowView::load:
            // Without calls the browser is opened with false for the card side.
            host_.pushScreen(makeProjectBrowser(host_, calls && calls->savedOnCard()));
            host_.setEditing(false);
            break;
        case ProjectWindowView::save: {
            // Keeps the path from changing between the check and the save. Both branches take the
            // same hold again further down, so it has to nest.
            ScreenHost::UiHold hold(host_);
            if (host_.projectPath().empty())
                saveAs();
            else if (calls)
                saveProject(host_, *calls);
            break;
        }
        case ProjectWindowView::saveAs:
            saveAs();
            break;
        case ProjectWindowView::savePreview:
            run(calls, &ProjectWindowCalls::savePreview);
            break;
        case ProjectWindowView::newProject:
            // Passes false, so DO IT does not close this window itself.
            ask(host_, "NEW PROJECT", "Clear everything?", false, calls, &ProjectWindowCalls::newProject);
            break;
        case ProjectWindowView::saveDefault:
            // With no template to replace there is nothing to confirm, so the save runs straight
            // away.
            if (!templateExists()) {
                host_.popScreen();  // this window is gone now
                // Uses the local copy of calls, because reading calls_ after the pop would touch a
                // destroyed object. The return is there for the same reason.
                run(calls, &ProjectWindowCalls::saveDefaultTemplate);
                return;
            }
            ask(host_, "SAVE AS DEFAULT", "Replace your default template with this project?", true, calls,
                &ProjectWindowCalls::saveDefaultTemplate);
            break;
        case ProjectWindowView::clearDefault:
            ask(host_, "CLEAR DEFAULT", "Clear your default template? New projects start from the factory template.",
                true, calls, &ProjectWindowCalls::clearDefaultTemplate);
            break;
        case ProjectWindowView::sdCard:
            run(calls, &ProjectWindowCalls::sdCardAccess);
            break;
        default:
            break;
    }
}

void ProjectWindowScreenA::softKey(int key, bool) {
    if (key == 0)
        host_.popScreen();
}

void ProjectWindowScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    drawProjectWindow(g, rows, cursor, w, h);
}

void drawProjectWindow(juce::Graphics& g, std::vector<int> const& rows, int cursor, int w, int h) {
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyRow(g, w, "BACK", "", "", true);
    // Whole pixels per row: a height of 322 gives (322 - 82) / 6 = 40.
    int const rowHeight = (h - 82) / kVisible;
    int const count = static_cast<int>(rows.size());
    // The scroll place is worked out from the cursor at each draw and not stored. With 8 rows,
    // cursor 3 gives first 0, and cursor 7 gives first 2, showing positions 2 to 7.
    int const first = std::min(std::max(cursor - (kVisible - 1), 0), std::max(count - kVisible, 0));
    g.setFont(kitFont(kFontValue));
    for (int i = 0; i < kVisible && first + i < count; ++i) {
        int const index = first + i;
        int const y = kTop + i * rowHeight;
        int const id = rows[static_cast<std::size_t>(index)];
        // An id without a label draws an empty row rather than reading past the table.
        char const* label = id >= 0 && id < static_cast<int>(ProjectWindowView::kLabels.size())
                                ? ProjectWindowView::kLabels[static_cast<std::size_t>(id)]
                                : "";
        if (index == cursor) {
            g.setColour(t.shade.withAlpha(0.25f));
            g.fillRect(0, y, w, rowHeight);
            g.setColour(t.accent);
            g.fillRect(0, y, 4, rowHeight);
            g.setColour(t.accent);
        } else {
            g.setColour(t.text);
        }
        g.drawText(label, 16, y, w - 24, rowHeight, J::centredLeft, true);
    }
    // Skipped when all rows fit, or when the screen is too low to give a row any height.
    if (count > kVisible && rowHeight >= 1)
        drawScrollBar(g, w - 3, kTop, kVisible * rowHeight, count, kVisible, first);
}

void openProjectWindow(ScreenHost& host, ProjectWindowCalls* calls) {
    ScreenHost::UiHold hold(host);
    if (IScreen* top = host.topScreen(); top && top->id() == ScreenId::projectWindow)
        return;
    // Comes after the check above, so a question open over the window survives a second request to
    // open it.
    host.closeOverlay();
    host.pushScreen(std::make_unique<ProjectWindowScreenA>(host, calls));
    host.setEditing(false);
}

void openProjectSaveAs(ScreenHost& host, ProjectWindowCalls& calls) {
    ScreenHost::UiHold hold(host);
    std::string start;
    // The start folder is the first of three that is not empty; each later source is asked only
    // when the earlier ones gave nothing.
    if (std::string const file = host.projectPath(); !file.empty())
        start = fs::path(file).parent_path().string();
    if (start.empty())
        start = storage::homePath(storage::loadHome(storage::HomeKind::Projects));
    if (start.empty())
        start = storage::projectsDir(calls.savedOnCard());
    // The error is not looked at: the save screen opens even if the folder could not be made.
    std::error_code ec;
    storage::makeFolders(start, ec);  // never a folder under a missing card's bare mount point

    SaveRequest r;
    r.extensions = {".xpj"};
    r.formats = {{"MPC (.xpj)", ".xpj", 241}};
    r.name = host.project().name.empty() ? std::string("project") : host.project().name;
    r.nameTitle = "Project Name";
    r.startFolder = start;
    // Runs later, when the save screen answers, so host and calls are held by reference and must
    // still exist then.
    r.save = [&host, &calls](std::string const& path, unsigned long) { saveProjectAs(host, host, calls, path); };
    host.open(kOpenProjectSave, r);
}

void saveProjectTo(ProjectHost& project, NavHost& host, ProjectSaver& saver, std::string const& path,
                   std::function<void()> then) {
    // Held while the saver takes its copies, so no edit can fall in the middle of them, and until
    // the job is handed over.
    ProjectHost::EditHold hold(project);
    ProjectSaveJob job = saver.projectSave(path);
    auto done = [&project, &host, land = std::move(job.land), then = std::move(then), path](
                    bool ok, std::string const& error) {
        // A failure returns before land() and then(), so the file is not recorded as saved and no
        // screen closes.
        if (!ok) {
            logLine("save failed: %s (%s)", error.empty() ? "no reason given" : error.c_str(),
                    storage::normalPath(path).c_str());
            host.showMessage("SAVE", failedText("Save", error));
            return;
        }
        // Taken anew, as the hold above may be long gone when the job ends. land() comes before
        // then() so that the follow-up sees the file already recorded.
        ProjectHost::EditHold edit(project);
        land();
        if (then)
            then();
    };
    host.runDiskJob("Saving project", std::move(job.write), std::move(done));
}

void saveProject(ScreenHost& host, ProjectSaver& saver) {
    ScreenHost::UiHold hold(host);
    std::string const path = host.projectPath();
    if (path.empty()) {
        host.open(ScreenId::projectSave);  // with no request: the project's Save As
        return;
    }
    // The project name is read when the save has finished, not when it starts.
    saveProjectTo(host, host, saver, path, [&host] {
        popWindow(host);
        host.notify("Project saved", host.project().name, 1500);
    });
}

void saveProjectAs(ProjectHost& project, NavHost& host, ProjectSaver& saver, std::string const& path) {
    // The name shown comes from the path: Beat.v2.xpj gives "Beat.v2". The save screen is popped
    // first because popWindow() looks only at the top screen and would otherwise leave the window
    // open.
    saveProjectTo(project, host, saver, path, [&host, stem = fs::path(path).stem().string()] {
        host.popScreen();  // the save screen
        popWindow(host);
        host.notify("Project saved", stem, 1500);
    });
}

}  // namespace orvl
