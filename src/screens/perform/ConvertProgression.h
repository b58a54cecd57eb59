#pragma once
// The window that checks the chords read out of a track before they are
// saved as a progression: name, key, scale, and per chord its name and role.
// PLAY sounds the selected chord as recorded; DO IT hands a copy to the save.
// Edits change only the progression the window holds, never the project.

#include <cstdint>
#include <optional>
#include <string>

#include "pads/Progression.h"
#include "screens/ActionsScreen.h"

namespace orvl {

class NavHost;
class PerformHost;
class ProjectHost;
class ScreenHost;

class ConvertProgressionScreenA final : public ActionsScreenA {
public:
    ConvertProgressionScreenA(ScreenHost& host, OverlayModel m, PerformHost& perform, PPProgression progression);
    ~ConvertProgressionScreenA() override;

    void encoder(int d) override;
    std::string undoName() const override { return "Convert to Progression"; }
    NameFieldSpec nameField() override;
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;

    // The "chord" row's value within the chords; 0 without chords or row.
    int sel() const;
    // The selected chord's name and role into their rows.
    void showChord();

    PPProgression progression;

private:
    OverlayField* row(char const* key);
    OverlayField const* row(char const* key) const;

    PerformHost* perform_;
};

// The window's model over a detected progression: name, root (its key and
// recording octave as a note), scale, chord, chord name and type.
OverlayModel convertProgressionModel(PPProgression const& progression);

// The progression read out of a note track for the window; none after the
// message why not (none and no message for a track that is not there).
std::optional<PPProgression> convertProgressionOf(ProjectHost& projectHost, NavHost& screens, PerformHost const& perform,
                                                  std::uint32_t sequenceId, int trackIndex);

}  // namespace orvl
