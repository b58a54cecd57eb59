// The App as the pad-perform screens see it.

#include <memory>

#include "app/App.h"
#include "screens/perform/PerformHost.h"

namespace orvl {

namespace {

class AppPerformHost final : public PerformHost {
public:
    struct Links {
        AppPadKeys& padKeys;
        AppFiles& files;  // the progressions and their writer
        UiState& ui;
    };
    explicit AppPerformHost(Links const& links) : l_(links) {}

    PPMap const& padMap() override { return l_.padKeys.ppMap(); }
    std::vector<PPProgression> const& progressions() const override { return l_.files.progressions; }
    std::vector<int> sounding() const override { return l_.padKeys.padPerformSounding(); }
    void auditionChord(int slot, std::vector<int> const& notes) override { l_.padKeys.auditionChord(slot, notes); }
    void auditionChordUp(int slot) override { l_.padKeys.auditionChordUp(slot); }
    void setPickKeyHeld(bool held) override { l_.ui.padUi.ppPickKeyHeld = held; }
    bool padPicked() const override { return l_.ui.padUi.padPickedWhileHeld; }
    void setPadPicked(bool picked) override { l_.ui.padUi.padPickedWhileHeld = picked; }
    void writeProgression(PPProgression const& progression) override { l_.files.writeProgression(progression); }

private:
    Links l_;
};

}  // namespace

PerformHost& App::performHost() {
    if (!performHost_)
        performHost_ = std::make_unique<AppPerformHost>(AppPerformHost::Links{padKeys, files, ui});
    return *performHost_;
}

}  // namespace orvl
