// Program mode as the App builds and reads it, and what the program family
// asks of the App.

#include <memory>

#include "app/App.h"
#include "app/AppLocks.h"
#include "screens/ScreenHost.h"
#include "screens/program/Install.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

namespace {

class AppProgramCalls final : public ProgramCalls {
public:
    explicit AppProgramCalls(App& app) : app_(app) {}

    void editLayerSample() override { openProgramLayerInSampleEdit(app_.host()); }
    void showNote(std::string const& text, std::uint32_t ms) override { app_.showNote(text, ms); }
    storage::PadColorSettings& padColors() override { return app_.prefs.padColors; }
    bool savePadColors() override { return app_.savePadColors(); }
    void chooseProgram(std::uint32_t id) override { app_.chosenProgramId = id; }
    void assignToCurrentTrack(std::uint32_t id) override { app_.assignProgramToCurrentTrack(id); }
    void flattenPads(std::uint32_t programId, std::vector<int> const& pads, double tailSeconds,
                     bool renderEffects) override {
        app_.flattenPads(programId, pads, tailSeconds, renderEffects);
    }
    std::int32_t& qlinkBank() override { return app_.qlinkBank; }

private:
    App& app_;
};

}  // namespace

ProgramCalls& App::programCalls() {
    if (!programCalls_)
        programCalls_ = std::make_unique<AppProgramCalls>(*this);
    return *programCalls_;
}

ProgramModeScreenA* App::programScreen() const {
    auto const it = screenMap.find(ScreenId::programEdit);
    return it == screenMap.end() ? nullptr : dynamic_cast<ProgramModeScreenA*>(it->second.get());
}

void App::assignProgramToCurrentTrack(std::uint32_t id) {
    Lock edit(locks_);
    MainScreenA const* main = mainScreen();
    if (!main)
        return;
    Sequence* s = project_.sequenceAt(main->nav.seqIndex);
    if (!s || main->nav.trackIndex < 0 || static_cast<std::size_t>(main->nav.trackIndex) >= s->tracks.size())
        return;
    s->tracks[static_cast<std::size_t>(main->nav.trackIndex)].program = id;
}

}  // namespace orvl
