#pragma once
// The Song screen: pick a song, build its steps from the pads, set each
// step's sequence and repeats, loop a range, name, copy, convert, mix down or
// delete it; NEXT and SUDDEN while it plays.

#include <array>
#include <functional>
#include <string>

#include "screens/sequence/SongNav.h"
#include "ui/Overlay.h"
#include "screens/Screen.h"
#include "screens/ScreenRegistry.h"

namespace orvl {

class NavHost;
class ScreenHost;

class SongScreenA final : public IScreen {
public:
    explicit SongScreenA(ScreenHost& host);

    ScreenId id() const override { return ScreenId::song; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    bool ownsPads() const override { return true; }
    // The sequence playing (or, stopped, the focused step's) blue, the one to
    // come next blinking, the other sequences dim.
    bool padPicture(std::array<PadColor, 16>& out, int bank) const override;
    void erase(bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    bool animating() const override { return playing(); }

    void openActions();
    void confirmDeleteSong();
    bool songReady(NavHost& host, std::string const& title);
    OverlayModel actionsModel() const;
    std::string actionsHint(OverlayModel const& m) const;
    void doAction(OverlayModel const& m);
    // The snapshot of the song player the drawing uses.
    SongPlayState playState() const;
    bool playing() const;

    ScreenHost& host;
    SongNav nav;
    // Joined by the App: the song player's NEXT and SUDDEN commands. Unset,
    // those keys do nothing. MIX DOWN opens the resample workflow of a song
    // slot through the host's registry (ScreenId::resample).
    std::function<void()> songNext;
    std::function<void()> songSudden;
};

// The mixdown of a song (value) under a name; the resample workflow fills it.
inline constexpr OpenKey<std::string> kOpenMixdown{ScreenId::resample};

}  // namespace orvl
