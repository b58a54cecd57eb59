/*
 * Resolves the choice made in the save window to one song or one sequence and pushes the render
 * screen for it over the screen on top. An unsaved project and a held song are refused with a
 * message, while a row that matches nothing in the project ends quietly. The preview path comes
 * from the project file's path, so the project must have been saved first.
 */
#include "app/AppPreview.h"

#include <algorithm>
#include <memory>
#include <string>

#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/sample/Install.h"
#include "screens/sample/PreviewRenderScreen.h"

namespace orvl {

void startSavePreview(App& app, OverlayModel const& model, std::vector<int> const& songs) {
    ScreenHost& host = app.host();
    ScreenHost::UiHold hold(host);
    IScreen* const below = app.topScreen();
    if (!below)
        return;
    if (app.projectFile.empty()) {
        app.showMessage("SAVE PREVIEW", "Save the project first.");
        return;
    }
    std::string const path = projectPreviewPath(app.projectFile);
    Project const& project = app.project();
    if (model.listIndex("from") > 0) {
        // A negative row counts as row 0. The row indexes songs, not the project: with songs {2,
        // 5}, row 1 means project.songs[5], so both steps are range checked.
        auto const pick = static_cast<std::size_t>(std::max(model.listIndex("song"), 0));
        if (pick >= songs.size() || songs[pick] < 0 || static_cast<std::size_t>(songs[pick]) >= project.songs.size())
            return;
        Song const& song = project.songs[static_cast<std::size_t>(songs[pick])];
        for (SongStep const& step : song.steps) {
            // Steps behind the end are not looked at, so a HOLD there does not refuse the song.
            if (step.rep == SongStep::kEnd)
                break;
            if (step.rep == SongStep::kHold) {
                app.showMessage("SAVE PREVIEW", "The song has a HOLD step.");
                return;
            }
        }
        app.pushScreen(std::make_unique<PreviewRenderScreenA>(host, *below, songs[pick], 0, path, song.name,
                                                              app.sampleFamily().preview));
        return;
    }
    auto const pick = static_cast<std::size_t>(std::max(model.listIndex("seq"), 0));
    if (pick >= project.sequences.size())
        return;
    Sequence const& sequence = project.sequences[pick];
    // A sequence goes in as song -1 with its own id; the song call above passes its index and
    // sequence id 0.
    app.pushScreen(std::make_unique<PreviewRenderScreenA>(host, *below, -1, sequence.id, path, sequence.name,
                                                          app.sampleFamily().preview));
}

}  // namespace orvl
