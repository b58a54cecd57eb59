// The keygroup AutoSet window: the project's samples named after notes,
// grouped by the text before the note; DO IT replaces the keygroups of the
// program on the program edit screen by one keygroup per note of the group.

#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/AppLocks.h"
#include "screens/program/AutoSet.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl {

void App::openKeygroupAutoSet() {
    Lock edit(locks_);
    std::vector<AutoSetGroup> groups = autoSetGroups(project_);
    if (groups.empty()) {
        showMessage("AUTOSET", "No samples named after notes (like \"Piano C3\" or \"Piano 48\").");
        return;
    }
    OverlayModel m;
    m.title = "AUTOSET";
    OverlayField row;
    row.key = "group";
    row.label = "Samples";
    row.kind = OverlayField::Kind::list;
    for (AutoSetGroup const& g : groups)
        row.options.push_back(g.name + " (" + std::to_string(g.entries.size()) + ")");
    row.index = 0;
    m.fields.push_back(std::move(row));
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    // The action keeps the groups as they were shown.
    openOverlay(std::move(m), [groups = std::move(groups)](OverlayModel const& model, App& app) {
        Lock edit(app.locks_);
        int const k = model.listIndex("group");
        if (k < 0 || k >= static_cast<int>(groups.size()))
            return;
        auto* screen = dynamic_cast<ProgramModeScreenA*>(app.topScreen());
        if (!screen)
            return;
        screen->sync();
        std::vector<Keygroup> keygroups = autoSetKeygroups(groups[static_cast<std::size_t>(k)]);
        Program* program = app.project_.findProgram(screen->nav.programId);
        if (!program || program->type != ProgramType::Keygroup || keygroups.empty())
            return;
        program->keygroups = SharedList<Keygroup>(std::move(keygroups));
        screen->nav.focus = 0;
        screen->nav.row = 0;
        if (screen->nav.allPads)
            screen->nav.selection.set();
    });
}

}  // namespace orvl
