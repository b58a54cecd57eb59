#pragma once
// The App's side of the file sections' calls: another project put in place,
// the plug-ins' states before a save, the Main screen, the screen stack, and
// the engine's share of the deletes and the loop takes. UI thread; the engine
// commands' bodies run on the engine side.

#include "app/AppFiles.h"

namespace orvl {

class App;

class AppFileCalls final : public FileCalls {
public:
    explicit AppFileCalls(App& app) : app_(app) {}

    void replaceProject(Project&& project, AudioPool&& pool) override;
    void captureFxForSave() override;
    MainScreenA* mainScreen() const override;
    MainLink* mainLink() const override;
    EngineStatus const& status() const override;
    bool modalUp() const override;
    bool stackHolds(bool (*test)(IScreen const&)) const override;
    bool shutdownAsked() const override;
    void popAllScreens() override;
    SampleFamilyCalls const& sampleFamily() const override;
    void killAudition() override;
    EngineIds engineIdsBeforeEdit() const override;
    void repointAfterEdit(EngineIds const& ids) override;
    void releaseTrack(std::uint32_t trackId) override;
    void releaseAll() override;
    void followRemovedSongSteps(RemovedSongSteps const& removed) override;
    void startLoopTake(LoopTakeStart const& take) override;

private:
    App& app_;
};

}  // namespace orvl
