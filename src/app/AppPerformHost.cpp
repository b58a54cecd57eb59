// The App as the pad-perform screens see it.

#include <memory>

#include "app/App.h"
#include "screens/perform/PerformHost.h"

namespace orvl {

namespace {

class AppPerformHost final : public PerformHost {
public:
    explicit AppPerformHost(App& app) : app_(app) {}

    PPMap const& padMap() override { return app_.padKeys.ppMap(); }
    std::vector<PPProgression> const& progressions() const override { return app_.files.progressions; }
    std::vector<int> sounding() const override { return app_.padKeys.padPerformSounding(); }
    void auditionChord(int slot, std::vector<int> const& notes) override { app_.padKeys.auditionChord(slot, notes); }
    void auditionChordUp(int slot) override { app_.padKeys.auditionChordUp(slot); }
    void setPickKeyHeld(bool held) override { app_.ui.padUi.ppPickKeyHeld = held; }
    bool padPicked() const override { return app_.ui.padUi.padPickedWhileHeld; }
    void setPadPicked(bool picked) override { app_.ui.padUi.padPickedWhileHeld = picked; }
    void writeProgression(PPProgression const& progression) override { app_.files.writeProgression(progression); }

private:
    App& app_;
};

}  // namespace

PerformHost& App::performHost() {
    if (!performHost_)
        performHost_ = std::make_unique<AppPerformHost>(*this);
    return *performHost_;
}

}  // namespace orvl
